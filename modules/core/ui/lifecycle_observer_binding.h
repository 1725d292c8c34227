#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace halvane {

class LifecycleObserver;

// Feeds the observer from the desktop: the application's activation state, the main window being
// hidden (to the tray), minimised or shown again, and the end of the event loop (detached).
class LifecycleObserverBinding : public QObject
{
    Q_OBJECT

public:
    LifecycleObserverBinding(LifecycleObserver *observer, QWidget *window, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<LifecycleObserver> m_observer;
    QPointer<QWidget> m_window;
};

} // namespace halvane
