#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace halvane {

// Hides the window without moving or resizing it. Where the desktop has no tray to bring it back
// from, the window is minimised instead, so that it is never out of the user's reach.
void hideMainWindow(QWidget *window, bool trayAvailable);
// Shows the window (also when hidden or minimised) and brings it to the front.
void showMainWindow(QWidget *window);

// Closing the main window (its button or the system's close command) hides it into the tray;
// the process stays. Only after allowClose(), as the tray's quit does, does a close go through.
class WindowCloseHandler : public QObject
{
    Q_OBJECT

public:
    // Installs itself on the window; trayAvailable is asked at every close.
    WindowCloseHandler(QWidget *window, std::function<bool()> trayAvailable);

    void allowClose() { m_closeAllowed = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_trayAvailable;
    bool m_closeAllowed = false;
};

// Mouse movement over the window, the app lock's sign of an active user.
class WindowActivityTracker : public QObject
{
    Q_OBJECT

public:
    WindowActivityTracker(QWidget *window, std::function<void()> onMouseMoved);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onMouseMoved;
};

} // namespace halvane
