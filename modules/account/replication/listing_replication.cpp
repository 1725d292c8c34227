/*
 * Wires the replication parts together around one shared broker client and one lease. Browser
 * changes go out through the publisher, while the receiver brings in those of other devices.
 * Profiles and browser must be set, as construction dereferences both.
 */
#include "account/replication/listing_replication.h"

#include "browser/browser_controller.h"
#include "profiles/profile_controller.h"

namespace halvane {

namespace {

std::function<std::optional<StorageProfile>()> currentOf(ProfileController *profiles)
{
    // Asks the controller anew at each call, so a profile switch is seen without rebuilding the
    // receiver or publisher.
    return [profiles] { return profiles->state().current(); };
}

} // namespace

ListingReplication::ListingReplication(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_client(dependencies.settings)
    , m_lease(ReplicationLease::profileStoreServices(
          *dependencies.profiles, std::move(dependencies.fetchReplicationInfo), dependencies.clock))
    , m_receiver(m_client, m_lease, *dependencies.browser,
          { currentOf(dependencies.profiles), dependencies.installationId, dependencies.clock })
    , m_publisher(m_client, m_lease,
          { currentOf(dependencies.profiles), dependencies.installationId, dependencies.clock })
{
    m_publisher.connectBrowser(*dependencies.browser);
    // Sign-in, sign-out and removals change the stored profiles: the lease is read again.
    connect(&dependencies.profiles->state(), &ProfileState::changed, &m_lease, &ReplicationLease::forget);
}

QFuture<void> ListingReplication::setReplication(bool enabled)
{
    // Only the receiver follows the switch; the publisher stays connected to the browser.
    return enabled ? m_receiver.setupNotifyReceiver() : m_receiver.cancelNotifyReceiver();
}

} // namespace halvane
