// The hosted API client against the API stand-in (sharing users and sessions with the auth
// stand-in): method, path, header name and body of every call; 200-only listings and 2xx
// elsewhere; the JSON forms of keys and sessions; account usage staleness on the fake clock;
// an expired stored token refreshed through the auth client.
#include "account/hosted_api.h"
#include "hosted_api_fixture.h"
#include "s3/checks/storage_stats.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

class HostedApiTest : public HostedApiFixture
{
protected:
    std::optional<QString> token() const { return hostedProfile().supabaseAccessToken; }
};

TEST(HostedApiJson, AccessKeyReadsUnknownTypesAndWritesAllSixKeys)
{
    // An access type the client does not know becomes an empty optional, so one unfamiliar key
    // does not make a whole listing fail.
    const HostedAccessKey key = parseHostedAccessKeyJson(nlohmann::json::parse(
        R"({"accessKeyId":"HK1","accessType":"admin","createdAt":"2026-03-01T10:00:00.000Z","keyName":"laptop"})"));
    EXPECT_EQ(key.accessKeyId, QStringLiteral("HK1"));
    EXPECT_FALSE(key.accessType);
    EXPECT_EQ(key.keyName, QStringLiteral("laptop"));
    // The written form always has all its keys in this order, with null for what is unset.
    // Comparing the text checks order and nulls together.
    EXPECT_EQ(QString::fromStdString(hostedAccessKeyToJson(key).dump()),
        QStringLiteral(
            R"({"accessKeyId":"HK1","applicationKey":null,"bucketName":null,"keyName":"laptop","accessType":null,"createdAt":"2026-03-01T10:00:00.000Z"})"));

    // A time without milliseconds is accepted as well.
    const HostedAccessKey readOnly = parseHostedAccessKeyJson(nlohmann::json::parse(
        R"({"accessKeyId":"HK2","accessType":"read_write","createdAt":"2026-03-01T10:00:00Z"})"));
    EXPECT_EQ(readOnly.accessType, AccessType::read_write);
    // "createdAt" is required, and the id must be a string: a missing time and the number 7 as id
    // are both errors, not defaults.
    EXPECT_THROW(parseHostedAccessKeyJson(nlohmann::json::parse(R"({"accessKeyId":"HK3"})")), HostedApiError);
    EXPECT_THROW(parseHostedAccessKeyJson(
                     nlohmann::json::parse(R"({"accessKeyId":7,"createdAt":"2026-03-01T10:00:00Z"})")),
        HostedApiError);
}

TEST(HostedApiJson, SessionReadsCamelCaseTimesAndWritesSnakeCase)
{
    const AccountSession session = parseAccountSessionJson(nlohmann::json::parse(
        R"({"id":"s1","userAgent":"curl","ip":"10.0.0.1","aal":"aal2","createdAt":"2026-03-01T10:00:00.000Z","updatedAt":"2026-03-02T10:00:00.000Z"})"));
    EXPECT_EQ(session.aal, QStringLiteral("aal2"));
    // Only the two times change their names, from "createdAt" to "created_at" and likewise for the
    // update; "userAgent" stays as it is.
    EXPECT_EQ(QString::fromStdString(accountSessionToJson(session).dump()),
        QStringLiteral(
            R"({"id":"s1","userAgent":"curl","ip":"10.0.0.1","aal":"aal2","created_at":"2026-03-01T10:00:00.000Z","updated_at":"2026-03-02T10:00:00.000Z"})"));
    // The written form is not the read form.
    EXPECT_THROW(parseAccountSessionJson(accountSessionToJson(session)), HostedApiError);
}

