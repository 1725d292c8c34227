/*
 * Checks the pure steps around a call to the daemon, on JSON texts and without a running rclone.
 * On the way out, buildRcloneEnvelope adds the user agent and certificate to the caller's
 * arguments, and adaptRcloneArguments then fits them to what a given daemon accepts. On the way
 * back, decodeRcloneReply splits the body into a reply and an optional error. The two daemon
 * descriptions made here stand for an older and a newer rclone, and the adapting tests compare
 * results between them. Bad input is expected to raise RcloneError rather than pass through.
 */
#include "rclone/daemon/rclone_envelope.h"
#include "rclone/daemon/rclone_error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Text that does not parse gives an empty object without complaint, so a typing error in a test's
// JSON shows up just as a failed comparison.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A daemon that keeps durations as nanoseconds and one certificate path, as rclone 1.60 does.
RcloneDaemonInfo daemon160()
{
    // The replies give the version, the methods on offer and the current options. The type of an
    // option's value tells what form the daemon takes: ConnectTimeout is the number 60000000000,
    // which is one minute in nanoseconds, while CaCert and BwLimit are texts.
    return RcloneDaemonInfo::fromReplies(json(R"({"version":"v1.60.1","decomposed":[1,60,1]})"),
        json(R"({"commands":[{"Path":"operations/list"},{"Path":"sync/bisync"},{"Path":"config/create"}]})"),
        json(
            R"({"main":{"CaCert":"","ConnectTimeout":60000000000,"Timeout":300000000000,"ModifyWindow":1,"BwLimit":"","Transfers":4},
                 "filter":{"MaxAge":9223372036854775807,"IncludeRule":null}})"));
}

// A later daemon with text durations and a list of certificate paths.
RcloneDaemonInfo daemonWithTextOptions()
{
    // The second reply is empty, so this daemon has no known list of methods and no call can be
    // refused by name.
    return RcloneDaemonInfo::fromReplies(json(R"({"version":"v1.70.0"})"), json(R"({})"),
        json(R"({"main":{"CaCert":[],"ConnectTimeout":"1m0s"}})"));
}

} // namespace

TEST(RcloneEnvelope, ConfigAlwaysCarriesUserAgentBesideCallersMembers)
{
    struct Case
    {
        const char *args;
        const char *expectedConfig;
    };
    // A null _config counts as a missing one. In the last case the caller's Transfers stays, but
    // its own "mine" gives way to the application's agent.
    const Case cases[] = {
        { R"({})", R"({"UserAgent":"UA/1 (Linux)/lib"})" },
        { R"({"_config":null})", R"({"UserAgent":"UA/1 (Linux)/lib"})" },
        { R"({"_config":{"Transfers":2,"UserAgent":"mine"}})",
            R"({"Transfers":2,"UserAgent":"UA/1 (Linux)/lib"})" },
    };
    for (const Case &c : cases) {
        const QJsonObject envelope
            = buildRcloneEnvelope(json(c.args), QStringLiteral("UA/1 (Linux)/lib"), {});
        EXPECT_EQ(envelope.value("_config").toObject(), json(c.expectedConfig)) << c.args;
    }
}

TEST(RcloneEnvelope, CertificateIsSentOnlyWhenGiven)
{
    const QJsonObject without = buildRcloneEnvelope(json(R"({"fs":"a:"})"), "UA", {});
    EXPECT_FALSE(without.value("_config").toObject().contains("CaCert"));
    EXPECT_EQ(without.value("fs").toString(), "a:");

    const QJsonObject with = buildRcloneEnvelope(json(R"({})"), "UA", "/support/rclone.crt");
    // The envelope carries the path as a list whatever the daemon; adaptRcloneArguments turns it
    // into a single text where that is needed.
    EXPECT_EQ(
        with.value("_config").toObject().value("CaCert").toArray(), QJsonArray { "/support/rclone.crt" });
}

