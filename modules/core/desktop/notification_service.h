#pragma once

#include "core/settings/shared_enums.h"

#include <QDBusConnection>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

// Desktop notifications through the session bus's org.freedesktop.Notifications service. Each
// notification carries the name of a NotificationAction as its payload; a click on it comes
// back as tapped(payload). Lives on the UI thread; no call blocks.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    explicit NotificationService(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~NotificationService() override;

    // Asks the service for its identity; true when it answers. Until then, and after a false
    // answer, shows are skipped.
    QFuture<bool> initialize();
    bool available() const { return m_available; }

    // Shows, or replaces the one with the same id.
    void showProgressNotification(const QString &title, NotificationAction action, int id,
        const std::optional<QString> &body = std::nullopt);
    void cancelLocalNotification(int id);
    // True once the service has answered for the notification of that id (a later show replaces it).
    bool isShownOnServer(int id) const;

Q_SIGNALS:
    void tapped(const QString &payload);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Shown
    {
        uint serverId = 0; // 0 while the service has not answered yet
        QString payload;
        bool cancelRequested = false;
        quint64 generation = 0;
    };

    void closeOnServer(uint serverId);
    std::optional<int> idForServerId(uint serverId) const;

    QDBusConnection m_connection;
    bool m_available = false;
    quint64 m_generation = 0;
    QHash<int, Shown> m_shown;
};

inline constexpr char kNotificationsService[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
inline constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";

} // namespace halvane
