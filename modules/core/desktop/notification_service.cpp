/*
 * Maps the caller's notification ids to the ids the D-Bus service assigns, and keeps the two in
 * step while answers are still on their way. initialize() has to succeed before anything is shown.
 * Each show records an entry in m_shown and sends Notify; the answer fills in the server id, which
 * replacing, cancelling and matching incoming signals depend on. A generation number per show lets
 * a late answer be told from the current one.
 */
#include "core/desktop/notification_service.h"

#include "core/logging/logger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>
#include <QVariantMap>

namespace halvane {

namespace {

constexpr int kCallTimeoutMs = 5000;

QDBusMessage methodCall(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
        QString::fromLatin1(kNotificationsPath), QString::fromLatin1(kNotificationsInterface),
        QString::fromLatin1(method));
}

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

} // namespace

NotificationService::NotificationService(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
    const QString service = QString::fromLatin1(kNotificationsService);
    const QString path = QString::fromLatin1(kNotificationsPath);
    const QString iface = QString::fromLatin1(kNotificationsInterface);
    // The string-based SLOT form is resolved at run time, so these signatures have to match the
    // slots' declarations.
    m_connection.connect(
        service, path, iface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(service, path, iface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

NotificationService::~NotificationService() = default;

QFuture<bool> NotificationService::initialize()
{
    // Shared because the lambda below must be copyable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    if (!m_connection.isConnected()) {
        m_available = false;
        promise->addResult(false);
        promise->finish();
        return promise->future();
    }
    auto *watcher = new QDBusPendingCallWatcher(
        m_connection.asyncCall(methodCall("GetServerInformation"), kCallTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, promise](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            // The content of the answer is not used; any reply without an error marks the service
            // as available.
            m_available = !call->isError();
            if (call->isError())
                instanceLogger().info(
                    QStringLiteral("Desktop notifications unavailable: ") + call->error().message());
            promise->addResult(m_available);
            promise->finish();
        });
    return promise->future();
}

void NotificationService::showProgressNotification(
    const QString &title, NotificationAction action, int id, const std::optional<QString> &body)
{
    if (!m_available)
        return;
    // Creates the entry on the first show of an id. Its server id is then 0, which asks Notify for
    // a new notification instead of a replacement.
    Shown &shown = m_shown[id];
    const uint replaces = shown.serverId;
    shown.payload = enumToName(action);
    // A new show withdraws a cancel that was still waiting for the previous answer.
    shown.cancelRequested = false;
    shown.generation = ++m_generation;

    QDBusMessage call = methodCall("Notify");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("halvane"));
    // D-Bus checks argument types, so order and types follow the Notify signature, including the
    // explicit 32-bit integer. The "default" action is the one a click on the notification itself
    // invokes, and -1 leaves the display time to the service.
    call << QStringLiteral("Halvane") << replaces << QStringLiteral("halvane") << title
         << body.value_or(QString()) << QStringList { QStringLiteral("default"), QStringLiteral("Open") }
         << hints << qint32(-1);

    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, kCallTimeoutMs), this);
    // Copied because the reference into the hash may no longer be valid when the answer arrives.
    // If id 7 is shown twice before any answer, the shows get generations 1 and 2, both with
    // replaces 0; the first answer no longer matches and its notification is closed, the second is
    // kept.
    const quint64 generation = shown.generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, id, generation](QDBusPendingCallWatcher *done) {
            done->deleteLater();
            QDBusPendingReply<uint> reply = *done;
            // Looked up afresh, since the entry may have been removed or reused since the call
            // went out.
            auto it = m_shown.find(id);
            if (reply.isError()) {
                instanceLogger().warning(
                    QStringLiteral("Notification not shown: ") + reply.error().message());
                // A failed older show must not remove the entry of a newer one.
                if (it != m_shown.end() && it->generation == generation)
                    m_shown.erase(it);
                return;
            }
            const uint serverId = reply.value();
            // A newer show of this id went out before this answer, without replacing this one.
            if (it != m_shown.end() && it->generation != generation) {
                closeOnServer(serverId);
                return;
            }
            // Cancelled while the service was answering.
            if (it == m_shown.end() || it->cancelRequested) {
                // The entry is already gone when a cancel found a known server id while a
                // replacement was pending; otherwise it was only marked, and is erased here.
                closeOnServer(serverId);
                if (it != m_shown.end())
                    m_shown.erase(it);
                return;
            }
            it->serverId = serverId;
        });
}

void NotificationService::cancelLocalNotification(int id)
{
    auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // Without a server id there is nothing to close yet, so the entry stays, marked, for the
    // answer's handler to find.
    if (it->serverId == 0) {
        it->cancelRequested = true;
        return;
    }
    closeOnServer(it->serverId);
    m_shown.erase(it);
}

bool NotificationService::isShownOnServer(int id) const
{
    const auto it = m_shown.constFind(id);
    return it != m_shown.constEnd() && it->serverId != 0;
}

void NotificationService::closeOnServer(uint serverId)
{
    QDBusMessage call = methodCall("CloseNotification");
    call << serverId;
    // Sent without waiting for a reply, so a failed close goes unnoticed.
    m_connection.call(call, QDBus::NoBlock);
}

std::optional<int> NotificationService::idForServerId(uint serverId) const
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        // Entries still waiting for an answer all hold 0, so 0 must never count as a match.
        if (it->serverId == serverId && serverId != 0)
            return it.key();
    }
    return std::nullopt;
}

void NotificationService::onActionInvoked(uint serverId, const QString &actionKey)
{
    Q_UNUSED(actionKey);
    // Signals for ids that are not in m_shown are ignored.
    const auto id = idForServerId(serverId);
    if (!id)
        return;
    const QString payload = m_shown.value(*id).payload;
    Q_EMIT tapped(payload);
}

void NotificationService::onNotificationClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason);
    // Forgetting the entry makes the next show of this id start a new notification. After our own
    // cancel it is usually gone already and nothing happens.
    if (const auto id = idForServerId(serverId))
        m_shown.remove(*id);
}

} // namespace halvane
