/*
 * Runs the aws command line tool against a test endpoint, with a config file and an environment
 * made for that one call. The S3Peer overload only takes the access data from the peer and hands
 * over to the other, which writes the config, runs the tool and deletes the config again.
 */
#include "support/aws_cli.h"

#include "support/s3_peer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace halvane::test {

namespace {

// Returns the file's path, but the caller has to remove the whole directory around it.
QString writeConfig(const S3Access &access)
{
    const QString dir = makeTempDir(QStringLiteral("aws"));
    const QString path = dir + QStringLiteral("/config");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral("[default]\n"
                                  "region = %1\n"
                                  "output = json\n"
                                  "s3 =\n"
                                  "    addressing_style = path\n")
                       .arg(access.region)
                       .toUtf8());
    }
    return path;
}

} // namespace

ProcessResult runAws(const S3Access &access, const QStringList &args, const QByteArray &stdinData,
    std::chrono::milliseconds timeout)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries does not disturb the loop.
    for (const QString &key : env.keys())
        if (key.startsWith(QLatin1String("AWS_")))
            env.remove(key);
    const QString config = writeConfig(access);
    env.insert(QStringLiteral("AWS_CONFIG_FILE"), config);
    // Names a file that is not created here, which keeps the tool away from the user's own
    // credentials file.
    env.insert(QStringLiteral("AWS_SHARED_CREDENTIALS_FILE"), config + QStringLiteral(".credentials"));
    env.insert(QStringLiteral("AWS_ACCESS_KEY_ID"), access.accessKey);
    env.insert(QStringLiteral("AWS_SECRET_ACCESS_KEY"), access.secretKey);
    env.insert(QStringLiteral("AWS_EC2_METADATA_DISABLED"), QStringLiteral("true"));
    env.insert(QStringLiteral("AWS_PAGER"), QString());

    const ProcessResult result = runProcessInEnvironment(QStringLiteral("/usr/bin/aws"),
        QStringList { QStringLiteral("--endpoint-url"), access.endpoint } + args, env, stdinData, timeout);
    // Dropping the last path section turns "/tmp/a/config" into "/tmp/a", the directory made for
    // this call.
    QDir(config.section(QLatin1Char('/'), 0, -2)).removeRecursively();
    return result;
}

ProcessResult runAws(const S3Peer &peer, const QStringList &args, const QByteArray &stdinData,
    std::chrono::milliseconds timeout)
{
    return runAws(peer.access(), args, stdinData, timeout);
}

} // namespace halvane::test
