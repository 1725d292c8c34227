/*
 * Pins down the text forms and checks that listing replication rests on: the JSON of an event, the
 * exchange and queue names, the key check and the broker settings. The helpers build one fixed
 * event, which one test compares with its exact JSON and another parses back, so both have to
 * change together when the wire format does. Queue names are compared with the output of a Python
 * script run as a separate process, which needs an interpreter at the path given there. The tests
 * share no state, and the random installation ids are drawn anew on each run.
 */
#include "account/replication/replication_connection_settings.h"
#include "account/replication/replication_event.h"
#include "account/replication/replication_names.h"
#include "account/replication/replication_receiver.h"
#include "core/resources/app_config.h"
#include "support/test_env.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The trailing Z in the text is what makes the result UTC; without it Qt would read the text as
// local time, and the comparisons would depend on the machine's zone.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// The type is "pdf", neither "file" nor "folder", and the etag carries its own quotes, so the
// tests using this event also cover how a type is mapped and how quotes are escaped.
ReplicationEvent sampleEvent()
{
    ReplicationEvent event;
    event.id = QStringLiteral("docs/report.pdf");
    event.credentialsId = QStringLiteral("cred");
    event.installationId = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==");
    event.file_size = 42;
    event.updated_at = utc("2026-03-01T10:20:30.456Z");
    event.type = QStringLiteral("pdf");
    event.etag = QStringLiteral("\"abc\"");
    event.creationTime = utc("2026-03-01T10:20:31.000Z");
    return event;
}

} // namespace

TEST(ReplicationEvent, WritesKeysInOrderWithoutNullsAndWithIsoTimes)
{
    // The comparison is on the whole text, so key order counts as well. The unset created_at and
    // isRemove leave no key behind, "pdf" goes out as "file", and the milliseconds .456 survive.
    EXPECT_EQ(sampleEvent().toJsonText().toStdString(),
        R"({"id":"docs/report.pdf","credentialsId":"cred","installationId":"AAAAAAAAAAAAAAAAAAAAAA==",)"
        R"("etag":"\"abc\"","file_size":42,"updated_at":"2026-03-01T10:20:30.456Z","type":"file",)"
        R"("creationTime":"2026-03-01T10:20:31.000Z"})");

    // A removal leaves etag, file_size and updated_at unset, so the text has none of them, not
    // even as null, while isRemove appears because it is true.
    ReplicationEvent removal;
    removal.id = QStringLiteral("old");
    removal.credentialsId = QStringLiteral("cred");
    removal.installationId = QStringLiteral("inst");
    removal.isRemove = true;
    removal.type = QStringLiteral("folder");
    removal.creationTime = utc("2026-03-01T10:20:31.000Z");
    EXPECT_EQ(removal.toJsonText().toStdString(),
        R"({"id":"old","credentialsId":"cred","installationId":"inst","type":"folder","isRemove":true,)"
        R"("creationTime":"2026-03-01T10:20:31.000Z"})");
}

TEST(ReplicationEvent, ReadsWhatItWrites)
{
    // The round trip is not an identity: the type comes back as "file", since the original "pdf"
    // was already replaced on writing.
    const ReplicationEvent read = ReplicationEvent::fromJsonText(sampleEvent().toJsonText());
    EXPECT_EQ(read.id, QStringLiteral("docs/report.pdf"));
    EXPECT_EQ(read.file_size, 42);
    EXPECT_EQ(read.updated_at, utc("2026-03-01T10:20:30.456Z"));
    EXPECT_EQ(read.type, QStringLiteral("file"));
    EXPECT_FALSE(read.created_at.has_value());
    EXPECT_FALSE(read.isRemoval());
    EXPECT_EQ(read.creationTime, utc("2026-03-01T10:20:31.000Z"));
}

