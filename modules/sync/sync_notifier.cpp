#include "sync/sync_notifier.h"

#include "core/desktop/notification_service.h"

namespace halvane {

DesktopSyncNotifier::DesktopSyncNotifier(NotificationService *service)
    : m_service(service)
{ }

void DesktopSyncNotifier::show(const QString &title, int id)
{
    if (m_service)
        m_service->showProgressNotification(title, NotificationAction::sync, id);
}

void DesktopSyncNotifier::cancel(int id)
{
    if (m_service)
        m_service->cancelLocalNotification(id);
}

} // namespace halvane
