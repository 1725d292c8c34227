/*
 * Connects the main window to the tray, the lock, the command line and notifications, and carries
 * out the quit. initAppShell builds the parts and wires their callbacks to the hooks, but the lock
 * check and this start's arguments wait in afterFirstFrame until the window has been shown. Links
 * and incoming items pass through the lock, so they run only once it allows. Each way of quitting
 * ends in quitApplication, which does its work once.
 */
#include "core/ui/desktop_shell.h"

#include "core/applock/app_lock.h"
#include "core/desktop/notification_service.h"
#include "core/desktop/notification_tap_router.h"
#include "core/desktop/single_instance.h"
#include "core/startup/startup_arguments.h"
#include "core/startup/startup_sequence.h"
#include "core/desktop/tray_progress.h"
#include "core/ui/app_lock_overlay.h"
#include "core/ui/desktop_window.h"
#include "core/ui/tray_icon.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QTimer>

namespace halvane {

namespace {

// Longest wait for the mount to stop during a quit, in milliseconds.
constexpr int kMountStopWaitMs = 2000;

} // namespace

DesktopShell::DesktopShell(
    QMainWindow *window, AppLock *lock, Hooks hooks, QString appVersion, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_lock(lock)
    , m_hooks(std::move(hooks))
    , m_appVersion(std::move(appVersion))
    , m_clock(clock)
{ }

DesktopShell::~DesktopShell() = default;

bool DesktopShell::trayAvailable() const
{
    // Asked afresh at each hide or close, so the answer follows the desktop's current state.
    return m_hooks.trayAvailable ? m_hooks.trayAvailable() : TrayIcon::isAvailable();
}

void DesktopShell::initAppShell(
    const QStringList &arguments, SingleInstance *instance, NotificationService *notifications)
{
    writeConsoleLine(QStringLiteral("initState()"));
    // The list is kept because it is used only after the window shows, when the caller's copy may
    // be gone.
    m_keptArguments = arguments;

    TrayMenuActions actions;
    actions.showMainWindow = [this] { showMainWindow(m_window); };
    actions.lockScreenDue = [this] { return m_lock && m_lock->shouldShowLockScreen(); };
    actions.startDriveMount = m_hooks.startDriveMount;
    actions.stopDriveMount = m_hooks.stopDriveMount;
    actions.clearMountCache = m_hooks.clearMountCache;
    actions.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    actions.quit = [this] {
        // With a confirmQuit hook, the quit happens only if the hook calls the function it is
        // given; not calling it leaves the program running.
        if (m_hooks.confirmQuit)
            m_hooks.confirmQuit([this] { quitApplication(); });
        else
            quitApplication();
    };
    actions.showErrorToast = m_hooks.showErrorToast;
    m_tray = new TrayIcon(m_appVersion, std::move(actions), this);
    m_tray->setupTrayMenu();

    m_closeHandler = new WindowCloseHandler(m_window, [this] { return trayAvailable(); });
    writeConsoleLine(QStringLiteral("postInitSystemTray()"));

    // Runs an action through the lock, or at once when there is no lock. The hooks below capture
    // this lambda by value because they outlive the present call.
    const auto gated = [this](std::function<void()> action) {
        if (m_lock)
            m_lock->runWhenUnlocked(std::move(action));
        else
            action();
    };
    StartupArgumentHandler::Hooks argumentHooks;
    argumentHooks.hideMainWindow = [this] { hideMainWindow(m_window, trayAvailable()); };
    argumentHooks.showMainWindow = [this] { showMainWindow(m_window); };
    argumentHooks.addIncomingItem = [this, gated](const QString &path) {
        if (m_hooks.addIncomingItem)
            gated([this, path] { m_hooks.addIncomingItem(path); });
    };
    argumentHooks.openLink = [this, gated](const QString &link) {
        if (m_hooks.openLink)
            gated([this, link] { m_hooks.openLink(link); });
    };
    // Must exist before the connection to the single instance below and before afterFirstFrame,
    // since both use it.
    m_arguments = new StartupArgumentHandler(std::move(argumentHooks), m_clock, this);

    if (m_lock) {
        // The overlay registers as the lock's presenter when built, so it has to be in place
        // before afterFirstFrame asks for the lock screen.
        m_overlay = new AppLockOverlay(m_lock, m_window);
        m_lock->setQuitAction([this] { quitApplication(); });
        m_lock->setWarningToast(m_hooks.showWarningToast);
        // The tracker belongs to the window, not to this shell, so its callback captures the lock
        // pointer itself instead of reaching it through the shell.
        new WindowActivityTracker(m_window, [lock = m_lock] { lock->noteMouseHover(); });
    }

    if (instance)
        connect(instance, &SingleInstance::argumentsReceived, m_arguments,
            &StartupArgumentHandler::handleForwardedArguments);
    if (notifications) {
        NotificationTapRouter::Hooks tapHooks;
        tapHooks.currentLocation = m_hooks.currentLocation;
        tapHooks.navigate = m_hooks.navigate;
        tapHooks.openTransfersPanel = m_hooks.openTransfersPanel;
        m_tapRouter = std::make_unique<NotificationTapRouter>(std::move(tapHooks), m_lock);
        connect(notifications, &NotificationService::tapped, this,
            [this](const QString &payload) { m_tapRouter->handleTap(payload); });
    }

    // A window that is already visible may send no further Show event, so the first-frame work is
    // queued directly; otherwise the event filter waits for that event.
    if (m_window->isVisible())
        QTimer::singleShot(0, this, &DesktopShell::afterFirstFrame);
    else
        m_window->installEventFilter(this);
    writeConsoleLine(QStringLiteral("postInitSchemeUrlListener()"));
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show && !m_firstFrameSeen) {
        m_window->removeEventFilter(this);
        // The filter sees Show before the window handles it. The zero timer puts the work off
        // until control is back in the event loop.
        QTimer::singleShot(0, this, &DesktopShell::afterFirstFrame);
    }
    return QObject::eventFilter(watched, event);
}

void DesktopShell::afterFirstFrame()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    if (m_lock) {
        // The lock check precedes the arguments, so that a link or path from the command line
        // meets a lock that is already up and waits for it.
        try {
            m_lock->appLockScreen();
        } catch (const std::exception &e) {
            writeConsoleLine(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }
    // The kept list is passed by reference: the handler empties it when it takes a link or path,
    // and keptArguments() then shows that.
    m_arguments->handleStartupArguments(m_keptArguments);
}

void DesktopShell::attachTrayProgress(TrayProgress *progress)
{
    connect(progress, &TrayProgress::iconStateChanged, this, [this](bool busy) {
        // Progress may be attached before initAppShell has made the tray icon; changes reported
        // until then are dropped.
        if (m_tray)
            m_tray->setTrayIconState(busy);
    });
}

void DesktopShell::quitApplication()
{
    // The nested event loop below can deliver a second quit request while the first is still
    // waiting, and this guard ignores it.
    if (m_quitting)
        return;
    m_quitting = true;
    if (m_hooks.stopDriveMountForQuit) {
        QFuture<void> stopped = m_hooks.stopDriveMountForQuit();
        if (!stopped.isFinished()) {
            // Waits in a local event loop, so the program keeps handling events meanwhile. A mount
            // that stops after 500 ms ends the wait then; one still running at 2000 ms is left
            // behind by the timer and the quit goes on.
            QEventLoop loop;
            QFutureWatcher<void> watcher;
            // Connected before setFuture, so that the finished signal cannot be missed.
            connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
            const auto limit = m_clock.startTimer(std::chrono::milliseconds(kMountStopWaitMs), [&loop] { loop.quit(); });
            watcher.setFuture(stopped);
            if (!stopped.isFinished())
                loop.exec();
        }
    }
    // Must come before close(): otherwise the close handler would swallow the event and hide the
    // window instead.
    if (m_closeHandler)
        m_closeHandler->allowClose();
    if (m_window)
        m_window->close();
    if (m_hooks.exitProcess)
        m_hooks.exitProcess(0);
    else
        QCoreApplication::exit(0);
}

} // namespace halvane
