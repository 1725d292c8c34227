#pragma once

#include "account/replication/replication_event.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class BrowserController;
class Clock;
class ClockTimer;
class ReplicationBrokerClient;
class ReplicationLease;

// Whether a received key may name an object of the profile's bucket or remote: a relative key
// of at most 1024 bytes without control characters and without "." or ".." segments.
bool isPlausibleReplicatedKey(const QString &key);

// The account's exchange name replaced, for log lines at INFO and above.
QString hideExchangeName(const QString &text, const QString &exchangeName);

// Receives the listing changes of the account's other devices on this installation's queue and
// applies them to the browser's folder cache, "entries" table and open page. Re-arms itself when
// the exchange lease expires, and reconnects with back-off when the connection drops. UI thread.
class ReplicationReceiver : public QObject
{
    Q_OBJECT

public:
    enum class State { stopped, starting, listening, reconnecting };
    Q_ENUM(State)

    struct Services
    {
        // The current profile; ProfileState's when unset.
        std::function<std::optional<StorageProfile>()> currentProfile;
        // This installation's id (getOrCreateInstallationId).
        QString installationId;
        // Expiry and reconnect timers; the system clock when unset.
        Clock *clock = nullptr;
    };

    static constexpr std::chrono::milliseconds kFirstReconnectDelay { 1500 };
    static constexpr std::chrono::milliseconds kMaxReconnectDelay { 60000 };
    // A lease that is (nearly) over when it arrives is not renewed in a tight loop.
    static constexpr std::chrono::milliseconds kMinimumLeaseDelay { 30000 };

    ReplicationReceiver(ReplicationBrokerClient &client, ReplicationLease &lease, BrowserController &browser,
        Services services, QObject *parent = nullptr);
    ~ReplicationReceiver() override;

    // Starts or restarts receiving for the current profile (when it replicates and a hosted
    // account is signed in). Never fails: failures are logged. Calls run one after the other.
    QFuture<void> setupNotifyReceiver();
    // Stops receiving: timers off, consumer cancelled, this lease's queue deleted (and the
    // exchange when no device uses it), connection closed. Never fails.
    QFuture<void> cancelNotifyReceiver();
    // The lease expired: cancel, then set up with a fresh lease.
    QFuture<void> renewNotifyReceiver();

    State state() const { return m_state; }
    QString exchangeName() const { return m_exchange; }
    QString queueName() const { return m_queue; }

Q_SIGNALS:
    void stateChanged(halvane::ReplicationReceiver::State state);
    // Each received message once handled; applied is false for one ignored or dropped.
    void messageHandled(bool applied);

private:
    QFuture<void> serial(std::function<QFuture<void>()> step);
    QFuture<void> setUp();
    QFuture<void> tearDown();
    void setState(State state);
    void scheduleReconnect();
    void connectionLost(const QString &reason);
    void receiveReplicationMessage(const QString &exchange, const QByteArray &body);
    std::optional<StorageProfile> currentProfile() const;
    Clock &clock() const;

    ReplicationBrokerClient &m_client;
    ReplicationLease &m_lease;
    BrowserController &m_browser;
    Services m_services;
    State m_state = State::stopped;
    QString m_exchange;
    QString m_queue;
    std::unique_ptr<ClockTimer> m_expiryTimer;
    std::unique_ptr<ClockTimer> m_reconnectTimer;
    int m_reconnectAttempts = 0;
    QFuture<void> m_tail;
    // One thread: events are decoded and applied in the order they came.
    QThreadPool m_decoder;
};

} // namespace halvane
