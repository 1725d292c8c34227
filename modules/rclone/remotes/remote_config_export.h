#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QString>

namespace halvane {

class RcloneBridge;

// The INI text of a configuration (remote name to parameter map), in its order: per remote a
// "[name]" line and one "key = value" line per parameter, every line ended by CR LF, sections
// apart by one empty line. Throws RcloneError "ValueError" for a remote named "default" (in any
// case), and for a parameter that is not a text.
QByteArray rcloneConfigToIni(const QJsonObject &config);

// The configuration without the app-made remotes.
QJsonObject userRemotesOnly(const QJsonObject &config);

// "halvane_rclone_" and the Unix time in whole seconds and ".ini".
QString rcloneExportFileName(qint64 nowMs);

// Blocking: the user's remotes of the daemon's configuration as INI, written into the Downloads
// folder (0600, never over an existing file); gives the path. Nothing is written when the INI
// cannot be made. Throws RcloneError or ProfileError.
QString exportRcloneConfig(RcloneBridge &bridge, qint64 nowMs);
QFuture<QString> exportRcloneConfigAsync(qint64 nowMs);

} // namespace halvane
