#pragma once

#include <QString>

#include <functional>

namespace halvane {

class AppLock;

// Where a click on a notification leads, by its payload: "transfers" opens the transfers panel,
// "sync" goes to "/sync", "media_backup" to "/backupController". While the application is
// locked the click waits for the unlock. An unknown payload leads nowhere.
class NotificationTapRouter
{
public:
    struct Hooks
    {
        std::function<QString()> currentLocation;
        std::function<void(const QString &route)> navigate;
        std::function<void()> openTransfersPanel;
    };

    explicit NotificationTapRouter(Hooks hooks, AppLock *lock = nullptr);

    void handleTap(const QString &payload);

private:
    void route(const QString &payload);

    Hooks m_hooks;
    AppLock *m_lock;
};

} // namespace halvane
