#include "core/startup/delayed_jobs.h"
#include "crypto/secure_random.h"
#include "sharing/sharing_services.h"
#include "support/fake_clock.h"
#include "support/links_standin_peer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Each comparison yields a bool, so the sum goes up by one per matching request and other traffic
// adds nothing.
int rewrapRequests(const LinksStandInPeer &links)
{
    int count = 0;
    for (const auto &request : links.requests())
        count += request.toObject().value("path").toString() == QStringLiteral("/api/link-keys-rewrap");
    return count;
}

} // namespace

TEST(ShareKeyRewrap, TriggersWithinTwoSecondsMakeOneRunAndFailuresAreOnlyLogged)
{
    LinksStandInPeer links;
    StorageProfile profile(
        QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://127.0.0.1:9"));
    profile.managedUserId = QStringLiteral("u");
    profile.encryptionKey = QStringLiteral("cHc=");
    profile.rcloneDerivedKey = secureRandomBytes(80);
    profile.supabaseAccessToken = QStringLiteral("test-token");
    FakeClock clock(1000000);
    DelayedJobs jobs(clock);
    QList<QFuture<void>> runs;
    SharingServices services(
        { QStringLiteral("https://web.example.test"), links.origin(), {}, {}, {} },
        [&profile] { return profile.supabaseAccessToken; }, [&profile] { return std::optional(profile); },
        [&jobs] { jobs.scheduleShareKeyRewrap(); });
    // Closes the loop between the two objects: the job needs the finished services, so it can only
    // be set here, before the first trigger.
    jobs.setShareKeyRewrapJob([&] { runs.append(services.runShareKeyRewrap()); });

    for (int i = 0; i < 3; ++i)
        services.scheduleShareKeyRewrap();
    // Three triggers at the same instant leave one job pending; 1999 ms is one short of its delay.
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(runs.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(runs.size(), 1);
    runs.first().waitForFinished();
    EXPECT_EQ(rewrapRequests(links), 1);

    // A pending record whose key does not open is logged, not thrown.
    links.configure({ { "pending",
        QJsonArray { QJsonObject { { "objectKey", "a.txt" }, { "shareId", "s" },
            { "wrappedShareKey", QString::fromLatin1(secureRandomBytes(40).toBase64()) } } } } });
    clock.advance(std::chrono::milliseconds(5000));
    // The clock does not move after this trigger: with 5000 ms gone by, the second run must
    // already have started when the call returns.
    services.scheduleShareKeyRewrap();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_NO_THROW(runs.last().waitForFinished());
    EXPECT_EQ(rewrapRequests(links), 2);
    EXPECT_TRUE(links.records().isEmpty());
}
