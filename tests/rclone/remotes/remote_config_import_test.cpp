// Pasted or picked configuration text becomes remotes in the real daemon.
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/remotes/remote_config_import.h"
#include "rclone_test_remotes.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The bridge is a shared reference and nothing here removes the remotes a test makes. The tests
// therefore use names of their own ("frag-", "ini-", "zz-first"); a name used twice could make an
// existence check pass or fail for the wrong reason.
class RemoteConfigImportTest : public ::testing::Test
{
protected:
    // The daemon is asked again on every call, so the answer shows the state after the import. An
    // unknown name gives an empty object and no error, which is why absence is checked with
    // exists().
    QJsonObject remote(const QString &name) { return rcloneRemotesConfig(bridge).value(name).toObject(); }
    bool exists(const QString &name) { return rcloneRemotesConfig(bridge).contains(name); }
    RcloneBridge &bridge = getRcloneBridge();
};

} // namespace

TEST(RemoteConfigText, IniIsToldFromJson)
{
    // Blank lines, comments and indentation are passed over; the first line that counts opens with
    // a section header, so the text is INI.
    EXPECT_TRUE(looksLikeIniConfig(QStringLiteral("# my remotes\n\n  [work]\ntype = local\n")));
    EXPECT_FALSE(looksLikeIniConfig(QStringLiteral(R"("work": {"type": "local"},)")));

    // A line is split at its first "=", so "remote = /x = y" keeps "/x = y" as its value. Spaces
    // around names and values are trimmed and CRLF is accepted. The parameters are a list in file
    // order: "type" stays before "remote" here, where a JSON object would sort them.
    const QList<RcloneIniSection> sections = parseRcloneIni(QStringLiteral(
        "; comment\r\n[a]\r\ntype = alias\r\nremote = /x = y\r\n\r\n[b c]\r\n  type=local  \r\n"));
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].name, QStringLiteral("a"));
    EXPECT_EQ(sections[0].parameters,
        (QList<QPair<QString, QString>> { { "type", "alias" }, { "remote", "/x = y" } }));
    EXPECT_EQ(sections[1].name, QStringLiteral("b c"));
    EXPECT_EQ(sections[1].parameters, (QList<QPair<QString, QString>> { { "type", "local" } }));

    // In order: a parameter before any section, a line without "=", a section given twice, and a
    // header that is not closed.
    for (const char *bad :
        { "type = local\n[a]\n", "[a]\njust words\n", "[a]\ntype=x\n[a]\ntype=y\n", "[a\n" })
        EXPECT_THROW(parseRcloneIni(QString::fromUtf8(bad)), RcloneError) << bad;
}

TEST_F(RemoteConfigImportTest, JsonFragmentWithATrailingCommaCreatesItsRemotes)
{
    const QString folder = makeTempDir(QStringLiteral("fragment"));
    // The text has no outer braces and ends in a comma, as when members are copied out of a larger
    // JSON file, so it is not valid JSON until the importer has completed it.
    const QString text = QStringLiteral(R"(
        "frag-one": {"type": "alias", "remote": "%1"},
        "frag-two": {"type": "local", "copy_links": true},
    )")
                             .arg(folder);
    EXPECT_EQ(importRcloneConfigText(bridge, text), std::nullopt);
    EXPECT_EQ(remote(QStringLiteral("frag-one")).value("remote"), folder);
    // The boolean true in the JSON is stored by rclone as text.
    EXPECT_EQ(remote(QStringLiteral("frag-two")).value("copy_links"), QStringLiteral("true"));
}

TEST_F(RemoteConfigImportTest, JsonOtherThanAnObjectIsRefused)
{
    // An array parses well but is not an object, so it gets the fixed message.
    EXPECT_EQ(importRcloneConfigJson(bridge, QStringLiteral(R"([{"type": "local"}])")),
        QStringLiteral("Invalid JSON provided"));
    // Through the reader choice too: a pasted array is JSON, not an INI section.
    EXPECT_EQ(importRcloneConfigText(bridge, QStringLiteral(R"([{"arr": {"type": "local"}}])")),
        QStringLiteral("Invalid JSON provided"));
    const std::optional<QString> broken
        = importRcloneConfigText(bridge, QStringLiteral(R"({"x": {"type": )"));
    ASSERT_TRUE(broken);
    // Text that does not parse at all reports something other than the fixed message, so the user
    // can tell broken JSON from JSON of the wrong shape.
    EXPECT_NE(*broken, QStringLiteral("Invalid JSON provided"));
    EXPECT_FALSE(exists(QStringLiteral("arr")));
}

TEST_F(RemoteConfigImportTest, ARemoteWithoutTypeStopsTheImportAfterTheOnesBefore)
{
    // Members are created in the order given, not sorted: "zz-first" goes before "aa-second".
    const std::optional<QString> failure = importRcloneConfigJson(bridge, QStringLiteral(R"({
        "zz-first": {"type": "local"},
        "aa-second": {"remote": "/tmp"},
        "mm-third": {"type": "local"}})"));
    // Nothing is rolled back: what came before the faulty member stays, and what follows is never
    // tried. A QJsonObject would hand the names out sorted, "aa-second" would fail first, and
    // "zz-first" would not exist.
    EXPECT_EQ(failure, QStringLiteral("Every remote needs valid 'type'"));
    EXPECT_TRUE(exists(QStringLiteral("zz-first")));
    EXPECT_FALSE(exists(QStringLiteral("aa-second")));
    EXPECT_FALSE(exists(QStringLiteral("mm-third")));

    EXPECT_EQ(
        importRcloneConfigIni(bridge, QStringLiteral("[ini-first]\ntype = local\n[ini-second]\nx = 1\n")),
        QStringLiteral("Every remote needs valid 'type'"));
    EXPECT_TRUE(exists(QStringLiteral("ini-first")));
    EXPECT_FALSE(exists(QStringLiteral("ini-second")));
}

TEST_F(RemoteConfigImportTest, IniKeepsObscuredSecretsAsGiven)
{
    // Obscuring the same password twice gives different texts, since rclone draws a random start
    // value. The equality below therefore proves that the import stored the given text and did not
    // obscure it again.
    const QString obscured = daemonCli().obscure(QStringLiteral("hunter2"));
    const QString folder = makeTempDir(QStringLiteral("ini"));
    const QString text = QStringLiteral("# exported\n[ini-vault]\ntype = crypt\nremote = %1\npassword = %2\n")
                             .arg(folder, obscured);
    EXPECT_EQ(importRcloneConfigText(bridge, text), std::nullopt);
    EXPECT_EQ(remote(QStringLiteral("ini-vault")).value("password"), obscured);

    // The remote works with the password as rclone reads it back.
    daemonCli().run({ QStringLiteral("rcat"), QStringLiteral("ini-vault:secret.txt") });
    // Writing and listing both go through the crypt remote, which rclone can only open if it can
    // reveal the stored password.
    EXPECT_EQ(daemonCli().lsjson(QStringLiteral("ini-vault:")).size(), 1);
}

TEST_F(RemoteConfigImportTest, RcloneRefusalsComeBackAsText)
{
    // The section has a type and parses as INI, so the refusal comes from rclone. It is returned
    // as text for the user and not thrown, without an exception prefix.
    const std::optional<QString> failure
        = importRcloneConfigIni(bridge, QStringLiteral("[bad:name]\ntype = local\n"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("invalid characters"))) << failure->toStdString();
    EXPECT_FALSE(failure->startsWith(QStringLiteral("Exception: ")));
}
