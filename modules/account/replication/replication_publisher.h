#pragma once

#include "account/replication/replication_event.h"
#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace halvane {

class BrowserController;
class Clock;
class ReplicationBrokerClient;
class ReplicationLease;

// Announces this device's listing changes of the current profile on the account's exchange,
// when the profile replicates and a hosted account is signed in. Callers do not wait; failures
// are logged. UI thread.
class ReplicationPublisher : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // The current profile; ProfileState's when unset.
        std::function<std::optional<StorageProfile>()> currentProfile;
        QString installationId;
        // Gives the events' creation time; the system clock when unset.
        Clock *clock = nullptr;
    };

    ReplicationPublisher(ReplicationBrokerClient &client, ReplicationLease &lease, Services services,
        QObject *parent = nullptr);

    // The browser's own additions and removals (BrowserController::entryAdded, entriesRemoved).
    void connectBrowser(BrowserController &browser);

    // An addition or change. The futures end when the event went out or was not sent; they never
    // fail.
    QFuture<void> publishEntryChangeForReplication(const FileEntry &entry);
    // One removal event per entry.
    QFuture<void> publishRemovals(const FileEntryList &entries);
    // Publishes one event on the exchange; fails with the broker's error.
    QFuture<void> sendExternalNotify(const ReplicationEvent &event, const QString &exchangeName);

    // The event of an entry for the profile, as it would be sent now.
    ReplicationEvent eventFor(const FileEntry &entry, const StorageProfile &profile, bool removal) const;

private:
    QFuture<void> send(QList<ReplicationEvent> events);
    std::optional<StorageProfile> replicatingProfile() const;

    ReplicationBrokerClient &m_client;
    ReplicationLease &m_lease;
    Services m_services;
};

} // namespace halvane
