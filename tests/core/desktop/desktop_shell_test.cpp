/*
 * Runs the desktop shell around a real main window, with hooks in place of the parts that would
 * leave the test: ending the process, the tray, opening links and taking in files. A test builds
 * the shell, calls initAppShell() with the start arguments, and then closes, quits, sends a link
 * or moves the clock. Two tests join it to a real app lock, and the last two check how files are
 * handed to the system's opener.
 */
#include "app_lock_fixture.h"

#include "core/applock/app_lock_pin_hash.h"
#include "core/desktop/single_instance.h"
#include "core/ui/app_lock_overlay.h"
#include "core/ui/desktop_open.h"
#include "core/ui/desktop_shell.h"
#include "core/ui/desktop_window.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace halvane;
using namespace halvane::test;

namespace {

// Records exit codes instead of ending the test process.
struct Exits
{
    QList<int> codes;
    // The hook points back to this object, so it must outlive the shell. The tests declare it
    // first for that reason.
    std::function<void(int)> hook()
    {
        return [this](int code) { codes << code; };
    }
};

DesktopShell::Hooks baseHooks(Exits &exits, bool tray = true)
{
    DesktopShell::Hooks hooks;
    hooks.exitProcess = exits.hook();
    hooks.trayAvailable = [tray] { return tray; };
    return hooks;
}

// close() returning false means the close was refused: the window is hidden and no exit is asked
// for.
TEST(DesktopShell, ClosingTheWindowHidesItAndTheProcessStays)
{
    QMainWindow window;
    window.show();
    Exits exits;
    DesktopShell shell(&window, nullptr, baseHooks(exits), QStringLiteral("1.0.0"));
    shell.initAppShell({});
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(exits.codes.isEmpty());
}

// With no tray icon to bring a hidden window back, it must stay reachable as a minimised one.
TEST(DesktopShell, WithoutATrayClosingMinimisesInstead)
{
    QMainWindow window;
    window.show();
    Exits exits;
    DesktopShell shell(&window, nullptr, baseHooks(exits, false), QStringLiteral("1.0.0"));
    shell.initAppShell({});
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isMinimized());
}

TEST(DesktopShell, QuitWaitsAtMostTwoSecondsForTheMountAndEndsWithZero)
{
    // One round with a mount that has already stopped and one with a mount that does not stop in
    // time.
    for (const bool mountHangs : { false, true }) {
        QMainWindow window;
        window.show();
        Exits exits;
        // Shared, because the hook and the guard timer each hold a copy.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        if (!mountHangs)
            promise->finish();
        DesktopShell::Hooks hooks = baseHooks(exits);
        hooks.stopDriveMountForQuit = [promise] { return promise->future(); };
        FakeClock clock;
        DesktopShell shell(&window, nullptr, hooks, QStringLiteral("1.0.0"), clock);
        shell.initAppShell({});
        // While the quit waits, the injected clock is moved to just before and then onto the limit.
        std::optional<QList<int>> exitsJustBeforeTheLimit;
        if (mountHangs) {
            // quitApplication() blocks while it waits, so this step is queued beforehand and runs
            // from the event loop inside it. At 1999 ms no exit may have happened; one more
            // millisecond reaches the limit.
            QTimer::singleShot(0, &window, [&] {
                clock.advance(std::chrono::milliseconds(1999));
                exitsJustBeforeTheLimit = exits.codes;
                clock.advance(std::chrono::milliseconds(1));
            });
        }
        // A guard only, so that a quit that never ends fails instead of hanging the run.
        QTimer::singleShot(30'000, &window, [promise] { promise->finish(); });
        // Returns once the quit is through, so the exit code can be checked directly after it.
        shell.quitApplication();
        EXPECT_EQ(exits.codes, QList<int> { 0 });
        EXPECT_FALSE(window.isVisible());
        if (mountHangs) {
            ASSERT_TRUE(exitsJustBeforeTheLimit.has_value());
            EXPECT_TRUE(exitsJustBeforeTheLimit->isEmpty());
            // Shows that the clock ended the wait, not the mount.
            EXPECT_FALSE(promise->future().isFinished());
        } else {
            // A mount that has stopped already is not waited for at all.
            EXPECT_FALSE(exitsJustBeforeTheLimit.has_value());
        }
        // Ends the promise that the hanging round left open.
        promise->finish();
    }
}

TEST(DesktopShell, MinimizedFlagHidesHalfASecondAfterTheFirstFrame)
{
    FakeClock clock;
    QMainWindow window;
    Exits exits;
    DesktopShell shell(&window, nullptr, baseHooks(exits), QStringLiteral("1.0.0"), clock);
    // Comes before show(), so that the shell is in place to see the first frame.
    shell.initAppShell({ QStringLiteral("/minimized") });
    window.show();
    // The pending timer shows that the first frame was seen and the delay has begun. Advancing the
    // clock earlier would not count towards it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingTimers() == 1; }, 2000));
    EXPECT_TRUE(window.isVisible());
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(window.isVisible());
}

// The path is delivered from the event loop, and afterwards no argument is kept that could deliver
// it again.
TEST(DesktopShell, PathArgumentBecomesAnIncomingItemOnce)
{
    const QString file = makeTempDir(QStringLiteral("shell")) + QStringLiteral("/photo.jpg");
    writeFile(file, "jpg");
    QMainWindow window;
    window.show();
    Exits exits;
    QStringList items;
    DesktopShell::Hooks hooks = baseHooks(exits);
    hooks.addIncomingItem = [&](const QString &path) { items << path; };
    DesktopShell shell(&window, nullptr, hooks, QStringLiteral("1.0.0"));
    shell.initAppShell({ file });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !items.isEmpty(); }, 2000));
    EXPECT_EQ(items, QStringList { file });
    EXPECT_TRUE(shell.keptArguments().isEmpty());
}

