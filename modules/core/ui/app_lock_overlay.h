#pragma once

#include "core/applock/app_lock.h"
#include "core/ui/lock_screen.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace halvane {

// Puts the lock screen over the whole window: it slides in from below, and while it is up,
// input meant for the window underneath (keys, shortcuts, clicks) is dropped.
class AppLockOverlay : public QObject, public LockScreenPresenter
{
    Q_OBJECT

public:
    // Registers itself as the lock's presenter.
    AppLockOverlay(AppLock *lock, QWidget *window);
    ~AppLockOverlay() override;

    // Off for screenshots and tests: the screen appears and goes at once.
    void setAnimated(bool animated) { m_animated = animated; }

    void presentLockScreen() override;
    void dismissLockScreen() override;

    LockScreen *screen() const { return m_screen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOutsideLockScreen(QObject *receiver) const;

    AppLock *m_lock;
    QPointer<QWidget> m_window;
    QPointer<LockScreen> m_screen;
    bool m_animated = true;
    bool m_forwarding = false;
};

} // namespace halvane