TEST_F(HostedApiTest, EveryCallSendsItsMethodPathHeaderAndBody)
{
    const AuthSession session = signInHosted("api-table");
    const QString bearer = QStringLiteral("Bearer ") + session.accessToken();
    // No sources are needed: the controller is here only because fetchAccountUsage takes one.
    StorageStatsController stats(StorageStatsController::Sources {});
    // Created before the table, since the delete case needs a real key id for its path.
    const HostedAccessKey made
        = waitFor(api->createHostedAccessKey(token(), AccessType::read, std::nullopt, std::nullopt));

    // The call returns a QFuture<void>, so cases with different results fit one table; a then with
    // an empty body drops the result. The header name is compared with its case, which is why some
    // rows say "Authorization" and others "authorization". An empty contentType means that the
    // header must not be sent at all.
    struct Case
    {
        const char *name;
        std::function<QFuture<void>()> call;
        QString method;
        QString path;
        QString header;
        QString body;
        QStringList contentType;
    };
    const QStringList json { QStringLiteral("application/json") };
    const QList<Case> cases {
        { "list keys",
            [&] { return api->listHostedAccessKeys(token()).then([](const QList<HostedAccessKey> &) {}); },
            QStringLiteral("GET"), QStringLiteral("/api/keys"), QStringLiteral("Authorization"), QString(),
            {} },
        { "create read, nothing else",
            [&] {
                return api->createHostedAccessKey(token(), AccessType::read, std::nullopt, std::nullopt)
                    .then([](const HostedAccessKey &) {});
            },
            QStringLiteral("POST"), QStringLiteral("/api/keys"), QStringLiteral("authorization"),
            QStringLiteral(R"({"accessType":"read"})"), json },
        { "create with bucket and name",
            [&] {
                return api
                    ->createHostedAccessKey(
                        token(), AccessType::read_write, QStringLiteral("bucket"), QStringLiteral("laptop"))
                    .then([](const HostedAccessKey &) {});
            },
            QStringLiteral("POST"), QStringLiteral("/api/keys"), QStringLiteral("authorization"),
            QStringLiteral(R"({"accessType":"read_write","bucketName":"bucket","keyName":"laptop"})"), json },
        { "create with an empty name",
            [&] {
                // An empty name is not the same as no name: QString() is sent as "keyName":"",
                // while std::nullopt leaves the field out.
                return api->createHostedAccessKey(token(), AccessType::write, std::nullopt, QString())
                    .then([](const HostedAccessKey &) {});
            },
            QStringLiteral("POST"), QStringLiteral("/api/keys"), QStringLiteral("authorization"),
            QStringLiteral(R"({"accessType":"write","keyName":""})"), json },
        { "delete key", [&] { return api->deleteHostedAccessKey(token(), made.accessKeyId); },
            QStringLiteral("DELETE"), QStringLiteral("/api/keys/") + made.accessKeyId,
            QStringLiteral("authorization"), QString(), {} },
        { "list sessions",
            [&] { return api->listAccountSessions().then([](const QList<AccountSession> &) {}); },
            QStringLiteral("GET"), QStringLiteral("/api/sessions"), QStringLiteral("Authorization"),
            QString(), {} },
        { "account usage", [&] { return api->fetchAccountUsage(stats); }, QStringLiteral("GET"),
            QStringLiteral("/api/account"), QStringLiteral("authorization"), QString(), {} },
        { "replication info",
            [&] {
                // This request is a GET without a body, yet it carries a content type, unlike the
                // other GET calls in the table.
                return api->fetchReplicationInfo(hostedProfile()).then([](const HostedReplicationInfo &) {});
            },
            QStringLiteral("GET"), QStringLiteral("/api/get-replication-info"),
            QStringLiteral("authorization"), QString(), json },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so that a request from an earlier row is not counted.
        const qsizetype mark = apiMark();
        waitFor(c.call());
        const QList<QJsonObject> sent = apiRequestsSince(mark);
        // Stops here if the count is wrong, because the lines below read the first entry.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), c.method);
        EXPECT_EQ(sent[0].value(QStringLiteral("path")).toString(), c.path);
        // Comparing the whole list also catches a header that is sent twice.
        EXPECT_EQ(headerValues(sent[0], c.header), QStringList { bearer });
        EXPECT_EQ(sent[0].value(QStringLiteral("body")).toString(), c.body);
        EXPECT_EQ(headerValues(sent[0], QStringLiteral("content-type")), c.contentType);
    }

    // The creation's reply carries the secret, the listing never does.
    ASSERT_TRUE(made.applicationKey);
    const QList<HostedAccessKey> listed = waitFor(api->listHostedAccessKeys(token()));
    // One key was made before the table and three inside it, and the first was deleted: 1 + 3 - 1
    // = 3. The rest are listed in the order of creation, so index 1 is the one with bucket and
    // name, and index 2 the one with the empty name.
    ASSERT_EQ(listed.size(), 3);
    for (const HostedAccessKey &key : listed)
        EXPECT_FALSE(key.applicationKey);
    EXPECT_EQ(listed[1].bucketName, QStringLiteral("bucket"));
    EXPECT_EQ(listed[1].keyName, QStringLiteral("laptop"));
    EXPECT_EQ(listed[2].accessType, AccessType::write);

    // Fetched once more because the table threw the result away.
    const HostedReplicationInfo info = waitFor(api->fetchReplicationInfo(hostedProfile()));
    EXPECT_EQ(info.replicationName, QStringLiteral("replication-") + session.userId());
    // Compared with the real time and not with the fixture's fake clock.
    EXPECT_GT(info.expireAt, QDateTime::currentDateTimeUtc());
    waitFor(client->signOut());
}

