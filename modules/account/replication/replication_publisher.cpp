/*
 * Announces local listing changes to the account's other devices. Browser signals and direct calls
 * are turned into events for the current profile, then sent as one batch: the lease gives the
 * exchange and the broker client publishes the JSON texts. Without a current profile that has
 * cross-device sync on, no event is built. Batch sending logs a failed lease or a failed last
 * publish instead of passing it on, so a listing change does not depend on the broker.
 */
#include "account/replication/replication_publisher.h"

#include "account/replication/replication_async.h"
#include "account/replication/replication_broker_client.h"
#include "account/replication/replication_lease.h"
#include "account/replication/replication_receiver.h"
#include "browser/browser_controller.h"
#include "core/logging/logger.h"
#include "core/util/clock.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

} // namespace

// The client and the lease are used by reference and not owned; both must outlive this object.
ReplicationPublisher::ReplicationPublisher(
    ReplicationBrokerClient &client, ReplicationLease &lease, Services services, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_lease(lease)
    , m_services(std::move(services))
{ }

void ReplicationPublisher::connectBrowser(BrowserController &browser)
{
    // With this object as context the connection ends when the publisher is destroyed. The
    // returned future can be dropped, because send does its own logging.
    connect(&browser, &BrowserController::entryAdded, this, [this](const FileEntryPtr &entry) {
        if (entry)
            publishEntryChangeForReplication(*entry);
    });
    connect(&browser, &BrowserController::entriesRemoved, this,
        [this](const FileEntryList &entries) { publishRemovals(entries); });
}

std::optional<StorageProfile> ReplicationPublisher::replicatingProfile() const
{
    // A currentProfile service, when set, takes the place of the global profile state.
    const std::optional<StorageProfile> profile
        = m_services.currentProfile ? m_services.currentProfile() : ProfileState::instance().current();
    if (!profile || !crossDeviceSyncEnabledOrDefault(*profile))
        return std::nullopt;
    return profile;
}

ReplicationEvent ReplicationPublisher::eventFor(
    const FileEntry &entry, const StorageProfile &profile, bool removal) const
{
    ReplicationEvent event;
    event.id = entry.id;
    event.credentialsId = profileIdWithoutEncryptionKey(profile);
    event.installationId = m_services.installationId;
    // A removed folder says so, so that the receivers run the sync tasks of the folder itself.
    event.type = std::optional<QString>(entry.type);
    // A removal carries only the identifiers, the type and its creation time. Size, times and etag
    // stay unset, and toJson then leaves them out.
    if (removal) {
        event.isRemove = true;
    } else {
        event.file_size = entry.file_size;
        event.created_at = entry.created_at;
        event.updated_at = entry.updated_at;
        event.etag = std::optional<QString>(entry.etag);
    }
    const Clock &clock = m_services.clock ? *m_services.clock : systemClock();
    event.creationTime = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC);
    return event;
}

QFuture<void> ReplicationPublisher::publishEntryChangeForReplication(const FileEntry &entry)
{
    const std::optional<StorageProfile> profile = replicatingProfile();
    if (!profile)
        return QtFuture::makeReadyFuture();
    return send({ eventFor(entry, *profile, false) });
}

QFuture<void> ReplicationPublisher::publishRemovals(const FileEntryList &entries)
{
    const std::optional<StorageProfile> profile = replicatingProfile();
    // An empty list ends here, before the lease is asked for, which could cost a store read and an
    // API request.
    if (!profile || entries.isEmpty())
        return QtFuture::makeReadyFuture();
    QList<ReplicationEvent> events;
    for (const FileEntryPtr &entry : entries) {
        if (entry)
            events.append(eventFor(*entry, *profile, true));
    }
    return send(events);
}

// Expects the full exchange name, prefix included, as the lease returns it. Unlike the batch path
// it hands the broker's future to the caller, failures included.
QFuture<void> ReplicationPublisher::sendExternalNotify(
    const ReplicationEvent &event, const QString &exchangeName)
{
    return m_client.publish(exchangeName, event.toJsonText());
}

QFuture<void> ReplicationPublisher::send(QList<ReplicationEvent> events)
{
    // The lease is asked once per batch, so all events of one removal go to the same exchange. The
    // events are captured by value because the continuation can run after this method has
    // returned.
    return continueOn(m_lease.fetchReplicationTarget(), this,
        [this, events](QFuture<ReplicationTarget> fetched) {
            ReplicationTarget target;
            // NoHostedAccountError has to be caught first: it is a std::exception too, and the
            // general handler would log a warning for each change made while signed out.
            try {
                target = takeResult(fetched);
            } catch (const NoHostedAccountError &) {
                // Signed out: listings still change locally, nothing goes out.
                return QtFuture::makeReadyFuture();
            } catch (const std::exception &error) {
                log().warning(QStringLiteral("Send cross-device notification failed: ")
                    + QString::fromUtf8(error.what()));
                return QtFuture::makeReadyFuture();
            }
            // Starts out finished, so that a batch without events still gives the continuation
            // below something to wait on.
            QFuture<void> last = QtFuture::makeReadyFuture();
            for (const ReplicationEvent &event : std::as_const(events))
                last = sendExternalNotify(event, target.exchangeName);
            // The broker client runs them in order: the last one ends when all have.
            const QString exchange = target.exchangeName;
            // The name is copied into the continuation, since target is gone by the time the
            // publish ends, and hideExchangeName needs it to treat the error text before it is
            // logged.
            return continueOn(last, this, [exchange](QFuture<void> done) {
                try {
                    takeResult(done);
                } catch (const std::exception &error) {
                    log().warning(QStringLiteral("Send cross-device notification failed: ")
                        + hideExchangeName(QString::fromUtf8(error.what()), exchange));
                }
            });
        })
        .unwrap();
}

} // namespace halvane
