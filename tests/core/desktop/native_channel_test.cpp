/*
 * Checks how the clients of the native channels treat a host's answers, a failing host and no host
 * at all. ScriptedChannel takes the host's place: a test sets its answer, calls a client, then
 * reads back the recorded method names and arguments. The foreground client and
 * moveAppToBackground absorb a missing host, while the content address reader passes the error on
 * to its caller.
 */
#include "core/logging/logger.h"
#include "core/desktop/native_channel.h"
#include "core/desktop/native_channel_content_uri.h"
#include "core/desktop/native_channel_foreground.h"
#include "core/desktop/native_channel_main_window.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

using namespace halvane;

namespace {

// A host channel whose answers the test scripts.
class ScriptedChannel : public NativeChannel
{
public:
    QString name() const override { return QStringLiteral("scripted"); }
    QVariant invokeMethod(const QString &method, const QVariant &arguments) override
    {
        // Recorded before the answer runs, so a call whose answer throws still shows up in the
        // list.
        calls << method;
        lastArguments = arguments;
        return answer(method);
    }
    // Answers true unless a test replaces it, so tests that look only at the arguments need no
    // script.
    std::function<QVariant(const QString &)> answer = [](const QString &) { return QVariant(true); };
    QStringList calls;
    QVariant lastArguments;
};

// Counts the log records that arrive while work runs. The subscription ends before the return,
// since its callback refers to the local counter.
int countRecords(const std::function<void()> &work)
{
    int records = 0;
    const int id = Logger::subscribe([&](const LogRecord &) { ++records; });
    work();
    Logger::unsubscribe(id);
    return records;
}

TEST(NativeChannels, ForegroundCallsGiveFalseWithoutAHostAndLogNothing)
{
    // The handle is present here, so a false from enable cannot be blamed on a missing callback
    // handle, which has its own test below.
    ForegroundServiceClient client(
        nativeChannel(QString::fromLatin1(kForegroundChannel)), [] { return qint64(42); });
    const int records = countRecords([&] {
        EXPECT_FALSE(client.isSyncEnabledCall());
        EXPECT_FALSE(client.foregroundServiceIsEnabled());
        EXPECT_FALSE(client.foregroundServiceEnable());
        EXPECT_FALSE(client.foregroundServiceConfigure(true, false, true, 50000));
        EXPECT_FALSE(client.foregroundServiceDisable());
        EXPECT_FALSE(client.foregroundServiceStop());
        EXPECT_FALSE(client.foregroundServiceIgnoresBatteryOptimizations());
    });
    EXPECT_EQ(records, 0);
}

TEST(NativeChannels, ForegroundCallsPassTheHostsAnswerOnlyWhenItIsABool)
{
    auto channel = std::make_shared<ScriptedChannel>();
    ForegroundServiceClient client(
        channel, [] { return qint64(42); }, QStringLiteral("Backing up"));
    struct Case
    {
        QVariant answer;
        bool expected;
    };
    // QVariant::toBool() would turn both the number 1 and the text "true" into true. Expecting
    // false for them shows that the type of the answer is checked, not just its truth value.
    for (const Case &c :
        { Case { QVariant(true), true }, Case { QVariant(false), false }, Case { QVariant(1), false },
            Case { QVariant(QStringLiteral("true")), false }, Case { QVariant(), false } }) {
        channel->answer = [&](const QString &) { return c.answer; };
        EXPECT_EQ(client.foregroundServiceIsEnabled(), c.expected) << c.answer.toString().toStdString();
    }
    // The return type must be spelled out: a body that only throws would be deduced as void, which
    // does not fit the std::function.
    channel->answer = [](const QString &) -> QVariant { throw NativeChannelError("host failed"); };
    EXPECT_FALSE(client.foregroundServiceStop());
}

TEST(NativeChannels, ForegroundArgumentsAreSentInOrder)
{
    auto channel = std::make_shared<ScriptedChannel>();
    ForegroundServiceClient client(
        channel, [] { return qint64(4711); }, QStringLiteral("Backing up"));
    EXPECT_TRUE(client.foregroundServiceConfigure(true, false, true, 50000));
    EXPECT_EQ(channel->calls.last(), QStringLiteral("configure"));
    // Three flags and 50000 go in, five values come out: the client puts its own 5000 ahead of the
    // caller's number. The host reads a plain list, so only the position tells the values apart.
    EXPECT_EQ(channel->lastArguments.toList(), (QVariantList { true, false, true, 5000, 50000 }));
    EXPECT_TRUE(client.foregroundServiceEnable());
    EXPECT_EQ(channel->calls.last(), QStringLiteral("enable"));
    EXPECT_EQ(channel->lastArguments.toList(),
        (QVariantList { qint64(4711), QStringLiteral("Backing up"), false }));
}

TEST(NativeChannels, EnableWithoutACallbackHandleGivesFalseWithoutACall)
{
    auto channel = std::make_shared<ScriptedChannel>();
    // An empty optional means there is no callback handle. The client has to notice this before it
    // turns to the channel, as the empty call list shows.
    ForegroundServiceClient client(channel, [] { return std::optional<qint64>(); });
    EXPECT_FALSE(client.foregroundServiceEnable());
    EXPECT_TRUE(channel->calls.isEmpty());
}

TEST(NativeChannels, ContentAddressAnswersAreConverted)
{
    auto channel = std::make_shared<ScriptedChannel>();
    ContentUriReader reader(channel);
    channel->answer = [](const QString &) { return QVariant(QStringLiteral("250")); };
    // The answer is text and is divided by a thousand: "250" becomes 0.25, which a double holds
    // exactly, so a plain comparison works.
    EXPECT_EQ(reader.contentUriModTime(QStringLiteral("content://x/1")), 0.25);
    EXPECT_EQ(channel->lastArguments.toMap(),
        (QVariantMap { { QStringLiteral("contentURI"), QStringLiteral("content://x/1") } }));
    channel->answer = [](const QString &) { return QVariant(); };
    // A null answer means no time is known and is not an error, unlike the unreadable text further
    // down.
    EXPECT_EQ(reader.contentUriModTime(QStringLiteral("content://x/1")), std::nullopt);
    channel->answer = [](const QString &) { return QVariant(QStringLiteral("5242881")); };
    EXPECT_EQ(reader.contentUriSize(QStringLiteral("content://x/1")), 5242881);
    channel->answer = [](const QString &) { return QVariant(QStringLiteral("big")); };
    // Text that is no number must throw, so that a caller cannot take it for a size.
    EXPECT_THROW(reader.contentUriSize(QStringLiteral("content://x/1")), NativeChannelError);
}

TEST(NativeChannels, ContentAddressErrorsReachTheCaller)
{
    ContentUriReader reader;
    EXPECT_THROW(reader.contentUriSize(QStringLiteral("content://x/1")), NativeChannelError);
    EXPECT_THROW(reader.contentUriModTime(QStringLiteral("content://x/1")), NativeChannelError);
}

TEST(NativeChannels, MoveToBackgroundOnAHostWithoutItEndsQuietly)
{
    EXPECT_NO_THROW(moveAppToBackground());
    ScriptedChannel channel;
    // The scripted host does get the call, so the quiet end above does not come from the function
    // doing nothing.
    moveAppToBackground(channel);
    EXPECT_EQ(channel.calls, QStringList { QStringLiteral("moveAppToBackground") });
}

} // namespace
