#pragma once

#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace halvane::test {

// The rclone command line over the same configuration file as the daemon under test, as an
// independent check of what the daemon did.
class RcloneCli
{
public:
    explicit RcloneCli(QString configPath);

    // `rclone --config FILE ARGS...`; fails the test when rclone exits non-zero unless allowed.
    ProcessResult run(const QStringList &args, bool allowFailure = false) const;
    // `rclone lsjson` of a path, with extra flags (e.g. "-R", "--files-only").
    QJsonArray lsjson(const QString &path, const QStringList &flags = {}) const;
    // `rclone lsjson --stat` of one file or folder; empty when there is none.
    QJsonObject stat(const QString &path) const;
    // The sorted paths of `lsjson -R`.
    QStringList listPaths(const QString &path) const;
    QByteArray cat(const QString &path) const;
    // `rclone check` of two paths; true when they hold the same files.
    bool same(const QString &a, const QString &b) const;
    // `rclone obscure`.
    QString obscure(const QString &password) const;

private:
    QString m_configPath;
};

} // namespace halvane::test
