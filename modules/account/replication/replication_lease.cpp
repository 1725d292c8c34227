/*
 * Answers which exchange to use and until when, from the cheapest source that still holds: the
 * answer in memory, then the lease in the stored profile, then a new lease that is fetched and
 * stored. The steps are chained futures that continue on this object. The remembered answer, the
 * running read and the generation counter are shared between calls without a lock, so calls belong
 * on this object's thread.
 */
#include "account/replication/replication_lease.h"

#include "account/replication/replication_async.h"
#include "account/replication/replication_names.h"
#include "core/util/clock.h"
#include "profiles/iso_date_time.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_store.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

NoHostedAccountError::NoHostedAccountError()
    : std::runtime_error("You need to be logged in to Halvane in order for listing replication to work.")
{ }

ReplicationLease::ReplicationLease(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

ReplicationLease::Services ReplicationLease::profileStoreServices(ProfileController &profiles,
    std::function<QFuture<ReplicationInfo>(const StorageProfile &)> fetchReplicationInfo, Clock *clock)
{
    Services services;
    // The store is read on a thread pool thread, so the caller is not blocked by it.
    services.storedHostedProfile
        = [] { return QtConcurrent::run([] { return ProfileStore().findStoredManagedProfile(); }); };
    services.fetchReplicationInfo = std::move(fetchReplicationInfo);
    // These functions can outlive the controller. The guarded pointer turns null when it is
    // destroyed, and a later store request then finishes at once without storing.
    QPointer<ProfileController> controller(&profiles);
    services.storeHostedProfile = [controller](const StorageProfile &profile) {
        if (!controller)
            return QtFuture::makeReadyFuture();
        MergeOptions options;
        options.requireStoredList = true;
        return continueOn(controller->addProfilesToStore({ profile }, options), controller.data(),
            [controller, profile](QFuture<void> stored) {
                // A failed store throws here, so the current profile is refreshed only after the
                // new lease was stored.
                takeResult(stored);
                controller->setCurrentProfileIfSameId(profile);
            });
    };
    services.clock = clock;
    return services;
}

Clock &ReplicationLease::clock() const
{
    return m_services.clock ? *m_services.clock : systemClock();
}

QFuture<StorageProfile> ReplicationLease::storeReplicationInfo(
    const StorageProfile &hostedProfile, const ReplicationInfo &info)
{
    // The lease is written into a copy; the caller's profile stays as it was, and the updated one
    // is handed out only once stored.
    StorageProfile updated = hostedProfile;
    updated.replicationName = info.replicationName;
    updated.replicationExpiry = IsoDateTime::fromDateTime(info.expireAt);
    return continueOn(m_services.storeHostedProfile(updated), this, [updated](QFuture<void> stored) {
        takeResult(stored);
        return updated;
    });
}

void ReplicationLease::forget()
{
    m_known.reset();
    m_pending.reset();
    // A read already in flight still answers its own callers, but the raised generation keeps it
    // from putting its old result into m_known. Dropping m_pending makes the next call start a new
    // read instead of joining that one.
    ++m_generation;
}

QFuture<ReplicationTarget> ReplicationLease::fetchReplicationTarget()
{
    // The expiry instant itself already counts as past.
    if (m_known && clock().nowMs() < m_known->expiry.toMSecsSinceEpoch())
        return QtFuture::makeReadyFuture(*m_known);
    m_known.reset();
    // A finished read is not reused, since it may hold a failure or a lease that has run out
    // since.
    if (m_pending && !m_pending->isFinished())
        return *m_pending;
    QFuture<ReplicationTarget> target = continueOn(
        m_services.storedHostedProfile(), this, [this](QFuture<std::optional<StorageProfile>> read) {
            const std::optional<StorageProfile> hosted = takeResult(read);
            if (!hosted)
                throw NoHostedAccountError();
            // Milliseconds to microseconds: 1500 becomes 1500000.
            const IsoDateTime now = IsoDateTime::fromMicrosecondsSinceEpoch(clock().nowMs() * 1000, true);
            // The branch dereferences replicationExpiry, so it relies on replicationNeedsRenewal
            // being true for a profile without an expiry.
            if (hosted->replicationName && !hosted->replicationName->isEmpty()
                && !replicationNeedsRenewal(*hosted, now)) {
                return QtFuture::makeReadyFuture(
                    ReplicationTarget { replicationExchangeName(*hosted->replicationName),
                        hosted->replicationExpiry->toDateTime() });
            }
            const StorageProfile profile = *hosted;
            return continueOn(m_services.fetchReplicationInfo(profile), this,
                [this, profile](QFuture<ReplicationInfo> fetched) {
                    const ReplicationInfo info = takeResult(fetched);
                    // Checked before storing, so that an unusable reply does not replace the lease
                    // in the profile.
                    if (info.replicationName.isEmpty() || !info.expireAt.isValid())
                        throw std::runtime_error("The replication info has no name or no expiry");
                    return continueOn(
                        storeReplicationInfo(profile, info), this, [](QFuture<StorageProfile> stored) {
                            const StorageProfile updated = takeResult(stored);
                            return ReplicationTarget { replicationExchangeName(*updated.replicationName),
                                updated.replicationExpiry->toDateTime() };
                        });
                })
                .unwrap();
        }).unwrap();
    m_pending = target;
    // Kept only when this is still the latest read (no forget() meanwhile).
    return continueOn(target, this, [this, generation = m_generation](QFuture<ReplicationTarget> done) {
        // A failure throws here before m_known is set, so it is not remembered and the next call
        // tries again.
        const ReplicationTarget known = takeResult(done);
        if (generation == m_generation)
            m_known = known;
        return known;
    });
}

} // namespace halvane
