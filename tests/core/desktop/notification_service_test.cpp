// Runs on a private session bus (dbus-run-session); a fake notification server is registered on
// a second connection of this process.
#include "app_lock_fixture.h"

#include "core/applock/app_lock_pin_hash.h"
#include "core/desktop/notification_service.h"
#include "core/desktop/notification_tap_router.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// How long a bus round trip may take on a loaded machine; the waits end as soon as it is done.
constexpr int kPatience = 30000;

// One Notify call as the server saw it, together with the id it gave back. A replaces of 0 asks
// for a new notification; otherwise assigned equals replaces.
struct NotifyCall
{
    QString appName;
    uint replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
    uint assigned = 0;
};

// Plays the desktop's notification server and records what is shown and closed. Its slots run from
// the test thread's event loop, so the lists grow only while a test waits.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<NotifyCall> notified;
    QList<uint> closed;

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &, int)
    {
        // A replacement keeps its id and a new notification takes the next one. Two new ones get
        // 41 and 42; replacing 41 returns 41 again and leaves the counter alone.
        const uint id = replacesId ? replacesId : m_next++;
        notified << NotifyCall { appName, replacesId, summary, body, actions, id };
        return id;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) { closed << id; }
    // Qt sends the return value first and then the reference parameters as further output values,
    // so the reply holds four strings in the order fake, test, 1, 1.2.
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    uint m_next = 41;
};

class NotificationsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "needs dbus-run-session";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    // Puts the fake on the bus through a connection of its own, so calls from the service under
    // test, and the signals sent back, travel over the bus. Tests call it at different points,
    // since some need the time before a server exists.
    void startServer()
    {
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake")));
        ASSERT_TRUE(m_bus->registerObject(
            QString::fromLatin1(kNotificationsPath), &server, QDBusConnection::ExportScriptableSlots));
        // The name is claimed last: whoever sees it on the bus can already call the object behind
        // it.
        ASSERT_TRUE(m_bus->registerService(QString::fromLatin1(kNotificationsService)));
    }
    void TearDown() override
    {
        // Still null when a test ends before startServer() ran.
        if (m_bus) {
            m_bus->unregisterService(QString::fromLatin1(kNotificationsService));
            m_bus->unregisterObject(QString::fromLatin1(kNotificationsPath));
            // Released before the disconnect, since Qt keeps the connection open while a
            // QDBusConnection still refers to it.
            m_bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
        }
    }
    // Sends the signal a server emits when the user clicks the notification itself, which the
    // protocol names with the action key "default". It takes the server's id, not the id the test
    // passed to the service. It needs startServer() first, as it sends through m_bus.
    void click(uint serverId)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kNotificationsPath),
            QString::fromLatin1(kNotificationsInterface), QStringLiteral("ActionInvoked"));
        signal << serverId << QStringLiteral("default");
        m_bus->send(signal);
    }

    FakeNotificationServer server;
    std::unique_ptr<QDBusConnection> m_bus;
};

TEST_F(NotificationsTest, WithoutTheServiceInitialisationFailsAndNothingIsShown)
{
    NotificationService service;
    EXPECT_FALSE(awaitFuture(service.initialize()));
    service.showProgressNotification(QStringLiteral("Starting copy"), NotificationAction::sync, 1);
    // The server appears only after the show, so a notification kept back for later would now
    // reach it and fail the test.
    startServer();
    QTest::qWait(200);
    EXPECT_TRUE(server.notified.isEmpty());
}

TEST_F(NotificationsTest, NothingIsShownBeforeInitialisation)
{
    startServer();
    NotificationService service;
    service.showProgressNotification(
        QStringLiteral("Media backup running..."), NotificationAction::media_backup, 7);
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // in which a wrong call could arrive.
    QTest::qWait(200);
    EXPECT_TRUE(server.notified.isEmpty());
}

TEST_F(NotificationsTest, ShowReplaceAndCancel)
{
    startServer();
    NotificationService service;
    ASSERT_TRUE(awaitFuture(service.initialize()));
    service.showProgressNotification(
        QStringLiteral("Uploading"), NotificationAction::transfers, 3, QStringLiteral("2 of 5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.notified.size() == 1; }, kPatience));
    // A copy, not a reference: the second Notify appends to the list and may move its elements.
    const NotifyCall first = server.notified.first();
    EXPECT_EQ(first.appName, QStringLiteral("Halvane"));
    EXPECT_EQ(first.summary, QStringLiteral("Uploading"));
    EXPECT_EQ(first.body, QStringLiteral("2 of 5"));
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));

    // The server id comes back in an async reply; only then can a show replace the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isShownOnServer(3); }, kPatience));
    service.showProgressNotification(
        QStringLiteral("Uploading"), NotificationAction::transfers, 3, QStringLiteral("3 of 5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.notified.size() == 2; }, kPatience));
    // Showing id 3 again names the server id of the first notification, so the user sees one entry
    // change from "2 of 5" to "3 of 5" and not two entries.
    EXPECT_EQ(server.notified[1].replaces, first.assigned);

    // The replacement's answer may still be on its way: it closes what it names once more (a
    // service that ignored the replace would have named a new one), so one close or two arrive.
    service.cancelLocalNotification(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.closed.isEmpty(); }, kPatience));
    for (const uint closed : server.closed)
        EXPECT_EQ(closed, first.assigned);
}

TEST_F(NotificationsTest, CancelBeforeTheServiceAnsweredStillCloses)
{
    startServer();
    NotificationService service;
    ASSERT_TRUE(awaitFuture(service.initialize()));
    service.showProgressNotification(QStringLiteral("Failed copy"), NotificationAction::sync, 9);
    // No event loop has run since the show, so the service cannot know the server id yet. The
    // close has to be remembered under id 9 and sent when the reply names the notification.
    service.cancelLocalNotification(9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closed.size() == 1; }, kPatience));
    EXPECT_EQ(server.closed.first(), server.notified.first().assigned);
}

