// Runs on a private session bus (dbus-run-session); a fake screen saver is registered on a second
// connection of this process.
#include "core/desktop/keep_screen_on.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The Q_CLASSINFO name is the interface the scriptable slots are exported under. Without it Qt
// would derive a name from the class, and calls addressed to org.freedesktop.ScreenSaver would not
// reach them.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList inhibitedBy;
    QList<uint> released;

public Q_SLOTS:
    Q_SCRIPTABLE uint Inhibit(const QString &applicationName, const QString &)
    {
        inhibitedBy << applicationName;
        return m_next++;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) { released << cookie; }

private:
    // The first inhibition gets cookie 7 and the next would get 8. Starting above zero keeps a
    // cookie that was never filled in from passing for a real one.
    uint m_next = 7;
};

class KeepScreenOnTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "needs dbus-run-session";
    }

    void startScreenSaver()
    {
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screensaver")));
        ASSERT_TRUE(m_bus->registerObject(
            QString::fromLatin1(kScreenSaverPath), &saver, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(m_bus->registerService(QString::fromLatin1(kScreenSaverService)));
    }
    void TearDown() override
    {
        // Null in a test that never started the screen saver; there is nothing to take down then.
        if (m_bus) {
            m_bus->unregisterService(QString::fromLatin1(kScreenSaverService));
            m_bus->unregisterObject(QString::fromLatin1(kScreenSaverPath));
            // Our handle has to go first, because Qt closes a named connection only once the last
            // QDBusConnection referring to it is gone.
            m_bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
        }
    }

    FakeScreenSaver saver;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace

TEST_F(KeepScreenOnTest, OnInhibitsTheScreenSaverAndOffLiftsIt)
{
    startScreenSaver();
    KeepScreenOn keepOn;
    keepOn.enable();
    keepOn.enable(); // a second switch-on asks nothing more
    EXPECT_TRUE(keepOn.isEnabled());
    // The fake answers on this same thread, so the wait must run the event loop; a plain sleep
    // would keep the answer from coming.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keepOn.isInhibiting(); }, 5000));
    EXPECT_EQ(saver.inhibitedBy, QStringList { QStringLiteral("Halvane") });
    EXPECT_EQ(keepOn.availability(), KeepScreenOn::Availability::available);

    keepOn.disable();
    EXPECT_FALSE(keepOn.isEnabled());
    EXPECT_FALSE(keepOn.isInhibiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saver.released.isEmpty(); }, 5000));
    EXPECT_EQ(saver.released, QList<uint> { 7 });
}

TEST_F(KeepScreenOnTest, OffBeforeTheAnswerLiftsTheInhibitionWhenItArrives)
{
    startScreenSaver();
    KeepScreenOn keepOn;
    keepOn.enable();
    keepOn.disable();
    // At disable() the cookie is still unknown, so it can be given back only after the reply has
    // brought it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saver.released.isEmpty(); }, 5000));
    EXPECT_EQ(saver.inhibitedBy.size(), 1);
    EXPECT_FALSE(keepOn.isInhibiting());
}

TEST_F(KeepScreenOnTest, WithoutAScreenSaverItReportsUnavailable)
{
    KeepScreenOn keepOn;
    // The spy is in place before enable(), so a state change cannot slip past it.
    QSignalSpy changed(&keepOn, &KeepScreenOn::stateChanged);
    keepOn.enable();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(keepOn.availability(), KeepScreenOn::Availability::unavailable);
    EXPECT_FALSE(keepOn.isInhibiting());
}

TEST_F(KeepScreenOnTest, DestroyingTheSwitchLiftsItsInhibition)
{
    startScreenSaver();
    {
        KeepScreenOn keepOn;
        keepOn.enable();
        // Waiting here makes sure an inhibition is held when the scope ends and the destructor has
        // to lift it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return keepOn.isInhibiting(); }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saver.released.isEmpty(); }, 5000));
}

#include "keep_screen_on_test.moc"