TEST(ReplicationEvent, NullTimesReadAsMissing)
{
    // An explicit null must be treated like an absent key and not refused as a wrong type. The
    // creationTime here has no milliseconds, which the reader accepts too.
    const ReplicationEvent read = ReplicationEvent::fromJsonText(
        R"({"id":"a","credentialsId":"c","installationId":"i","created_at":null,"updated_at":null,)"
        R"("creationTime":"2026-03-01T10:20:31Z"})");
    EXPECT_FALSE(read.created_at.has_value());
    EXPECT_FALSE(read.updated_at.has_value());
}

TEST(ReplicationEvent, MalformedMessagesAreRefused)
{
    // The cases go from text that is no JSON object, through a missing or wrongly typed id and a
    // missing or unreadable creationTime, to optional fields of the wrong type. A wrong optional
    // field refuses the whole message; it is not skipped.
    const char *cases[] = {
        "",
        "not json",
        "[1,2]",
        R"({"credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z"})",
        R"({"id":7,"credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z"})",
        R"({"id":"","credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z"})",
        R"({"id":"a","credentialsId":"c","installationId":"i"})",
        R"({"id":"a","credentialsId":"c","installationId":"i","creationTime":"yesterday"})",
        R"({"id":"a","credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z","file_size":"12"})",
        R"({"id":"a","credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z","isRemove":"yes"})",
        R"({"id":"a","credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z","etag":5})",
        R"({"id":"a","credentialsId":"c","installationId":"i","creationTime":"2026-03-01T10:20:31Z","updated_at":3})",
    };
    for (const char *text : cases)
        EXPECT_THROW(ReplicationEvent::fromJsonText(QByteArray(text)), ReplicationEventError) << text;
}

TEST(ReplicationNames, Base36KeepsLeadingZeroBytes)
{
    EXPECT_EQ(base36Encode(QByteArray()), QString());
    EXPECT_EQ(base36Encode(QByteArray::fromHex("00")), QStringLiteral("0"));
    // Each leading zero byte becomes one "0" in front of the number: two zero bytes give "00", and
    // 0xff = 255 = 7 * 36 + 3 gives "73", together "0073". Without this rule, inputs differing
    // only in leading zeros would share a name.
    EXPECT_EQ(base36Encode(QByteArray::fromHex("0000ff")), QStringLiteral("0073"));
    EXPECT_EQ(base36Encode(QByteArray::fromHex("24")), QStringLiteral("10"));
    // A zero byte counts as a prefix only at the front: 0x0100 = 256 = 7 * 36 + 4, so the result
    // is "74" with no extra "0".
    EXPECT_EQ(base36Encode(QByteArray::fromHex("0100")), QStringLiteral("74"));
}

