/*
 * Wraps the daemon's configuration and fsinfo RPC calls and works out which crypt remote applies
 * to a given remote. The call wrappers build an argument object and pass it with a method name to
 * callRcloneRpc, keeping no state of their own. findCryptLayout makes no call: it searches a
 * configuration object that the caller has already fetched, such as the one rcloneRemotesConfig
 * gives, and reads the encryption flags through the three small predicates.
 */
#include "rclone/remotes/rclone_remote_config.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/remotes/rclone_remote_root.h"

namespace halvane {

QJsonObject RcloneConfigOptions::toJson() const
{
    // Sent even when false, while the members below go in only when set. A state that is present
    // but empty still goes out as an empty text.
    QJsonObject opt { { QStringLiteral("nonInteractive"), nonInteractive } };
    if (continueDialogue)
        opt.insert(QStringLiteral("continue"), true);
    if (state)
        opt.insert(QStringLiteral("state"), *state);
    if (result)
        opt.insert(QStringLiteral("result"), *result);
    if (obscure)
        opt.insert(QStringLiteral("obscure"), true);
    if (noObscure)
        opt.insert(QStringLiteral("noObscure"), true);
    return opt;
}

RcloneRpcResult rcloneConfigCreate(RcloneBridge &bridge, const QString &name, const QString &type,
    const QJsonObject &parameters, const RcloneConfigOptions &options)
{
    const QJsonObject args { { QStringLiteral("name"), name }, { QStringLiteral("type"), type },
        { QStringLiteral("parameters"), parameters }, { QStringLiteral("opt"), options.toJson() } };
    // options.update picks the method here and is not part of the "opt" object that toJson()
    // builds.
    return callRcloneRpc(
        bridge, options.update ? QStringLiteral("config/update") : QStringLiteral("config/create"), args);
}

RcloneRpcResult rcloneConfigDelete(RcloneBridge &bridge, const QString &name)
{
    return callRcloneRpc(
        bridge, QStringLiteral("config/delete"), QJsonObject { { QStringLiteral("name"), name } });
}

RcloneRpcResult rcloneConfigGet(RcloneBridge &bridge, const QString &name)
{
    return callRcloneRpc(
        bridge, QStringLiteral("config/get"), QJsonObject { { QStringLiteral("name"), name } });
}

QJsonObject rcloneRemotesConfig(RcloneBridge &bridge)
{
    return callRcloneRpc(bridge, QStringLiteral("config/dump")).reply;
}

RcloneRpcResult rcloneFsInfo(RcloneBridge &bridge, const QString &remoteName)
{
    return callRcloneRpc(bridge, QStringLiteral("operations/fsinfo"),
        QJsonObject { { QStringLiteral("fs"), rcloneRemoteRoot(remoteName) } });
}

bool isDirectoryNameEncryption(const QJsonObject &parameters)
{
    return parameters.value(QStringLiteral("directory_name_encryption")).toString() == QLatin1String("true");
}

bool isFilenameEncryption(const QJsonObject &parameters)
{
    // toString() of an absent key is empty, which differs from "off" and so counts as encrypted.
    return parameters.value(QStringLiteral("filename_encryption")).toString().toLower() != QLatin1String("off");
}

bool isCipherVersion2(const QJsonObject &parameters)
{
    return parameters.value(QStringLiteral("cipher_version")).toString() == QLatin1String("2");
}

std::optional<RcloneCryptLayout> findCryptLayout(const QJsonObject &remotes, const QString &remoteName)
{
    const auto layoutOf = [](const QString &name, const QJsonObject &parameters) {
        RcloneCryptLayout layout;
        layout.cryptRemote = name;
        layout.wrappedRemote = parameters.value(QStringLiteral("remote")).toString();
        layout.directoryNamesEncrypted = isDirectoryNameEncryption(parameters);
        layout.filenamesEncrypted = isFilenameEncryption(parameters);
        layout.cipherVersion2 = isCipherVersion2(parameters);
        return layout;
    };
    // An unknown remote gives an empty object with an empty type, so the search goes on to the
    // remotes that may wrap it.
    const QJsonObject own = remotes.value(remoteName).toObject();
    if (own.value(QStringLiteral("type")).toString() == QLatin1String("crypt"))
        return layoutOf(remoteName, own);
    const QString root = rcloneRemoteRoot(remoteName);
    // QJsonObject iterates in key order, so of several crypt remotes over the same one the first
    // by name wins.
    for (auto it = remotes.begin(); it != remotes.end(); ++it) {
        const QJsonObject parameters = it.value().toObject();
        if (parameters.value(QStringLiteral("type")).toString() != QLatin1String("crypt"))
            continue;
        const QString wrapped = parameters.value(QStringLiteral("remote")).toString();
        // For "work" the root is "work:", so "work", "work:" and "work:docs" match, while the
        // colon keeps "workshop:docs" out.
        if (wrapped == remoteName || wrapped == root || wrapped.startsWith(root))
            return layoutOf(it.key(), parameters);
    }
    return std::nullopt;
}

} // namespace halvane
