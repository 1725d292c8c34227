#include "support/rclone_cli.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace halvane::test {

RcloneCli::RcloneCli(QString configPath)
    : m_configPath(std::move(configPath))
{ }

ProcessResult RcloneCli::run(const QStringList &args, bool allowFailure) const
{
    QProcessEnvironment env;
    const ProcessResult result = runProcess(
        QStringLiteral("rclone"), QStringList { QStringLiteral("--config"), m_configPath } + args, env);
    if (!allowFailure) {
        EXPECT_EQ(result.exitCode, 0)
            << "rclone " << args.join(' ').toStdString() << ": " << result.err.toStdString();
    }
    return result;
}

QJsonArray RcloneCli::lsjson(const QString &path, const QStringList &flags) const
{
    const ProcessResult result = run(QStringList { QStringLiteral("lsjson") } + flags + QStringList { path });
    return QJsonDocument::fromJson(result.out).array();
}

QJsonObject RcloneCli::stat(const QString &path) const
{
    const ProcessResult result = run({ QStringLiteral("lsjson"), QStringLiteral("--stat"), path }, true);
    return result.exitCode == 0 ? QJsonDocument::fromJson(result.out).object() : QJsonObject();
}

QStringList RcloneCli::listPaths(const QString &path) const
{
    QStringList paths;
    for (const QJsonValue &item : lsjson(path, { QStringLiteral("-R") }))
        paths.append(item.toObject().value(QStringLiteral("Path")).toString());
    std::sort(paths.begin(), paths.end());
    return paths;
}

QByteArray RcloneCli::cat(const QString &path) const
{
    return run({ QStringLiteral("cat"), path }).out;
}

bool RcloneCli::same(const QString &a, const QString &b) const
{
    return run({ QStringLiteral("check"), a, b }, true).exitCode == 0;
}

QString RcloneCli::obscure(const QString &password) const
{
    return QString::fromUtf8(run({ QStringLiteral("obscure"), password }).out).trimmed();
}

} // namespace halvane::test
