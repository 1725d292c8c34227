/*
 * Turns the daemon's configuration into INI text and writes it to a file in the downloads
 * directory. The blocking export is one chain: fetch the dump, drop the app-managed remotes,
 * render the rest, write the file. The async variant runs the same chain on an rclone worker.
 */
#include "rclone/remotes/remote_config_export.h"

#include "profiles/exchange/connection_export.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/daemon/rclone_worker.h"

namespace halvane {

QByteArray rcloneConfigToIni(const QJsonObject &config)
{
    QByteArray out;
    bool first = true;
    for (auto remote = config.begin(); remote != config.end(); ++remote) {
        if (remote.key().toLower() == QLatin1String("default"))
            throw RcloneError(QStringLiteral("ValueError"));
        if (!remote.value().isObject())
            throw RcloneError(QStringLiteral("The remote %1 has no parameter map").arg(remote.key()));
        // The empty line goes before each section but the first, so the text neither starts nor
        // ends with one.
        if (!first)
            out += "\r\n";
        first = false;
        out += '[' + remote.key().toUtf8() + "]\r\n";
        const QJsonObject parameters = remote.value().toObject();
        for (auto it = parameters.begin(); it != parameters.end(); ++it) {
            if (!it.value().isString())
                throw RcloneError(
                    QStringLiteral("The parameter %1 of %2 is not a text").arg(it.key(), remote.key()));
            out += it.key().toUtf8() + " = " + it.value().toString().toUtf8() + "\r\n";
        }
    }
    return out;
}

QJsonObject userRemotesOnly(const QJsonObject &config)
{
    QJsonObject out;
    for (auto it = config.begin(); it != config.end(); ++it) {
        if (!isAppManagedRemote(it.value().toObject()))
            out.insert(it.key(), it.value());
    }
    return out;
}

QString rcloneExportFileName(qint64 nowMs)
{
    // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2.
    return QStringLiteral("halvane_rclone_") + QString::number((nowMs + 500) / 1000) + QStringLiteral(".ini");
}

QString exportRcloneConfig(RcloneBridge &bridge, qint64 nowMs)
{
    // Filtering comes first, so an app-managed remote can't make rcloneConfigToIni throw.
    // Rendering is complete before writeExportFile is called.
    const QByteArray ini = rcloneConfigToIni(userRemotesOnly(rcloneRemotesConfig(bridge)));
    return writeExportFile(downloadsDirectory(), rcloneExportFileName(nowMs), ini);
}

QFuture<QString> exportRcloneConfigAsync(qint64 nowMs)
{
    return runInRcloneWorker([nowMs] { return exportRcloneConfig(getRcloneBridge(), nowMs); });
}

} // namespace halvane
