/*
 * Gives the tests remotes to work on and a command line to check them with. The remotes are
 * created through the daemon's bridge, and the command line reads the same configuration path, so
 * it can use a remote as soon as it is made. The returned folder lets a test reach the stored
 * files directly.
 */
#include "rclone_test_remotes.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "support/test_env.h"

namespace halvane::test {

RcloneCli daemonCli()
{
    return RcloneCli(RcloneDaemon::instance().settings().configPath);
}

QString makeFolderRemote(const QString &name)
{
    const QString folder = makeTempDir(name);
    rcloneConfigCreate(getRcloneBridge(), name, QStringLiteral("alias"),
        QJsonObject { { QStringLiteral("remote"), folder } });
    return folder;
}

QString makeCryptRemote(const QString &name, const QString &password)
{
    const QString folder = makeTempDir(name);
    RcloneConfigOptions options;
    options.obscure = true;
    rcloneConfigCreate(getRcloneBridge(), name, QStringLiteral("crypt"),
        QJsonObject { { QStringLiteral("remote"), folder }, { QStringLiteral("password"), password },
            { QStringLiteral("filename_encryption"), QStringLiteral("standard") } },
        options);
    return folder;
}

} // namespace halvane::test
