// The INI export of the user's rclone remotes.
#include "rclone/remotes/managed_remotes.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/remotes/remote_config_export.h"
#include "rclone/remotes/remote_config_import.h"
#include "rclone_test_remotes.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(RemoteConfigExport, IniBytesAreExact)
{
    const QJsonObject config = QJsonDocument::fromJson(R"({
        "a": {"type": "alias", "x": "1 = 2"},
        "b": {"type": "local"}})")
                                   .object();
    // Lines end in CRLF and a blank line stands between sections, but none follows the last one. A
    // value is written as it is, even with " = " inside. A remote with no parameters still gets
    // its header, and an empty configuration gives no bytes at all.
    EXPECT_EQ(rcloneConfigToIni(config),
        QByteArray("[a]\r\ntype = alias\r\nx = 1 = 2\r\n\r\n[b]\r\ntype = local\r\n"));
    EXPECT_EQ(rcloneConfigToIni(QJsonObject()), QByteArray());
    EXPECT_EQ(rcloneConfigToIni(QJsonDocument::fromJson(R"({"e": {}, "f": {"type": "local"}})").object()),
        QByteArray("[e]\r\n\r\n[f]\r\ntype = local\r\n"));
}

TEST(RemoteConfigExport, RefusedConfigurations)
{
    try {
        // "a" is valid and sorts after "DEFAULT" in the JSON object, so the refusal covers the
        // whole export, not just one section.
        rcloneConfigToIni(
            QJsonDocument::fromJson(R"({"a": {"type": "local"}, "DEFAULT": {"type": "local"}})").object());
        FAIL() << "a remote named default was exported";
    } catch (const RcloneError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("ValueError"));
    }
    // A number is refused as a parameter value, not turned into text.
    EXPECT_THROW(rcloneConfigToIni(QJsonDocument::fromJson(R"({"a": {"n": 1}})").object()), RcloneError);
}

TEST(RemoteConfigExport, FileHoldsTheUsersRemotesOnlyAndIsPrivate)
{
    RcloneBridge &bridge = getRcloneBridge();
    const QString folder = makeFolderRemote(QStringLiteral("export-me"));
    // This remote carries the app's mark, so the export has to leave it out; the search for
    // "Halvane" below would find it.
    rcloneConfigCreate(bridge, QStringLiteral("halvane_auto_x"), QStringLiteral("alias"),
        QJsonObject { { "remote", "/tmp" }, { "x_managed_by", "Halvane" } });

    // The file name holds whole seconds: 1700000000499 ms becomes 1700000000, and the 499 is
    // dropped. Passing the same time again therefore aims at the same file.
    const qint64 nowMs = 1700000000499;
    const QString path = exportRcloneConfig(bridge, nowMs);
    EXPECT_EQ(path,
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
            + QStringLiteral("/halvane_rclone_1700000000.ini"));
    // Qt reports the owner's rights both as Owner and as User bits, so both pairs are masked out.
    // Any bit left over would be a right for group or others, or an execute right, on a file that
    // may hold secrets.
    EXPECT_EQ(QFileInfo(path).permissions()
            & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
        QFileDevice::Permissions());
    const QByteArray ini = readFile(path);
    EXPECT_EQ(ini, rcloneConfigToIni(userRemotesOnly(rcloneRemotesConfig(bridge))));
    // Parameters come out in key order, so "remote" stands before "type".
    EXPECT_TRUE(ini.contains("[export-me]\r\nremote = " + folder.toUtf8() + "\r\ntype = alias\r\n"));
    EXPECT_FALSE(ini.contains("Halvane"));

    // An export of the same second never replaces the file that is there.
    writeFile(path, "kept");
    EXPECT_ANY_THROW(exportRcloneConfig(bridge, nowMs));
    EXPECT_EQ(readFile(path), QByteArray("kept"));

    // The file reads back as the same remotes.
    rcloneConfigDelete(bridge, QStringLiteral("export-me"));
    // Both remotes are removed first, so that the lookup at the end can only find what the import
    // created.
    deleteManagedRcloneRemotes(bridge);
    EXPECT_EQ(importRcloneConfigText(bridge, QString::fromUtf8(ini)), std::nullopt);
    EXPECT_EQ(rcloneRemotesConfig(bridge).value("export-me").toObject().value("remote"), folder);
}