// One click: the action of the notification, the route the application is on at that moment, and
// the calls the router should make. An empty expectation means the click changes nothing, as when
// /sync is already open.
struct RouteCase
{
    NotificationAction action;
    QString current;
    QStringList expected;
};

TEST_F(NotificationsTest, ClickLeadsToThePayloadsRoute)
{
    startServer();
    NotificationService service;
    ASSERT_TRUE(awaitFuture(service.initialize()));
    const QList<RouteCase> cases {
        { NotificationAction::sync, QStringLiteral("/"), { QStringLiteral("navigate /sync") } },
        { NotificationAction::media_backup, QStringLiteral("/"),
            { QStringLiteral("navigate /backupController") } },
        { NotificationAction::transfers, QStringLiteral("/"), { QStringLiteral("transfers panel") } },
        { NotificationAction::sync, QStringLiteral("/sync"), {} },
    };
    // Raised before each show, so the cases use 101 to 104 and none of them replaces the
    // notification of the one before.
    int id = 100;
    for (const RouteCase &c : cases) {
        QStringList calls;
        // The three callbacks give the current route, navigate to a route and open the transfers
        // panel. The last two write to the same list, so one comparison shows which was used and
        // that the other was not.
        NotificationTapRouter router(
            { [&] { return c.current; }, [&](const QString &route) { calls << "navigate " + route; },
                [&] { calls << QStringLiteral("transfers panel"); } });
        QSignalSpy taps(&service, &NotificationService::tapped);
        auto connection = QObject::connect(
            &service, &NotificationService::tapped, [&](const QString &p) { router.handleTap(p); });
        // The server's list goes on growing over the cases, so the wait counts from here and not
        // from zero.
        const qsizetype before = server.notified.size();
        service.showProgressNotification(QStringLiteral("t"), c.action, ++id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.notified.size() == before + 1; }, kPatience));
        // A click is matched by the server id, known once the async reply is in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.isShownOnServer(id); }, kPatience));
        click(server.notified.last().assigned);
        ASSERT_TRUE(QTest::qWaitFor([&] { return taps.count() == 1; }, kPatience));
        EXPECT_EQ(taps.first().first().toString(), enumToName(c.action));
        // The spy and the router are both called directly within the same emit. Once the wait has
        // seen the tap, the router has finished too, and the list can be checked without another
        // wait.
        EXPECT_EQ(calls, c.expected) << enumToName(c.action).toStdString();
        // The lambda refers to this round's router, which ends with the loop body. Left connected,
        // it would be called with a dead reference by the next tap.
        QObject::disconnect(connection);
    }
    // A click on a notification that is not ours leads nowhere.
    QSignalSpy taps(&service, &NotificationService::tapped);
    // The fake counts up from 41 and has given out only four ids here, so 9999 belongs to no
    // notification.
    click(9999);
    QTest::qWait(200);
    EXPECT_EQ(taps.count(), 0);
}

TEST_F(NotificationsTest, ClickWhileLockedWaitsForTheUnlock)
{
    startServer();
    AppLockHarness h;
    // Both settings are stored before the restart, and the PIN only as its hash. The assertion
    // below makes sure the lock screen is really up, since the test would pass for the wrong
    // reason without it.
    h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
    h.store(QStringLiteral("appLockPin"), hashAppLockPin(QStringLiteral("123456")));
    h.restart();
    h.lock->appLockScreen();
    ASSERT_TRUE(h.lock->lockScreenShown());

    NotificationService service;
    ASSERT_TRUE(awaitFuture(service.initialize()));
    QStringList calls;
    // This router also gets the lock, which makes it hold a tap back while the lock screen is
    // shown. The panel callback stays empty because a sync payload navigates.
    NotificationTapRouter router(
        { [] { return QStringLiteral("/"); }, [&](const QString &route) { calls << route; }, {} },
        h.lock.get());
    QObject::connect(&service, &NotificationService::tapped, [&](const QString &p) { router.handleTap(p); });
    service.showProgressNotification(QStringLiteral("Starting sync"), NotificationAction::sync, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.notified.size() == 1; }, kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isShownOnServer(5); }, kPatience));
    QSignalSpy taps(&service, &NotificationService::tapped);
    click(server.notified.first().assigned);
    // The tap must have arrived before the unlock, or the check below proves nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return taps.count() == 1; }, kPatience));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(h.lock->lockScreenShown());
    EXPECT_EQ(h.submit(QStringLiteral("123456")), PasscodeResult::unlocked);
    // Checked straight after submit() with no wait between: the held tap is carried out as part of
    // the unlock, exactly once.
    EXPECT_EQ(calls, QStringList { QStringLiteral("/sync") });
}

TEST(NotificationTapRouter, UnknownPayloadLeadsNowhere)
{
    QStringList calls;
    NotificationTapRouter router(
        { [] { return QString(); }, [&](const QString &r) { calls << r; }, [&] { calls << "panel"; } });
    InstanceLog log;
    // Payloads must match an action name exactly: "Sync" differs in case, "backup" is only part of
    // media_backup, and "transfers " has a trailing space.
    for (const char *payload : { "Sync", "", "backup", "transfers " })
        router.handleTap(QString::fromLatin1(payload));
    EXPECT_TRUE(calls.isEmpty());
    // One message for each of the four payloads: an unknown one is not followed, but it leaves a
    // trace in the log.
    EXPECT_EQ(log.messages.size(), 4);
}

} // namespace

#include "notification_service_test.moc"
