// The exchange lease kept in the stored hosted profile, renewed through the hosted API only when
// unset or past.
#include "account/replication/replication_lease.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_store.h"
#include "support/fake_clock.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

constexpr qint64 kNowMs = 1798761600000;

// Runs the event loop while waiting, because continuations on this thread could not proceed if it
// simply blocked. An exception stored in the future is rethrown here, by waitForFinished or
// result, which is what the EXPECT_THROW checks around this call rely on.
template <typename T> T await(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        throw std::runtime_error("the future did not finish in time");
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

class ReplicationLeaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh in-memory backend per test keeps stored profiles from leaking between tests. The
        // hosted profile is only prepared here; a test that needs a signed-in account saves it
        // itself.
        setSecureBackend(std::make_shared<InMemorySecureBackend>());
        controller = std::make_unique<ProfileController>(state);
        hosted.managedUserId = QStringLiteral("user-1");
        hosted.managedUserEmail = QStringLiteral("user@example.com");
        lease = std::make_unique<ReplicationLease>(ReplicationLease::profileStoreServices(
            *controller,
            [this](const StorageProfile &profile) {
                ++calls;
                EXPECT_EQ(profile.managedUserId, QStringLiteral("user-1"));
                // The reply is read at the time of the call, so a test can change it between two
                // fetches and see the new lease arrive.
                return QtFuture::makeReadyFuture(reply);
            },
            &clock));
    }

    // Declaration order matters: the lease is built on the controller, the controller on the
    // state, and members are destroyed in reverse, so each one outlives its users.
    FakeClock clock { kNowMs };
    ProfileState state;
    std::unique_ptr<ProfileController> controller;
    std::unique_ptr<ReplicationLease> lease;
    StorageProfile hosted;
    ReplicationInfo reply { QStringLiteral("n1"), QDateTime::fromMSecsSinceEpoch(kNowMs + 60000, Qt::UTC) };
    int calls = 0;
};

TEST_F(ReplicationLeaseTest, FetchedOnceStoredAndRenewedWhenPast)
{
    await(controller->saveAndSelectProfile(hosted));
    ReplicationTarget target = await(lease->fetchReplicationTarget());
    EXPECT_EQ(target.exchangeName, QStringLiteral("halvane_n1"));
    EXPECT_EQ(target.expiry, reply.expireAt);
    EXPECT_EQ(calls, 1);
    // Stored in the profile list, and the current (hosted) profile carries it too.
    EXPECT_EQ(ProfileStore().findStoredManagedProfile()->replicationName, QStringLiteral("n1"));
    EXPECT_EQ(state.current()->replicationName, QStringLiteral("n1"));

    // Until the expiry the stored lease holds; exactly at it too.
    clock.advanceTo(kNowMs + 60000);
    EXPECT_EQ(await(lease->fetchReplicationTarget()).exchangeName, QStringLiteral("halvane_n1"));
    EXPECT_EQ(calls, 1);

    reply = { QStringLiteral("n2"), QDateTime::fromMSecsSinceEpoch(kNowMs + 120000, Qt::UTC) };
    // The stored lease expires at kNowMs + 60000 and still holds at that very millisecond; one
    // later, at 60001, the second API call is made.
    clock.advanceTo(kNowMs + 60001);
    EXPECT_EQ(await(lease->fetchReplicationTarget()).exchangeName, QStringLiteral("halvane_n2"));
    EXPECT_EQ(calls, 2);
}

TEST_F(ReplicationLeaseTest, SignedOutOrAnEmptyReplyFails)
{
    // With no hosted profile stored, the fetch fails before it reaches the API, hence no call is
    // counted.
    EXPECT_THROW(await(lease->fetchReplicationTarget()), NoHostedAccountError);
    EXPECT_EQ(calls, 0);
    await(controller->saveAndSelectProfile(hosted));
    // A reply without a name must fail and also leave the stored profile untouched, or the next
    // fetch would find a lease that names no exchange.
    reply.replicationName.clear();
    EXPECT_THROW(await(lease->fetchReplicationTarget()), std::runtime_error);
    EXPECT_FALSE(ProfileStore().findStoredManagedProfile()->replicationName.has_value());
}

TEST_F(ReplicationLeaseTest, AnsweredFromMemoryUntilTheExpiryOrForget)
{
    ReplicationLease::Services services = ReplicationLease::profileStoreServices(
        *controller,
        [this](const StorageProfile &) {
            ++calls;
            return QtFuture::makeReadyFuture(reply);
        },
        &clock);
    int reads = 0;
    // The original function is kept in its own variable, since a wrapper calling
    // services.storedHostedProfile would call itself. The wrapper has to be in place before the
    // lease is built from the services.
    const auto read = services.storedHostedProfile;
    services.storedHostedProfile = [&] {
        ++reads;
        return read();
    };
    ReplicationLease cached(services);
    await(controller->saveAndSelectProfile(hosted));
    await(cached.fetchReplicationTarget());
    await(cached.fetchReplicationTarget());
    EXPECT_EQ(reads, 1);
    cached.forget();
    await(cached.fetchReplicationTarget());
    // Forgetting drops only the copy in memory: the profile is read a second time, but its lease
    // is still running, so the API is not asked again. Past the expiry both counters rise.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(calls, 1);
    clock.advanceTo(kNowMs + 60001);
    await(cached.fetchReplicationTarget());
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(calls, 2);
}

} // namespace
