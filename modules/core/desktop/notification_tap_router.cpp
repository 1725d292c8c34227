/*
 * Turns the payload of a clicked notification into one call on the hooks it was given. handleTap
 * settles when this happens, at once or through the lock, and route settles where it leads by
 * reading the payload as the name of a NotificationAction.
 */
#include "core/desktop/notification_tap_router.h"

#include "core/applock/app_lock.h"
#include "core/logging/logger.h"
#include "core/settings/shared_enums.h"

namespace halvane {

NotificationTapRouter::NotificationTapRouter(Hooks hooks, AppLock *lock)
    : m_hooks(std::move(hooks))
    , m_lock(lock)
{ }

void NotificationTapRouter::handleTap(const QString &payload)
{
    // The payload is captured by value because the lock may run this after handleTap has returned;
    // the router must still exist then.
    if (m_lock)
        m_lock->runWhenUnlocked([this, payload] { route(payload); });
    else
        route(payload);
}

void NotificationTapRouter::route(const QString &payload)
{
    NotificationAction action;
    try {
        action = enumFromName<NotificationAction>(payload);
    } catch (const std::exception &e) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Notification tap not handled: ") + QString::fromUtf8(e.what()));
        return;
    }
    QString target;
    switch (action) {
    case NotificationAction::transfers:
        if (m_hooks.openTransfersPanel)
            m_hooks.openTransfersPanel();
        return;
    case NotificationAction::sync:
        target = QStringLiteral("/sync");
        break;
    case NotificationAction::media_backup:
        target = QStringLiteral("/backupController");
        break;
    }
    // A page already showing is not opened again; without a currentLocation hook this check is
    // skipped.
    if (m_hooks.currentLocation && m_hooks.currentLocation() == target)
        return;
    if (m_hooks.navigate)
        m_hooks.navigate(target);
}

} // namespace halvane