// The names as an independent implementation gives them: Python's hashlib and its own base36.
TEST(ReplicationNames, QueueNamesMatchAnIndependentComputation)
{
    // The script hashes the decoded installation bytes followed by the exchange name in UTF-8. It
    // splits at the first space only, which is unambiguous because base64 contains no space.
    const QString script = QStringLiteral(R"(
import base64, hashlib, sys
alphabet = "0123456789abcdefghijklmnopqrstuvwxyz"
for line in sys.stdin.read().splitlines():
    installation, exchange = line.split(" ", 1)
    digest = hashlib.sha256(base64.b64decode(installation) + exchange.encode("utf-8")).digest()
    number = int.from_bytes(digest, "big")
    text = ""
    while number:
        number, digit = divmod(number, 36)
        text = alphabet[digit] + text
    zeros = len(digest) - len(digest.lstrip(b"\0"))
    print("halvane_" + "0" * zeros + text)
)");
    QStringList lines;
    QStringList ours;
    for (int i = 0; i < 40; ++i) {
        QByteArray raw(16, Qt::Uninitialized);
        for (char &byte : raw)
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        const QString installation = QString::fromLatin1(raw.toBase64());
        // The "ü" makes the encoding matter: hashing the name as Latin-1 instead of UTF-8 would
        // give another digest and fail the comparison.
        const QString exchange = replicationExchangeName(QStringLiteral("lease%1-ü").arg(i));
        lines.append(installation + u' ' + exchange);
        ours.append(replicationQueueName(installation, exchange));
    }
    const ProcessResult python = runProcess(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script }, {}, lines.join(u'\n').toUtf8());
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    // print ends each line with a newline; trimming removes the last one, which would otherwise
    // add an empty 41st element to the split list.
    EXPECT_EQ(QString::fromUtf8(python.out).trimmed().split(u'\n'), ours);
    EXPECT_EQ(replicationExchangeName(QStringLiteral("abc")), QStringLiteral("halvane_abc"));
    // The same installation gets a different queue on each exchange, so the queue of a new lease
    // cannot collide with that of the previous one.
    EXPECT_NE(replicationQueueName(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="), QStringLiteral("halvane_a")),
        replicationQueueName(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="), QStringLiteral("halvane_b")));
}

TEST(ReplicationChecks, KeysMustStayInsideTheBucket)
{
    // A doubled or trailing slash is accepted, while "." and ".." are refused as whole path
    // segments, wherever they stand in the key.
    const struct
    {
        const char *key;
        bool plausible;
    } cases[] = {
        { "docs/report.pdf", true },
        { "folder/", true },
        { "a//b", true },
        { "name with spaces+?&#=.txt", true },
        { "", false },
        { "/etc/passwd", false },
        { "../outside", false },
        { "a/../../b", false },
        { "a/./b", false },
        { "..", false },
        { "line\nbreak", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPlausibleReplicatedKey(QString::fromUtf8(c.key)), c.plausible) << c.key;
    // The length is bounded as well: 1025 plain characters are too many.
    EXPECT_FALSE(isPlausibleReplicatedKey(QString(1025, u'a')));
    EXPECT_EQ(hideExchangeName(QStringLiteral("NOT_FOUND - no exchange 'halvane_x1' in vhost"),
                  QStringLiteral("halvane_x1")),
        QStringLiteral("NOT_FOUND - no exchange '[exchange]' in vhost"));
}

TEST(ReplicationSettings, BrokerFromTheAppConfigurationAndTheEnvironment)
{
    // With an empty environment the values come from the built-in document and the defaults. Only
    // the length of the password is compared, which keeps its text out of the test.
    const ReplicationConnectionSettings built
        = ReplicationConnectionSettings::fromAppConfig(builtInAppConfigDocument(), {});
    EXPECT_FALSE(built.host.isEmpty());
    EXPECT_EQ(built.password.size(), 25);
    EXPECT_EQ(built.port, 6672);
    EXPECT_EQ(built.virtualHost, QStringLiteral("halvane"));
    EXPECT_EQ(built.user, QStringLiteral("halvane"));
    EXPECT_EQ(built.heartbeatSeconds, 30);

    // The environment wins over the document for host, port and password, which lets a local
    // broker stand in without editing the configuration.
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(kBrokerHostEnvironment), QStringLiteral("127.0.0.1"));
    environment.insert(QString::fromLatin1(kBrokerPortEnvironment), QStringLiteral("15672"));
    environment.insert(QString::fromLatin1(kBrokerPasswordEnvironment), QStringLiteral("pw"));
    const ReplicationConnectionSettings local
        = ReplicationConnectionSettings::fromAppConfig(builtInAppConfigDocument(), environment);
    EXPECT_EQ(local.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(local.port, 15672);
    EXPECT_EQ(local.password, QStringLiteral("pw"));
    QByteArray withoutPassword = builtInAppConfigDocument();
    // Renaming the key makes the password missing rather than blank, and with no override in the
    // environment that has to be an error.
    withoutPassword.replace("replication.brokerPassword", "replication.unused");
    EXPECT_THROW(ReplicationConnectionSettings::fromAppConfig(withoutPassword, {}), AppConfigError);
}