TEST_F(HostedApiTest, ListingsAcceptOnly200WhileTheOtherCallsAcceptAny2xx)
{
    signInHosted("api-status");
    // Holds no access type or name, so the creation below also shows that a reply without them is
    // accepted.
    const QJsonObject keyReply { { QStringLiteral("accessKeyId"), QStringLiteral("HKX") },
        { QStringLiteral("applicationKey"), QStringLiteral("secret") },
        { QStringLiteral("createdAt"), QStringLiteral("2026-03-01T10:00:00Z") } };

    // The body is a valid, empty listing, so the status 201 is the only possible reason for the
    // failure.
    peer().scriptApiReply(QStringLiteral("GET"), QStringLiteral("/api/keys"), 201,
        QJsonObject { { QStringLiteral("keys"), QJsonArray() } });
    EXPECT_EQ(failureOf(api->listHostedAccessKeys(token())), QStringLiteral("Invalid status code: 201"));
    peer().scriptApiReply(QStringLiteral("GET"), QStringLiteral("/api/keys"), 401, QJsonObject {});
    EXPECT_EQ(failureOf(api->listHostedAccessKeys(token())), QStringLiteral("Invalid status code: 401"));
    peer().scriptApiReply(QStringLiteral("GET"), QStringLiteral("/api/sessions"), 204);
    EXPECT_EQ(failureOf(api->listAccountSessions()), QStringLiteral("Invalid status code: 204"));

    // The same 201 that a listing refuses is a success for a creation.
    peer().scriptApiReply(QStringLiteral("POST"), QStringLiteral("/api/keys"), 201, keyReply);
    EXPECT_EQ(waitFor(api->createHostedAccessKey(token(), AccessType::read, std::nullopt, std::nullopt))
                  .applicationKey,
        QStringLiteral("secret"));
    // A 2xx without a body is enough for a deletion, since nothing is read from the reply.
    peer().scriptApiReply(QStringLiteral("DELETE"), QStringLiteral("/api/keys/HKX"), 202);
    EXPECT_NO_THROW(waitFor(api->deleteHostedAccessKey(token(), QStringLiteral("HKX"))));
    peer().scriptApiReply(QStringLiteral("DELETE"), QStringLiteral("/api/keys/HKX"), 500, QJsonObject {});
    // Only some failure text is required here; its wording is not fixed by this test.
    EXPECT_FALSE(failureOf(api->deleteHostedAccessKey(token(), QStringLiteral("HKX"))).isEmpty());
    // The status is right but the JSON is cut short. The caller gets a fixed message instead of
    // the parser's own text.
    peer().scriptApiReply(
        QStringLiteral("GET"), QStringLiteral("/api/keys"), 200, QStringLiteral("{\"keys\": [}"));
    EXPECT_EQ(failureOf(api->listHostedAccessKeys(token())), QStringLiteral("The reply is not valid JSON"));
    // The stand-in refuses a token it did not sign.
    EXPECT_EQ(failureOf(api->listHostedAccessKeys(tokenWith({ { "sub", "x" }, { "exp", 4000000000 } }))),
        QStringLiteral("Invalid status code: 401"));

    // An unset token sends nothing.
    const qsizetype mark = apiMark();
    EXPECT_EQ(failureOf(api->listHostedAccessKeys(std::nullopt)), QStringLiteral("Missing access token"));
    // An empty token string is treated like an unset one.
    EXPECT_EQ(failureOf(api->deleteHostedAccessKey(QString(), QStringLiteral("HKX"))),
        QStringLiteral("Missing access token"));
    // The session listing takes no token argument and relies on the client's session. Dropping
    // that session locally is therefore what leaves it without a token.
    waitFor(client->signOutLocally());
    EXPECT_EQ(failureOf(api->listAccountSessions()), QStringLiteral("Missing access token"));
    EXPECT_EQ(apiRequestsSince(mark).size(), 0);
}

