#pragma once

#include "account/replication/replication_broker_client.h"
#include "account/replication/replication_connection_settings.h"
#include "account/replication/replication_lease.h"
#include "account/replication/replication_publisher.h"
#include "account/replication/replication_receiver.h"

#include <QObject>

#include <functional>

namespace halvane {

class BrowserController;
class Clock;
class ProfileController;

// Listing replication as the app makes it once: one broker client, the lease over the stored
// hosted profile, the receiver applying to the browser and the publisher fed by the browser's own
// changes. The app switches it with setReplication and restart/stop (see the members).
class ListingReplication : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        ProfileController *profiles = nullptr;
        BrowserController *browser = nullptr;
        // The hosted API's replication info (GET /api/get-replication-info).
        std::function<QFuture<ReplicationInfo>(const StorageProfile &hostedProfile)> fetchReplicationInfo;
        // getOrCreateInstallationId of the secure settings.
        QString installationId;
        ReplicationConnectionSettings settings = replicationConnectionSettings();
        Clock *clock = nullptr;
    };

    explicit ListingReplication(Dependencies dependencies, QObject *parent = nullptr);

    ReplicationBrokerClient &client() { return m_client; }
    ReplicationLease &lease() { return m_lease; }
    ReplicationReceiver &receiver() { return m_receiver; }
    ReplicationPublisher &publisher() { return m_publisher; }

    // The profile option "crossDeviceSyncEnabled" switched (the settings context's setReplication).
    QFuture<void> setReplication(bool enabled);
    // Start-up, resume, a profile selected (switch, new connection, hosted sign-in).
    QFuture<void> restart() { return m_receiver.setupNotifyReceiver(); }
    // Sign-out and profile removal.
    QFuture<void> stop() { return m_receiver.cancelNotifyReceiver(); }

private:
    ReplicationBrokerClient m_client;
    ReplicationLease m_lease;
    ReplicationReceiver m_receiver;
    ReplicationPublisher m_publisher;
};

} // namespace halvane
