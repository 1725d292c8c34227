#pragma once

#include "rclone/daemon/rclone_rpc_result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// The "opt" of "config/create" and "config/update".
struct RcloneConfigOptions
{
    bool update = false; // "config/update" instead of "config/create"
    bool nonInteractive = true;
    bool continueDialogue = false;
    std::optional<QString> state;
    std::optional<QString> result;
    bool obscure = false; // rclone obscures the secret parameters
    bool noObscure = false; // they are obscured already

    QJsonObject toJson() const;
};

// Blocking calls. Reply errors are raised.
RcloneRpcResult rcloneConfigCreate(RcloneBridge &bridge, const QString &name, const QString &type,
    const QJsonObject &parameters, const RcloneConfigOptions &options = {});
RcloneRpcResult rcloneConfigDelete(RcloneBridge &bridge, const QString &name);
// "config/get": the remote's parameters as rclone stores them (secrets obscured).
RcloneRpcResult rcloneConfigGet(RcloneBridge &bridge, const QString &name);
// Each remote name with its parameters (texts), "type" among them.
QJsonObject rcloneRemotesConfig(RcloneBridge &bridge);
// "operations/fsinfo": callers read "Features" ("PublicLink", "About").
RcloneRpcResult rcloneFsInfo(RcloneBridge &bridge, const QString &remoteName);

// How a crypt remote is set up, read from its parameters.
bool isDirectoryNameEncryption(const QJsonObject &parameters);
// File names are encrypted unless "filename_encryption" is "off" (rclone's default is
// "standard"); "directory_name_encryption" alone says nothing, rclone defaults it to true.
bool isFilenameEncryption(const QJsonObject &parameters);
bool isCipherVersion2(const QJsonObject &parameters);

struct RcloneCryptLayout
{
    QString cryptRemote; // the crypt remote's name
    QString wrappedRemote; // its "remote" parameter
    bool directoryNamesEncrypted = false;
    bool filenamesEncrypted = false;
    bool cipherVersion2 = false;
};

// The crypt remote that is `remoteName` itself or wraps it, from a "config/dump" reply.
std::optional<RcloneCryptLayout> findCryptLayout(const QJsonObject &remotes, const QString &remoteName);

} // namespace halvane