TEST(RcloneEnvelope, ConfigOfWrongTypeIsRefused)
{
    EXPECT_THROW(buildRcloneEnvelope(json(R"({"_config":"x"})"), "UA", {}), RcloneError);
}

TEST(RcloneArguments, NullsAreLeftOutAtEveryDepth)
{
    // Null members of objects go, at the top and inside parameters. The null within the list
    // stays, since dropping it would move the 1 to another position.
    const QJsonObject adapted = adaptRcloneArguments("config/create",
        json(R"({"name":"r","parameters":{"a":"1","b":null},"_filter":null,"list":[null,1]})"), daemon160());
    EXPECT_EQ(adapted, json(R"({"name":"r","parameters":{"a":"1"},"list":[null,1]})"));
}

TEST(RcloneArguments, DurationsFollowTheDaemonsOptionTypes)
{
    // The same arguments go to both daemons, so a difference in the result comes from the types of
    // their options alone.
    const QJsonObject args = json(
        R"({"_config":{"ConnectTimeout":"10s","Timeout":"5m","ModifyWindow":"1s","BwLimit":"10M","Transfers":"4","UserAgent":"x"},
            "_filter":{"MaxAge":"1h30m"}})");
    const QJsonObject old = adaptRcloneArguments("operations/list", args, daemon160());
    const QJsonObject config = old.value("_config").toObject();
    EXPECT_EQ(config.value("ConnectTimeout").toInteger(), 10'000'000'000LL);
    // 5m is 300 seconds, times 1,000,000,000 nanoseconds.
    EXPECT_EQ(config.value("Timeout").toInteger(), 300'000'000'000LL);
    EXPECT_EQ(config.value("ModifyWindow").toInteger(), 1'000'000'000LL);
    EXPECT_EQ(config.value("BwLimit").toString(), "10M"); // kept as text by the daemon
    // The daemon holds Transfers as a number too, but "4" has no unit and so does not parse as a
    // duration; it is passed on unchanged.
    EXPECT_EQ(config.value("Transfers").toString(), "4"); // not a duration
    // 1h30m is 5400 seconds. The filter options are looked up in their own block of the daemon's
    // reply, apart from the main ones.
    EXPECT_EQ(old.value("_filter").toObject().value("MaxAge").toInteger(), 5400'000'000'000LL);

    // Here ConnectTimeout is reported as the text "1m0s", so "10s" is passed on as it came.
    const QJsonObject newer = adaptRcloneArguments("operations/list", args, daemonWithTextOptions());
    EXPECT_EQ(newer.value("_config").toObject().value("ConnectTimeout").toString(), "10s");
}

TEST(RcloneArguments, CertificateTakesTheDaemonsForm)
{
    const QJsonObject args = json(R"({"_config":{"CaCert":["/a/rclone.crt"]}})");
    EXPECT_EQ(adaptRcloneArguments("operations/list", args, daemon160())
                  .value("_config")
                  .toObject()
                  .value("CaCert"),
        QJsonValue("/a/rclone.crt"));
    EXPECT_EQ(adaptRcloneArguments("operations/list", args, daemonWithTextOptions())
                  .value("_config")
                  .toObject()
                  .value("CaCert"),
        QJsonValue(QJsonArray { "/a/rclone.crt" }));
    // Two paths do not fit the single text this daemon takes, so the call is refused instead of
    // one path being dropped silently.
    EXPECT_THROW(
        adaptRcloneArguments("operations/list", json(R"({"_config":{"CaCert":["/a","/b"]}})"), daemon160()),
        RcloneError);
}

TEST(RcloneArguments, BisyncGetsItsCheckMode)
{
    // The value is sent as text: a missing one becomes "true", the boolean false becomes "false",
    // and a text such as "only" is kept. Other methods do not get the member at all.
    EXPECT_EQ(adaptRcloneArguments("sync/bisync", json(R"({"path1":"a:"})"), daemon160()).value("checkSync"),
        QJsonValue("true"));
    EXPECT_EQ(
        adaptRcloneArguments("sync/bisync", json(R"({"checkSync":false})"), daemon160()).value("checkSync"),
        QJsonValue("false"));
    EXPECT_EQ(
        adaptRcloneArguments("sync/bisync", json(R"({"checkSync":"only"})"), daemon160()).value("checkSync"),
        QJsonValue("only"));
    EXPECT_FALSE(adaptRcloneArguments("operations/list", json(R"({})"), daemon160()).contains("checkSync"));
}

TEST(RcloneArguments, MethodTheDaemonLacksIsRefusedByName)
{
    try {
        // This daemon did list its methods and the name is not among them, so the refusal comes
        // before anything is sent and names the version from the first reply.
        adaptRcloneArguments("config/getoauthurl", json(R"({})"), daemon160());
        FAIL() << "no error";
    } catch (const RcloneError &error) {
        EXPECT_EQ(error.message(), "rclone v1.60.1 does not offer the call config/getoauthurl");
    }
    // A daemon that could not list its methods is not second-guessed.
    EXPECT_NO_THROW(adaptRcloneArguments("config/getoauthurl", json(R"({})"), daemonWithTextOptions()));
}

TEST(RcloneReply, DecodesObjectsAndDropsTheEchoedInput)
{
    // An empty body is a valid reply without content, not a malformed one.
    const RcloneRpcResult empty = decodeRcloneReply({});
    EXPECT_TRUE(empty.reply.isEmpty());
    EXPECT_FALSE(empty.error.has_value());

    // The echoed input holds the caller's password, so it must not survive in the reply; the other
    // members, such as the status, do.
    const RcloneRpcResult error = decodeRcloneReply(
        R"({"error":"directory not found","input":{"parameters":{"pass":"hunter2"}},"path":"operations/list","status":500})");
    EXPECT_EQ(error.error, QString("directory not found"));
    EXPECT_FALSE(error.reply.contains("input"));
    EXPECT_EQ(error.reply.value("status").toInt(), 500);

    // An error member with empty text still counts as an error: the optional holds "" and is not
    // empty itself.
    const RcloneRpcResult emptyError = decodeRcloneReply(R"({"error":""})");
    EXPECT_EQ(emptyError.error, QString(""));

    const RcloneRpcResult plain = decodeRcloneReply(R"({"list":[]})");
    EXPECT_FALSE(plain.error.has_value());
    EXPECT_TRUE(plain.reply.value("list").isArray());
}

TEST(RcloneReply, MalformedRepliesFailClearly)
{
    // In turn: no JSON, an array and a string in place of an object, an error that is not text,
    // bytes that are not valid UTF-8, and an object cut off before its closing brace.
    const QByteArray cases[] = {
        "not json",
        "[1,2]",
        "\"text\"",
        R"({"error":42})",
        QByteArray("{\"a\":\"\xff\xfe\"}"),
        R"({"a":1)",
    };
    for (const QByteArray &body : cases)
        EXPECT_THROW(decodeRcloneReply(body), RcloneError) << body.toStdString();
}

TEST(GoDuration, ParsesGoDurationTexts)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> nanoseconds;
    };
    // "0" is the one number accepted without a unit; "10" is refused. Units may be joined, as in
    // 1h30m, but not with a space between them, and fractions count: 1.5s gives 1,500,000,000.
    const Case cases[] = {
        { "0", 0 },
        { "10s", 10'000'000'000LL },
        { "5m", 300'000'000'000LL },
        { "1h30m", 5'400'000'000'000LL },
        { "250ms", 250'000'000LL },
        { "1.5s", 1'500'000'000LL },
        { "3us", 3000 },
        { "7ns", 7 },
        { "-2s", -2'000'000'000LL },
        { "", std::nullopt },
        { "10", std::nullopt },
        { "s", std::nullopt },
        { "10x", std::nullopt },
        { "off", std::nullopt },
        { "1h 30m", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseGoDuration(QString::fromUtf8(c.text)), c.nanoseconds) << c.text;
}
