#pragma once

#include <QString>

namespace halvane {

class NotificationService;

// The sync run's desktop notifications (channel "sync": a tap opens the sync page).
class SyncNotifier
{
public:
    virtual ~SyncNotifier() = default;
    // Shows, or replaces the notification of the same id.
    virtual void show(const QString &title, int id) = 0;
    virtual void cancel(int id) = 0;
};

// Over the desktop's notification service; a null service shows nothing.
class DesktopSyncNotifier : public SyncNotifier
{
public:
    explicit DesktopSyncNotifier(NotificationService *service);
    void show(const QString &title, int id) override;
    void cancel(int id) override;

private:
    NotificationService *m_service;
};

} // namespace halvane
