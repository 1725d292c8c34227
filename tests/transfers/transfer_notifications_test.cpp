// Transfer notifications on a private session bus (dbus-run-session): python-dbusmock serves
// org.freedesktop.Notifications and dbus-monitor watches every Notify call as the bus carries it.
// A batch replaces its own notification; each transfer type keeps its own.
#include "core/desktop/notification_service.h"
#include "profiles/profile_state.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "transfers/transfer_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

// One Notify call as parsed back from the monitor's text. A replaces value of 0 asks the server
// for a new notification; another value names the one to be replaced.
struct NotifyCall
{
    uint replaces = 0;
    QString summary;
    QString body;
};

class TransferNotifications : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "needs dbus-run-session";
        daemon = new QProcess;
        daemon->start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), QStringLiteral("-t"),
                QStringLiteral("notification_daemon") });
        // The Python process takes a while to start, so the suite polls until the service name has
        // an owner. Without this wait a test's service could look for a server that is not there
        // yet.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QString::fromLatin1(kNotificationsService));
            },
            20000));
        monitor = new QProcess;
        monitor->start(QStringLiteral("dbus-monitor"),
            { QStringLiteral("--session"),
                QStringLiteral("type=method_call,interface=org.freedesktop.Notifications,member=Notify") });
        ASSERT_TRUE(monitor->waitForStarted());
        // The monitor is in place once it reports its own name on the bus.
        ASSERT_TRUE(QTest::qWaitFor([] { return monitorOutput().contains("NameAcquired"); }, 20000));
    }
    static void TearDownTestSuite()
    {
        // Each process is waited for before its delete, because destroying a QProcess that still
        // runs kills it.
        for (QProcess *process : { monitor, daemon }) {
            process->terminate();
            process->waitForFinished();
            delete process;
        }
    }

    static QByteArray monitorOutput()
    {
        // Reading drains the process's buffer, so the output is added to a shared copy. Returning
        // just the new bytes would lose calls that an earlier poll had already read.
        seen += monitor->readAllStandardOutput();
        return seen;
    }

    // The Notify calls seen on the bus so far, in order.
    static QList<NotifyCall> calls()
    {
        QList<NotifyCall> result;
        const QList<QByteArray> lines = monitorOutput().split('\n');
        // A call takes its header line and five argument lines: application name, replaced id,
        // icon, summary and body. The bound keeps i + 5 inside the list, so a call still short of
        // lines is left to a later poll, which parses the whole text again.
        for (qsizetype i = 0; i + 5 < lines.size(); ++i) {
            if (!lines[i].startsWith("method call") || !lines[i].contains("member=Notify"))
                continue;
            // Takes the text between the quotes: string "Uploaded photo.jpg" is cut after the
            // first quote, then loses its closing one.
            const auto text = [&](qsizetype at) {
                const QByteArray line = lines[at].trimmed();
                return QString::fromUtf8(line.mid(line.indexOf('"') + 1).chopped(1));
            };
            NotifyCall call;
            // Skips the seven characters of "uint32 ", so "uint32 12" gives 12.
            call.replaces = lines[i + 2].trimmed().mid(7).toUInt();
            call.summary = text(i + 4);
            call.body = text(i + 5);
            result.append(call);
        }
        return result;
    }

    QList<NotifyCall> waitForCalls(qsizetype count)
    {
        // On a timeout this records a failure but still returns what came, so callers check the
        // size before they index. The list can also hold more than count calls.
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls().size() >= first + count; }, 20000));
        return calls().mid(first);
    }

    void SetUp() override
    {
        QFuture<bool> ready = service.initialize();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.isFinished(); }, 20000));
        ASSERT_TRUE(ready.result());
        manager.setNotificationService(&service);
        // Past the throttle interval of a new manager, so the first notification goes at once.
        clock.advance(600ms);
        // The output is shared by the suite's tests, so each one counts from here. If earlier
        // tests left 2 calls, waitForCalls(2) waits for 4 in all and returns those from index 2.
        first = calls().size();
    }

    TransferItem item(const QString &batch, const QString &name, TransferQueueStatus status,
        FileTransferType type = FileTransferType::upload)
    {
        TransferItem i;
        i.batchId = batch;
        i.remoteKey = QStringLiteral("keys/") + name;
        i.displayName = name;
        i.status = status;
        i.transferType = type;
        // Types other than upload, zip and offline included, get the download direction.
        i.direction = type == FileTransferType::upload ? TransferDirection::upload : TransferDirection::download;
        i.totalBytes = 2000;
        i.doneBytes = status == TransferQueueStatus::completed ? 2000 : 1000;
        return i;
    }

    static inline QProcess *daemon = nullptr;
    static inline QProcess *monitor = nullptr;
    static inline QByteArray seen;
    FakeClock clock { 5'000'000 };
    ProfileState profiles;
    // The manager holds a pointer to this service. Members are destroyed in reverse order, so the
    // service must stay declared before the manager.
    NotificationService service;
    TransferManager manager { profiles, clock };
    qsizetype first = 0;
};

} // namespace

TEST_F(TransferNotifications, ABatchReplacesItsNotificationUntilItEnds)
{
    manager.applyTransferUpdate(item(QStringLiteral("one"), QStringLiteral("photo.jpg"),
        TransferQueueStatus::inProgress));
    // The id to replace comes from the server's answer to the first Notify, so the second update
    // waits until the first notification is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isShownOnServer(19648471); }, 20000));
    clock.advance(600ms);
    manager.applyTransferUpdate(item(QStringLiteral("one"), QStringLiteral("photo.jpg"),
        TransferQueueStatus::completed));

    const QList<NotifyCall> seenCalls = waitForCalls(2);
    ASSERT_EQ(seenCalls.size(), 2);
    EXPECT_EQ(seenCalls[0].summary, QStringLiteral("Uploading photo.jpg"));
    // The item has 1000 of its 2000 bytes done, hence 50%.
    EXPECT_EQ(seenCalls[0].body, QStringLiteral("1 KB of 2 KB (50%)"));
    EXPECT_EQ(seenCalls[1].summary, QStringLiteral("Uploaded photo.jpg"));
    // The end replaces the progress notification rather than adding one.
    EXPECT_NE(seenCalls[1].replaces, 0u);
    EXPECT_EQ(seenCalls[0].replaces, 0u);
}

TEST_F(TransferNotifications, EachTypeHasItsOwnNotificationAndZipHasNone)
{
    manager.applyTransferUpdate(
        item(QStringLiteral("d"), QStringLiteral("a.txt"), TransferQueueStatus::error, FileTransferType::download));
    clock.advance(600ms);
    // The zip update sits between the two that notify. A notification for it would take index 1 or
    // raise the count to three, and the checks below would fail.
    manager.applyTransferUpdate(
        item(QStringLiteral("z"), QStringLiteral("all.zip"), TransferQueueStatus::completed, FileTransferType::zip));
    clock.advance(600ms);
    manager.applyTransferUpdate(item(QStringLiteral("o"), QStringLiteral("b.txt"), TransferQueueStatus::error,
        FileTransferType::offline));
    clock.advance(600ms);

    const QList<NotifyCall> seenCalls = waitForCalls(2);
    ASSERT_EQ(seenCalls.size(), 2);
    EXPECT_EQ(seenCalls[0].summary, QStringLiteral("Could not download 1 out of 1 files"));
    EXPECT_EQ(seenCalls[1].summary, QStringLiteral("Could not offline 1 out of 1 files"));
    // A different type is a new notification, not a replacement of the download's.
    EXPECT_EQ(seenCalls[1].replaces, 0u);
}