TEST_F(HostedApiTest, AccountUsageIsStaleOnlyAfterMoreThan300Seconds)
{
    const AuthSession session = signInHosted("api-usage");
    peer().setAccountReply(session.userId(),
        { { QStringLiteral("quotaBytes"), 5000 }, { QStringLiteral("usedBytes"), 1200 },
            { QStringLiteral("quotaExceeded"), false }, { QStringLiteral("revisionCount"), 17 } });
    StorageStatsController stats(StorageStatsController::Sources {});
    QList<bool> busy;
    // Notes the busy flag at every change. The list shows both that it was set and cleared and
    // that nothing else was signalled.
    QObject::connect(&stats, &StorageStatsController::changed, [&] { busy.append(stats.busy()); });

    waitFor(api->fetchAccountUsage(stats));
    EXPECT_EQ(busy, (QList<bool> { true, false }));
    // The profile keeps the fetch time in whole seconds, while the clock counts milliseconds.
    const qint64 fetchedAt = clock.nowMs() / 1000;
    // The numbers must arrive in the current profile and in the stored one; "revisionCount" ends
    // up as the number of files.
    for (const StorageProfile &profile : { *profileState->current(), hostedProfile() }) {
        EXPECT_EQ(profile.managedQuotaBytes, 5000);
        EXPECT_EQ(profile.storageUsageCurrentBytes, 1200);
        EXPECT_EQ(profile.storageUsageTotalFiles, 17);
        EXPECT_EQ(profile.storageUsageFetchTimestamp, fetchedAt);
    }

    // The limit itself is still fresh: 299 and 300 seconds send nothing, 301 sends one request.
    // The last step has the same age but a profile that is not hosted, and sends nothing.
    struct Step
    {
        std::chrono::milliseconds since;
        bool hosted;
        int requests;
    };
    for (const Step &step :
        { Step { 299s, true, 0 }, Step { 300s, true, 0 }, Step { 301s, true, 1 }, Step { 301s, false, 0 } }) {
        SCOPED_TRACE(step.since.count());
        StorageProfile current = hostedProfile();
        // Puts the last fetch the wanted time into the past, cut to whole seconds. With the clock
        // at 1000700 ms and 301 s this gives 699700 / 1000 = 699, and 1000 - 699 is again 301.
        current.storageUsageFetchTimestamp = (clock.nowMs() - step.since.count()) / 1000;
        // Without a user id the profile does not count as hosted, whatever its age.
        if (!step.hosted)
            current.managedUserId.reset();
        // Changes only the current profile in memory. The stored one stays intact and is the
        // starting point of the next step.
        profileState->setCurrent(current);
        const qsizetype mark = apiMark();
        waitFor(api->refreshAccountUsageIfStale(stats));
        EXPECT_EQ(apiRequestsSince(mark).size(), step.requests);
    }
    // Usage that was never fetched is stale at any time, even at 0.
    EXPECT_TRUE(HostedApi::accountUsageIsStale(std::nullopt, 0));

    // A reply without "quotaExceeded" fails the refresh; busy is cleared all the same.
    peer().setAccountReply(session.userId(),
        { { QStringLiteral("quotaBytes"), 5000 }, { QStringLiteral("usedBytes"), 1200 },
            { QStringLiteral("revisionCount"), 17 } });
    // The last step left a current profile without a user id, so the hosted one is put back before
    // the next fetch.
    profileState->setCurrent(hostedProfile());
    busy.clear();
    EXPECT_EQ(failureOf(api->fetchAccountUsage(stats)),
        QStringLiteral("Reply field \"quotaExceeded\" is missing or not a boolean"));
    // Without the second entry, a failed fetch would leave the controller busy for good.
    EXPECT_EQ(busy, (QList<bool> { true, false }));
    waitFor(client->signOut());
}

