#include "account/replication/replication_lease.h"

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
    services.storedHostedProfile = [] { return QtConcurrent::run([] { return ProfileStore().findStoredManagedProfile(); }); };
    services.fetchReplicationInfo = std::move(fetchReplicationInfo);
    QPointer<ProfileController> controller(&profiles);
    services.storeHostedProfile = [controller](const StorageProfile &profile) {
        if (!controller)
            return QtFuture::makeReadyFuture();
        MergeOptions options;
        options.requireStoredList = true;
        return controller->addProfilesToStore({ profile }, options).then(controller.data(), [controller, profile] {
            if (controller)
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
    StorageProfile updated = hostedProfile;
    updated.replicationName = info.replicationName;
    updated.replicationExpiry = IsoDateTime::fromDateTime(info.expireAt);
    return m_services.storeHostedProfile(updated).then([updated] { return updated; });
}

QFuture<ReplicationTarget> ReplicationLease::fetchReplicationTarget()
{
    if (m_pending && !m_pending->isFinished())
        return *m_pending;
    QPointer<ReplicationLease> self(this);
    QFuture<ReplicationTarget> target
        = m_services.storedHostedProfile()
              .then(this,
                  [self](const std::optional<StorageProfile> &hosted) -> QFuture<ReplicationTarget> {
                      if (!hosted || !self)
                          throw NoHostedAccountError();
                      const IsoDateTime now = IsoDateTime::fromMicrosecondsSinceEpoch(self->clock().nowMs() * 1000, true);
                      if (hosted->replicationName && !hosted->replicationName->isEmpty()
                          && !replicationNeedsRenewal(*hosted, now)) {
                          return QtFuture::makeReadyFuture(ReplicationTarget {
                              replicationExchangeName(*hosted->replicationName), hosted->replicationExpiry->toDateTime() });
                      }
                      const StorageProfile profile = *hosted;
                      return self->m_services.fetchReplicationInfo(profile)
                          .then(self.data(),
                              [self, profile](const ReplicationInfo &info) {
                                  if (!self)
                                      throw NoHostedAccountError();
                                  return self->storeReplicationInfo(profile, info);
                              })
                          .unwrap()
                          .then([](const StorageProfile &stored) {
                              return ReplicationTarget { replicationExchangeName(*stored.replicationName),
                                  stored.replicationExpiry->toDateTime() };
                          });
                  })
              .unwrap();
    m_pending = target;
    return target;
}

} // namespace halvane
