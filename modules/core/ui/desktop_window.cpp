/*
 * Hides and shows the main window, and adds two event filters that belong to it. One turns closing
 * into hiding until closing is allowed; the other reports mouse movement inside the window and
 * lets the events continue.
 */
#include "core/ui/desktop_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace halvane {

void hideMainWindow(QWidget *window, bool trayAvailable)
{
    if (!window)
        return;
    // Without a tray a hidden window would offer no icon to bring it back, so it is minimized
    // instead.
    if (trayAvailable)
        window->hide();
    else
        window->showMinimized();
}

void showMainWindow(QWidget *window)
{
    if (!window)
        return;
    // show() alone would leave a minimized window minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

WindowCloseHandler::WindowCloseHandler(QWidget *window, std::function<bool()> trayAvailable)
    : QObject(window)
    , m_window(window)
    , m_trayAvailable(std::move(trayAvailable))
{
    window->installEventFilter(this);
}

bool WindowCloseHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_closeAllowed) {
        // Ignoring the event makes close() report failure, and returning true keeps the window
        // from handling it. If no tray callback was given, a tray is assumed.
        event->ignore();
        hideMainWindow(m_window, m_trayAvailable ? m_trayAvailable() : true);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

WindowActivityTracker::WindowActivityTracker(QWidget *window, std::function<void()> onMouseMoved)
    : QObject(window)
    , m_window(window)
    , m_onMouseMoved(std::move(onMouseMoved))
{
    // Movement over child widgets reaches them, not the window: watch the application's stream.
    qApp->installEventFilter(this);
}

bool WindowActivityTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Both types are watched because Qt sends MouseMove without a pressed button only to widgets
    // with mouse tracking. One movement can reach several widgets in turn, so the callback may run
    // more than once for it.
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) && m_window) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == m_window || m_window->isAncestorOf(widget)) && m_onMouseMoved)
            m_onMouseMoved();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