TEST_F(HostedApiTest, AnExpiredStoredTokenIsRefreshedThroughTheAuthClient)
{
    const AuthSession session = signInHosted("api-refresh");
    // Kept as a copy, because the refresh will replace the token in the stored profile.
    const QString stale = *hostedProfile().supabaseAccessToken;
    ASSERT_EQ(stale, session.accessToken());
    // Past the token's expiry on the clock the auth client and the API share.
    clock.advance(std::chrono::seconds(session.expiresAt() * 1000 - clock.nowMs() + 1000) / 1000);
    ASSERT_TRUE(client->isSessionExpired());

    const qsizetype mark = apiMark();
    // Refresh grants go to the auth side, which has its own request log, so it needs its own mark.
    const qsizetype authMark = peer().requests().size();
    // The caller hands over the old token on purpose; the client must notice its expiry and not
    // just send it on.
    waitFor(api->listHostedAccessKeys(stale));
    const QList<QJsonObject> sent = apiRequestsSince(mark);
    ASSERT_EQ(sent.size(), 1);
    // One refresh grant, before the API request (the stand-in signs by the second, so the new
    // access token may equal the old one; the refresh token rotates).
    int refreshes = 0;
    for (const QJsonObject &request : peer().requests().mid(authMark))
        refreshes += request.value(QStringLiteral("query"))
                         .toString()
                         .contains(QStringLiteral("grant_type=refresh_token"));
    // The fixture turns automatic refreshing off, so this one grant was caused by the API call.
    // More than one would mean needless rotation of the refresh token.
    EXPECT_EQ(refreshes, 1);
    const AuthSession fresh = *client->currentSession();
    EXPECT_NE(fresh.refreshToken(), session.refreshToken());
    // The request must carry the token of the refreshed session, not the argument that was passed
    // in.
    EXPECT_EQ(headerValues(sent[0], QStringLiteral("Authorization")),
        QStringList { QStringLiteral("Bearer ") + fresh.accessToken() });
    // The refresh went through the session store, so the stored profile follows it.
    EXPECT_EQ(hostedProfile().supabaseAccessToken, fresh.accessToken());
    // The profile keeps the refresh token in applicationKey. It has to follow each rotation, or
    // the profile would hold a refresh token that has been replaced.
    EXPECT_EQ(hostedProfile().applicationKey, fresh.refreshToken());
    waitFor(client->signOut());
}

} // namespace
