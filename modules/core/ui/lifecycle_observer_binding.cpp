#include "core/ui/lifecycle_observer_binding.h"

#include "core/startup/lifecycle_observer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace halvane {

LifecycleObserverBinding::LifecycleObserverBinding(
    LifecycleObserver *observer, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_observer(observer)
    , m_window(window)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden window stays hidden whatever the focus does.
        if (m_observer && (!m_window || m_window->isVisible()))
            m_observer->onApplicationStateChanged(state);
    });
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_observer)
            m_observer->onAppLifecycleChange(AppLifecycleState::detached);
    });
    if (m_window)
        m_window->installEventFilter(this);
}

bool LifecycleObserverBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_observer) {
        switch (event->type()) {
        case QEvent::Hide:
            m_observer->onWindowVisibilityChanged(false, QGuiApplication::applicationState());
            break;
        case QEvent::Show:
            m_observer->onWindowVisibilityChanged(
                !m_window->isMinimized(), QGuiApplication::applicationState());
            break;
        case QEvent::WindowStateChange:
            m_observer->onWindowVisibilityChanged(
                m_window->isVisible() && !m_window->isMinimized(), QGuiApplication::applicationState());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