// Covers the whole path of a link: a second start sends it over the local socket, the shell holds
// it while the lock is up, and the correct PIN releases it.
TEST(DesktopShell, LinksFromALaterStartWaitForTheUnlock)
{
    AppLockHarness h;
    h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
    h.store(QStringLiteral("appLockPin"), hashAppLockPin(QStringLiteral("654321")));
    h.restart();

    SingleInstance instance(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/shell-test.sock"));
    // The role must be primary, because only that instance receives what later starts send.
    ASSERT_EQ(instance.start({}), SingleInstance::Role::primary);

    QMainWindow window;
    window.resize(800, 600);
    window.show();
    Exits exits;
    QStringList links;
    DesktopShell::Hooks hooks = baseHooks(exits);
    hooks.openLink = [&](const QString &link) { links << link; };
    DesktopShell shell(&window, h.lock.get(), hooks, QStringLiteral("1.0.0"), h.clock);
    shell.initAppShell({}, &instance);
    shell.lockOverlay()->setAnimated(false);
    // The first frame brings the lock up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.lock->lockScreenShown(); }, 2000));

    // Plays the part of the second process, using the encoding of SingleInstance itself.
    QLocalSocket later;
    later.connectToServer(instance.serverPath());
    ASSERT_TRUE(later.waitForConnected(2000));
    later.write(SingleInstance::encodeArguments({ QStringLiteral("halvane://sync/open?id=7") }));
    later.flush();
    // A reply or a closed connection tells that the message was handled. The wait after it gives a
    // link that slipped past the lock time to show up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return later.bytesAvailable() > 0 || later.state() != QLocalSocket::ConnectedState; }, 3000));
    QTest::qWait(50);
    EXPECT_TRUE(links.isEmpty());
    EXPECT_TRUE(h.lock->lockScreenShown());

    EXPECT_EQ(h.submit(QStringLiteral("654321")), PasscodeResult::unlocked);
    EXPECT_EQ(links, QStringList { QStringLiteral("halvane://sync/open?id=7") });
}

// The quit asked for by the lock must reach the exit hook of the shell, once and with code 0.
TEST(DesktopShell, WrongEntryLimitQuitsThroughTheShell)
{
    AppLockHarness h;
    h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
    h.store(QStringLiteral("appLockPin"), hashAppLockPin(QStringLiteral("654321")));
    h.restart();
    QMainWindow window;
    window.show();
    Exits exits;
    DesktopShell shell(&window, h.lock.get(), baseHooks(exits), QStringLiteral("1.0.0"), h.clock);
    shell.initAppShell({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.lock->lockScreenShown(); }, 2000));
    for (int i = 0; i < AppLock::kAttemptLimit; ++i)
        h.submit(QStringLiteral("000000"));
    EXPECT_EQ(exits.codes, QList<int> { 0 });
}

// QDesktopServices calls the handler by slot name, which needs Q_OBJECT, and so the generated moc
// file is included at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

TEST(DesktopOpen, FileGoesAsAFileUrlNeverThroughAShell)
{
    const QString dir = makeTempDir(QStringLiteral("open"));
    // Run through a shell, this name would execute its touch commands and leave pwned or pwned2
    // behind.
    const QString file = dir + QStringLiteral("/a\" & touch pwned; $(touch pwned2) `x`.txt");
    writeFile(file, "x");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QStringList toasts;
    DesktopFileOpener opener({}, [&](const QString &t) { toasts << t; });
    const QString before = QDir::currentPath();
    // Relative paths would resolve here, so files made by such commands would land where the
    // checks below look.
    QDir::setCurrent(dir);
    EXPECT_TRUE(opener.openWithSystem(file));
    QDir::setCurrent(before);
    // Must come before the catcher is destroyed, since the handler refers to it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(catcher.urls.first().isLocalFile());
    EXPECT_EQ(catcher.urls.first().toLocalFile(), file);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned2")));
    EXPECT_TRUE(toasts.isEmpty());
}

// An opener that returns false and one that throws must end alike: a false result and one toast
// each. The exception does not get out, but its text goes to the log.
TEST(DesktopOpen, FailureShowsTheToast)
{
    QStringList toasts;
    InstanceLog log;
    DesktopFileOpener refusing([](const QUrl &) { return false; }, [&](const QString &t) { toasts << t; });
    EXPECT_FALSE(refusing.openWithSystem(QStringLiteral("/tmp/x.unknown")));
    DesktopFileOpener throwing([](const QUrl &) -> bool { throw std::runtime_error("no opener"); },
        [&](const QString &t) { toasts << t; });
    EXPECT_FALSE(throwing.openWithSystem(QStringLiteral("/tmp/x.unknown")));
    EXPECT_EQ(toasts, QStringList(2, QStringLiteral("No installed application can open this file.")));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("Open failed. Error: no opener")));
}

} // namespace

#include "desktop_shell_test.moc"
