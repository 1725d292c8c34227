/*
 * Covers the window with the lock screen when the lock asks for it and keeps input away from the
 * widgets beneath. The overlay acts as an event filter in two places: on the window for its whole
 * life, to follow resizes, and on the application only between present and dismiss, to stop input.
 * m_screen ties the two together: while it is null, nothing is resized or blocked.
 */
#include "core/ui/app_lock_overlay.h"

#include "core/ui/lock_screen.h"

#include <QApplication>
#include <QEvent>
#include <QPropertyAnimation>
#include <QWidget>

namespace halvane {

namespace {

constexpr int kSlideMs = 300;
// The screen starts (and ends) this many of its own heights below its place.
constexpr double kSlideOffset = 2.4;

// Event types not listed, such as painting, resizing and mouse movement, still reach the covered
// widgets.
bool isBlockedInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter:
        return true;
    default:
        return false;
    }
}

} // namespace

// The lock is used again in the destructor, so it must outlive this object.
AppLockOverlay::AppLockOverlay(AppLock *lock, QWidget *window)
    : QObject(window)
    , m_lock(lock)
    , m_window(window)
{
    m_lock->setPresenter(this);
    m_window->installEventFilter(this);
}

AppLockOverlay::~AppLockOverlay()
{
    m_lock->setPresenter(nullptr);
    qApp->removeEventFilter(this);
}

void AppLockOverlay::presentLockScreen()
{
    if (!m_window)
        throw std::runtime_error("The window of the lock screen is gone");
    // A repeated call reuses the screen that is already up, and Qt does not register the same
    // filter twice.
    if (!m_screen) {
        m_screen = new LockScreen(m_lock, m_window);
        m_screen->setGeometry(m_window->rect());
    }
    qApp->installEventFilter(this);
    m_screen->show();
    m_screen->raise();
    m_screen->setFocus(Qt::OtherFocusReason);
    if (m_animated) {
        auto *slide = new QPropertyAnimation(m_screen, "pos", m_screen);
        slide->setDuration(kSlideMs);
        // For a window 600 high the slide starts at y = 1440, well below the visible area, and
        // ends at 0.
        slide->setStartValue(QPoint(0, int(m_window->height() * kSlideOffset)));
        slide->setEndValue(QPoint(0, 0));
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_screen->move(0, 0);
    }
}

void AppLockOverlay::dismissLockScreen()
{
    qApp->removeEventFilter(this);
    if (!m_screen)
        return;
    QPointer<LockScreen> screen = m_screen;
    // Clearing the member first ends the blocking at once, while the local pointer carries the old
    // screen through its slide. A new present during that slide builds a fresh screen.
    m_screen = nullptr;
    // With the window hidden there is no slide to see, so the screen is deleted directly.
    if (!m_animated || !screen->isVisible()) {
        delete screen;
        return;
    }
    auto *slide = new QPropertyAnimation(screen, "pos", screen);
    slide->setDuration(kSlideMs);
    slide->setStartValue(screen->pos());
    slide->setEndValue(QPoint(0, int(screen->height() * kSlideOffset)));
    slide->setEasingCurve(QEasingCurve::InCubic);
    // Input goes to the window again at once; the leaving screen takes none.
    screen->setAttribute(Qt::WA_TransparentForMouseEvents);
    screen->clearFocus();
    connect(slide, &QAbstractAnimation::finished, screen, &QObject::deleteLater);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// True only for widgets of this window that are neither the lock screen nor inside it. Receivers
// that are not widgets yield false and are let through.
bool AppLockOverlay::isOutsideLockScreen(QObject *receiver) const
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget || !m_window || !m_screen)
        return false;
    if (widget != m_window && !m_window->isAncestorOf(widget))
        return false;
    return widget != m_screen && !m_screen->isAncestorOf(widget);
}

bool AppLockOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_screen)
        m_screen->setGeometry(m_window->rect());
    if (m_screen && isBlockedInput(event->type()) && isOutsideLockScreen(watched)) {
        // Keys typed while focus sits on the window still reach the screen; a key the screen
        // passes on to its parents comes back here and stops.
        if (event->type() == QEvent::KeyPress && !m_forwarding) {
            // A key the screen ignores travels up to its parent window and enters this filter
            // again. The flag makes that second pass swallow the key; without it the key would be
            // sent to the screen over and over.
            m_forwarding = true;
            QApplication::sendEvent(m_screen, event);
            m_forwarding = false;
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
