#pragma once

#include "core/util/clock.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QMainWindow;

namespace halvane {

class AppLock;
class AppLockOverlay;
class NotificationService;
class NotificationTapRouter;
class SingleInstance;
class StartupArgumentHandler;
class TrayIcon;
class TrayProgress;
class WindowCloseHandler;

// The main window's ties to the desktop: tray, closing into the tray, quit, the command line of
// this start and of later starts, the lock screen over the window, and notification clicks.
// Links, incoming items and notification clicks wait for the unlock while the app is locked.
class DesktopShell : public QObject
{
    Q_OBJECT

public:
    // What other features provide; every hook is optional.
    struct Hooks
    {
        std::function<void(const QString &link)> openLink; // sign-in and sync links
        std::function<void(const QString &path)> addIncomingItem;
        std::function<void()> startDriveMount;
        std::function<void()> stopDriveMount;
        std::function<void()> clearMountCache;
        // The quit waits for it at most 2 s.
        std::function<QFuture<void>()> stopDriveMountForQuit;
        std::function<void(const QString &)> showErrorToast;
        std::function<void(const QString &)> showWarningToast;
        std::function<QString()> currentLocation;
        std::function<void(const QString &route)> navigate;
        std::function<void()> openTransfersPanel;
        // The tray's quit asks through it first (running uploads); it calls proceed to quit.
        std::function<void(std::function<void()> proceed)> confirmQuit;
        // Ends the process; QCoreApplication::exit by default.
        std::function<void(int)> exitProcess;
        // Whether the desktop has a tray to hide into; QSystemTrayIcon's answer by default.
        std::function<bool()> trayAvailable;
    };

    DesktopShell(QMainWindow *window, AppLock *lock, Hooks hooks, QString appVersion,
        Clock &clock = systemClock(), QObject *parent = nullptr);
    ~DesktopShell() override;

    // Tray, close handling and lock screen now; the lock check and this start's arguments once
    // the window has shown. Forwarded starts and notification clicks from then on.
    void initAppShell(const QStringList &arguments, SingleInstance *instance = nullptr,
        NotificationService *notifications = nullptr);
    void attachTrayProgress(TrayProgress *progress);

    // Stops the mount (at most 2 s), closes the window and ends the process with code 0.
    void quitApplication();

    TrayIcon *tray() const { return m_tray; }
    AppLockOverlay *lockOverlay() const { return m_overlay; }
    StartupArgumentHandler *arguments() const { return m_arguments; }
    // The kept arguments of this start; emptied once a path or link was taken.
    QStringList keptArguments() const { return m_keptArguments; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterFirstFrame();
    bool trayAvailable() const;

    QPointer<QMainWindow> m_window;
    AppLock *m_lock;
    Hooks m_hooks;
    QString m_appVersion;
    Clock &m_clock;
    TrayIcon *m_tray = nullptr;
    WindowCloseHandler *m_closeHandler = nullptr;
    AppLockOverlay *m_overlay = nullptr;
    StartupArgumentHandler *m_arguments = nullptr;
    std::unique_ptr<NotificationTapRouter> m_tapRouter;
    QStringList m_keptArguments;
    bool m_firstFrameSeen = false;
    bool m_quitting = false;
};

} // namespace halvane
