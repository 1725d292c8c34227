// Our hosted auth client against the auth stand-in (proved by the published client first):
// request headers signed in and out, the session store's states, the shared set-up and its retry,
// sign-in, refresh rotation, refresh before REST calls, TOTP and sign-out. No token in any log.
#include "account/async_steps.h"
#include "account/auth_error.h"
#include "account/auth_session_store.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "account_fixture.h"
#include "core/network/client_identity.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "support/aws_cli.h"
#include "support/fake_clock.h"

#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

class AuthClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new backend for each test, installed process-wide, so that storedSession() and the
        // code under test read the same values and nothing is left from the test before.
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
        // Signed out before; a first run (nothing stored) would wait on the clock for the retry.
        backend->write(QString::fromLatin1(kAuthSessionKey), QString::fromLatin1(kEmptyAuthSession));
        // The most detailed level, so that the checks for tokens in the log also cover the finest
        // messages.
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).setLevel(LogLevel::Finest);
    }
    // Takes back the level set in SetUp(), as the logger outlives the test.
    void TearDown() override { Logger::get(QString::fromLatin1(kInstanceLoggerName)).setLevel(std::nullopt); }

    std::unique_ptr<HostedAuth> makeAuth(Clock &clock, std::function<HostedServiceConfig()> config = {})
    {
        HostedAuth::Dependencies dependencies;
        // Captured by value below, because the configuration is asked for at set-up, after this
        // function has returned.
        const QString origin = peer().origin();
        dependencies.config = config ? std::move(config) : [origin] { return standInConfig(origin); };
        dependencies.clock = &clock;
        // Without this, moving the clock past an expiry could start a refresh of its own and blur
        // which call caused a request.
        dependencies.autoRefreshToken = false;
        // Records the session texts in the order they were saved. It writes to the fixture, so the
        // fixture has to outlive the set-up.
        dependencies.onSessionSaved = [this](const QString &json) {
            savedSessions.append(json);
            return QtFuture::makeReadyFuture();
        };
        return std::make_unique<HostedAuth>(std::move(dependencies));
    }

    static AuthStandInPeer &peer() { return AuthStandInPeer::shared(); }

    // The requests to that path since the given count of logged requests.
    static QList<QJsonObject> requestsTo(const QString &path, qsizetype since = 0)
    {
        // `since` is an index into the whole log: with 10 requests logged at the mark, the search
        // starts at index 10, the first new one.
        QList<QJsonObject> found;
        const QList<QJsonObject> all = peer().requests();
        for (qsizetype i = since; i < all.size(); ++i) {
            if (all[i].value(QStringLiteral("path")).toString() == path)
                found.append(all[i]);
        }
        return found;
    }
    static QString header(const QJsonObject &request, const char *name)
    {
        // The lookup is case-sensitive, so names are given in lower case as the log holds them. A
        // missing header reads as an empty string.
        return request.value(QStringLiteral("headers"))
            .toObject()
            .value(QString::fromLatin1(name))
            .toString();
    }

    std::shared_ptr<InMemorySecureBackend> backend;
    QStringList savedSessions;
    // Counts milliseconds from the machine's present time. AuthSession::expiresAt() is in seconds,
    // so tests multiply it by 1000 before moving the clock there.
    FakeClock clock { QDateTime::currentMSecsSinceEpoch() };
};

TEST_F(AuthClientTest, StoreReadsEmptyAbsentWithOneRetryAndCorrupt)
{
    AuthSessionStore store({}, clock);

    // "empty" means signed out, at once and without the retry.
    backend->write(QString::fromLatin1(kAuthSessionKey), QStringLiteral("empty"));
    auto empty = store.readAuthSession();
    EXPECT_FALSE(waitFor(empty));
    // No timer pending shows that the "empty" marker did not go through the delayed second read.
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Absent: read once more after 200 ms, which here finds what a slow store has meanwhile.
    backend->remove(QString::fromLatin1(kAuthSessionKey));
    auto absent = store.readAuthSession();
    // The clock may move only once the store has set its timer; an advance before that would not
    // count towards the 200 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingTimers() == 1; }, 5000));
    backend->write(QString::fromLatin1(kAuthSessionKey), QStringLiteral("{\"late\":1}"));
    clock.advance(199ms);
    // Gives the event loop real time to run a read that came too early. Without it the next check
    // could pass simply because nothing had been processed.
    QTest::qWait(20);
    EXPECT_FALSE(absent.isFinished());
    // The last millisecond: 199 + 1 reaches exactly 200, so the second read is due now and not
    // before.
    clock.advance(1ms);
    EXPECT_EQ(waitFor(absent), std::optional<QString>(QStringLiteral("{\"late\":1}")));

    // Absent on both reads: no session.
    backend->remove(QString::fromLatin1(kAuthSessionKey));
    // This question takes the same path as reading the session, so it also waits for the one retry
    // before it answers no.
    auto never = store.hasStoredAuthSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingTimers() == 1; }, 5000));
    clock.advance(200ms);
    EXPECT_FALSE(waitFor(never));

    // Clearing writes "empty"; the key stays.
    waitFor(store.clearAuthSession());
    EXPECT_EQ(backend->values().value(QString::fromLatin1(kAuthSessionKey)), QStringLiteral("empty"));
}

TEST_F(AuthClientTest, PersistStoresTheTextAndKeepsItWhenTheProfileUpdateFails)
{
    AuthSessionStore store(
        [](const QString &) { return failedFuture(std::runtime_error("profile update failed")); }, clock);
    // The text is written before the hook runs, so a failing hook reaches the caller although the
    // new session is already stored.
    EXPECT_THROW(waitFor(store.persistAuthSession(QStringLiteral("{\"s\":1}"))), std::runtime_error);
    EXPECT_EQ(backend->values().value(QString::fromLatin1(kAuthSessionKey)), QStringLiteral("{\"s\":1}"));

    // A failing write reaches the caller, and the hook is not run.
    bool hookRan = false;
    AuthSessionStore failing(
        [&](const QString &) {
            hookRan = true;
            return QtFuture::makeReadyFuture();
        },
        clock);
    backend->setFailing(true);
    // Here the write itself fails, which ends the chain before the hook; hookRan stays false.
    EXPECT_ANY_THROW(waitFor(failing.persistAuthSession(QStringLiteral("{\"s\":2}"))));
    backend->setFailing(false);
    EXPECT_FALSE(hookRan);
}

TEST_F(AuthClientTest, CorruptStoredSessionStartsSignedOutAndIsLogged)
{
    AllLogCapture logs;
    backend->write(QString::fromLatin1(kAuthSessionKey), QStringLiteral("{not json"));
    auto auth = makeAuth(clock);
    // An unreadable session does not fail the set-up: the caller gets a working client that is
    // signed out. A store that cannot be read at all gives no client, as the next test shows.
    auto client = waitFor(auth->initHostedAuth());
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->currentSession());
    EXPECT_TRUE(logs.contains(QStringLiteral("Error while setting initial session")));
}

TEST_F(AuthClientTest, FailedSetUpIsForgottenAndTheNextCallTriesAgain)
{
    AllLogCapture logs;
    // Counts the calls for the configuration. The first throws, the second returns one but meets
    // the failing store, and the third succeeds, which gives the 3 expected below.
    int attempts = 0;
    const QString origin = peer().origin();
    auto auth = makeAuth(clock, [&attempts, origin] {
        if (++attempts == 1)
            throw std::runtime_error("no configuration yet");
        return standInConfig(origin);
    });
    // The secure store failing makes the set-up fail as well.
    backend->setFailing(true);
    // initHostedAuth() reports a failed set-up as a null client and not as an exception, so both
    // failures can be compared directly.
    EXPECT_EQ(waitFor(auth->initHostedAuth()), nullptr);
    EXPECT_EQ(waitFor(auth->initHostedAuth()), nullptr);
    backend->setFailing(false);

    qsizetype starts = 0, failures = 0;
    // Each comparison adds 1 or 0, so the sums are the numbers of matching records.
    for (const LogRecord &record : logs.records()) {
        starts += record.message == QStringLiteral("Startup auth init");
        failures += record.message.startsWith(QStringLiteral("Auth init has failed. "));
    }
    EXPECT_EQ(failures, 2);
    // Asking for the client starts a new set-up here, because the failed ones were not kept.
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(attempts, 3);
    // Set up once: later callers share the same client without a new set-up.
    EXPECT_EQ(waitFor(auth->hostedServiceClient()), client);
    EXPECT_EQ(attempts, 3);
    qsizetype startsAfter = 0;
    for (const LogRecord &record : logs.records())
        startsAfter += record.message == QStringLiteral("Startup auth init");
    // `starts` was counted before the third attempt. One more means that this attempt logged its
    // start and the repeated request for the client began none.
    EXPECT_EQ(startsAfter, starts + 1);
}

TEST_F(AuthClientTest, SetUpTornDownWhilePendingEndsWithoutAClient)
{
    // A first run: the store waits on the (fake) clock before its one retry, so the set-up stays
    // pending until the test lets it go.
    backend->remove(QString::fromLatin1(kAuthSessionKey));
    {
        // Torn down with the set-up pending: the waiting callers hear that there is no client,
        // never a future left open or cancelled without a result.
        auto auth = makeAuth(clock);
        const QFuture<HostedAuthClient *> pending = auth->initHostedAuth();
        const QFuture<HostedAuthClient *> client = auth->hostedServiceClient();
        // Lets the set-up get as far as the store's timer. The fake clock stands still, so it
        // cannot go further.
        QTest::qWait(50);
        ASSERT_FALSE(pending.isFinished());
        auth.reset();
        // Checked without running the event loop, so the futures must be finished by the time the
        // destructor returns.
        ASSERT_TRUE(pending.isFinished());
        EXPECT_EQ(pending.result(), nullptr);
        ASSERT_TRUE(client.isFinished());
        // The two calls report the same end differently: initHostedAuth() gives null,
        // hostedServiceClient() fails. The temporary copy shares the future's state, and waiting
        // on it rethrows the stored error.
        EXPECT_THROW(QFuture<HostedAuthClient *>(client).waitForFinished(), AuthError);
    }
}

TEST_F(AuthClientTest, TwoCallersOfOneRunningRefreshBothGetTheSession)
{
    auto auth = makeAuth(clock);
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString email = uniqueEmail("twice");
    signUpAndConfirm(*client, peer(), email, QStringLiteral("twice-Password-1"));
    waitFor(client->signInWithPassword(email, QStringLiteral("twice-Password-1")));
    // The second caller joins the refresh the first started; neither is left without a result.
    const auto token = [](const AuthSession &session) { return session.refreshToken(); };
    // Both calls are made before the event loop runs again, so the second finds the first still
    // under way.
    const QFuture<QString> first = client->refreshSession().then(token);
    const QFuture<QString> second = client->refreshSession().then(token);
    const QString firstToken = waitFor(first);
    EXPECT_FALSE(firstToken.isEmpty());
    // A refresh replaces the refresh token, so equal tokens mean that both callers were served by
    // one refresh.
    EXPECT_EQ(waitFor(second), firstToken);
    EXPECT_EQ(client->currentSession()->refreshToken(), firstToken);
    waitFor(client->signOut());
}

TEST_F(AuthClientTest, HostedStorageStandInTakesTheKeysOfLiveSessionsOnly)
{
    // The hosted storage beside the stand-in, proved with awscli: a session's "quarn-" key lists
    // the bucket while the session lives, an unknown one and a signed-out one are refused.
    AuthStandInPeer storage({ .hostedStorage = true });
    // This test has its own service with storage switched on, so the configuration, the sign-up
    // and the storage endpoint must all use it and not the shared peer.
    const QString origin = storage.origin();
    auto auth = makeAuth(clock, [origin] { return standInConfig(origin); });
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString email = uniqueEmail("storage");
    signUpAndConfirm(*client, storage, email, QStringLiteral("storage-Password-1"));
    const AuthSession session
        = waitFor(client->signInWithPassword(email, QStringLiteral("storage-Password-1")));
    const QStringList list { QStringLiteral("s3api"), QStringLiteral("list-objects-v2"),
        QStringLiteral("--bucket"), QStringLiteral("bucket") };
    // The access key is the prefix plus the session id, and the secret is the session's refresh
    // token.
    const S3Access keys { storage.storageEndpoint(), QStringLiteral("quarn-") + session.sessionIdClaim(),
        session.refreshToken() };
    const ProcessResult listed = runAws(keys, list);
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // A copy with the same secret and another access key, so the refusal can only concern the key.
    S3Access unknown = keys;
    unknown.accessKey = QStringLiteral("quarn-no-such-session");
    EXPECT_TRUE(runAws(unknown, list).err.contains("InvalidAccessKeyId"));
    waitFor(client->signOut());
    // The keys are the very ones that listed the bucket above; ending the session is what makes
    // them unknown.
    EXPECT_TRUE(runAws(keys, list).err.contains("InvalidAccessKeyId"));
}

TEST_F(AuthClientTest, RequestHeadersSignedOutAndSignedIn)
{
    auto auth = makeAuth(clock);
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString anonymous = AuthStandInPeer::anonymousKey();
    // The procedure does not exist, so the call ends in an error. The request is still sent and
    // logged, and its headers are all this test needs.
    const QString rpcPath = QStringLiteral("/rest/v1/rpc/no_such_procedure");

    // Signed out: the anonymous key in both headers.
    qsizetype mark = peer().requests().size();
    EXPECT_THROW(
        waitFor(client->rpc(QStringLiteral("no_such_procedure"), nlohmann::json::object())), AuthError);
    auto requests = requestsTo(rpcPath, mark);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(header(requests[0], "apikey"), anonymous);
    EXPECT_EQ(header(requests[0], "authorization"), QStringLiteral("Bearer ") + anonymous);
    EXPECT_EQ(header(requests[0], "user-agent"), clientIdentityString());
    EXPECT_FALSE(header(requests[0], "x-client-info").isEmpty());

    const QString email = uniqueEmail("headers");
    signUpAndConfirm(*client, peer(), email, QStringLiteral("headers-Password-1"));
    // Marked after the account has been prepared, so that the auth calls of the sign-up are not
    // taken for the sign-in.
    mark = peer().requests().size();
    const AuthSession session
        = waitFor(client->signInWithPassword(email, QStringLiteral("headers-Password-1")));

    // The auth calls carry the anonymous key; the rest the session's token.
    const auto tokenRequests = requestsTo(QStringLiteral("/auth/v1/token"), mark);
    ASSERT_EQ(tokenRequests.size(), 1);
    EXPECT_EQ(header(tokenRequests[0], "authorization"), QStringLiteral("Bearer ") + anonymous);
    EXPECT_EQ(header(tokenRequests[0], "apikey"), anonymous);
    EXPECT_EQ(header(tokenRequests[0], "x-supabase-api-version"), QStringLiteral("2024-01-01"));

    mark = peer().requests().size();
    EXPECT_THROW(
        waitFor(client->rpc(QStringLiteral("no_such_procedure"), nlohmann::json::object())), AuthError);
    // A call that brings its own bearer keeps it.
    EXPECT_THROW(waitFor(client->rpc(QStringLiteral("no_such_procedure"), nlohmann::json::object(),
                     { { "Authorization", "Bearer own-token" } })),
        AuthError);
    requests = requestsTo(rpcPath, mark);
    // The log keeps the order of sending: index 0 is the call with the session's token, index 1
    // the one that brought its own.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(header(requests[0], "authorization"), QStringLiteral("Bearer ") + session.accessToken());
    EXPECT_EQ(header(requests[0], "apikey"), anonymous);
    EXPECT_EQ(header(requests[1], "authorization"), QStringLiteral("Bearer own-token"));
    waitFor(client->signOut());
}

TEST_F(AuthClientTest, SignInRefreshRotationAndSignOutGoThroughTheStore)
{
    AllLogCapture logs;
    auto auth = makeAuth(clock);
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    // Connected before the sign-up, so the events of the confirmation are recorded as well.
    QList<AuthChangeEvent> events;
    QObject::connect(client, &HostedAuthClient::authStateChanged,
        [&](const AuthStateEvent &event) { events.append(event.event); });

    const QString email = uniqueEmail("rotation");
    const QString password = QStringLiteral("rotation-Password-1");
    signUpAndConfirm(*client, peer(), email, password);
    // Exchanging the code signs in and the helper's sign-out ends that session. The sign-up alone
    // gives no event, as it yields no session yet.
    EXPECT_EQ(events, (QList<AuthChangeEvent> { AuthChangeEvent::signedIn, AuthChangeEvent::signedOut }));
    EXPECT_EQ(storedSession(), QStringLiteral("empty"));

    // A wrong password is the service's own message.
    try {
        waitFor(client->signInWithPassword(email, QStringLiteral("wrong")));
        ADD_FAILURE() << "a wrong password signed in";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid login credentials"));
    }

    // The confirmation saved a session too; without clearing, the count of saved texts would not
    // start at this sign-in.
    savedSessions.clear();
    const AuthSession first = waitFor(client->signInWithPassword(email, password));
    EXPECT_EQ(storedSession(), first.toJsonText());
    EXPECT_EQ(savedSessions, QStringList { first.toJsonText() });

    const AuthSession second = waitFor(client->refreshSession());
    // A refresh rotates the token but continues the same session, so the refresh token differs
    // while the session id stays.
    EXPECT_NE(second.refreshToken(), first.refreshToken());
    EXPECT_EQ(second.sessionIdClaim(), first.sessionIdClaim());
    EXPECT_EQ(storedSession(), second.toJsonText());
    // One text from the sign-in and one from the refresh.
    EXPECT_EQ(savedSessions.size(), 2);
    EXPECT_EQ(events.last(), AuthChangeEvent::tokenRefreshed);

    // A fresh start reads the stored session back.
    auto restarted = makeAuth(clock);
    HostedAuthClient *again = waitFor(restarted->hostedServiceClient());
    ASSERT_TRUE(again->currentSession());
    EXPECT_EQ(again->currentSession()->refreshToken(), second.refreshToken());

    waitFor(client->signOut());
    EXPECT_EQ(storedSession(), QStringLiteral("empty"));
    EXPECT_THROW(waitFor(client->refreshSession()), AuthError);

    const QString all = logs.allText();
    // Both sessions are searched for, since the replaced tokens must stay out of the log just like
    // the newer ones.
    for (const AuthSession &session : { first, second }) {
        EXPECT_FALSE(all.contains(session.accessToken()));
        EXPECT_FALSE(all.contains(session.refreshToken()));
    }
}

TEST_F(AuthClientTest, ExpiredSessionIsRefreshedBeforeARestCallAndNotSentWhenThatFails)
{
    auto auth = makeAuth(clock);
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString email = uniqueEmail("expiry");
    signUpAndConfirm(*client, peer(), email, QStringLiteral("expiry-Password-1"));
    const AuthSession first = waitFor(client->signInWithPassword(email, QStringLiteral("expiry-Password-1")));
    const QString rpcPath = QStringLiteral("/rest/v1/rpc/no_such_procedure");

    // One second past the expiry, in milliseconds: an expiresAt() of 5000 gives 5,001,000.
    // Automatic refresh is off, so the refresh below is caused by the call itself.
    clock.advanceTo(first.expiresAt() * 1000 + 1000);
    qsizetype mark = peer().requests().size();
    EXPECT_THROW(
        waitFor(client->rpc(QStringLiteral("no_such_procedure"), nlohmann::json::object())), AuthError);
    const QList<QJsonObject> since = peer().requests().mid(mark);
    // The refresh comes first and the call second; the header check below shows that the call
    // already carries the new token.
    ASSERT_EQ(since.size(), 2);
    EXPECT_EQ(
        since[0].value(QStringLiteral("query")).toString(), QStringLiteral("?grant_type=refresh_token"));
    ASSERT_TRUE(client->currentSession());
    EXPECT_NE(client->currentSession()->refreshToken(), first.refreshToken());
    EXPECT_EQ(header(since[1], "authorization"),
        QStringLiteral("Bearer ") + client->currentSession()->accessToken());

    // The service ends every session of the user; the refresh is refused and the call not sent.
    HostedAuthClient other(
        { { peer().origin() + QStringLiteral("/auth/v1"), {}, AuthStandInPeer::anonymousKey(), {} }, false },
        auth->sessionStore(), clock);
    // A second client signs in to the same account and out again. The first client is not told and
    // still holds its session in memory, so it will try to refresh it.
    waitFor(other.signInWithPassword(email, QStringLiteral("expiry-Password-1")));
    waitFor(other.signOut());
    clock.advanceTo(client->currentSession()->expiresAt() * 1000 + 1000);
    mark = peer().requests().size();
    EXPECT_THROW(
        waitFor(client->rpc(QStringLiteral("no_such_procedure"), nlohmann::json::object())), AuthError);
    EXPECT_TRUE(requestsTo(rpcPath, mark).isEmpty());
    // One refresh was tried and refused; it is not repeated within the call.
    EXPECT_EQ(requestsTo(QStringLiteral("/auth/v1/token"), mark).size(), 1);
}

TEST_F(AuthClientTest, TotpFactorRaisesTheSessionToAal2)
{
    auto auth = makeAuth(clock);
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString email = uniqueEmail("totp");
    const QString password = QStringLiteral("totp-Password-1");
    signUpAndConfirm(*client, peer(), email, password);
    waitFor(client->signInWithPassword(email, password));
    // Without an enrolled factor the password is enough, which is the baseline for the levels
    // checked at the end.
    EXPECT_FALSE(waitFor(client->assuranceLevels()).needsSecondFactor());

    const TotpEnrolment enrolment
        = waitFor(client->enrollTotp(QStringLiteral("Halvane"), QStringLiteral("Halvane")));
    ASSERT_FALSE(enrolment.secret.isEmpty());
    // The same challenge is answered twice, first with a wrong code and then with the right one,
    // so a wrong answer must not use it up.
    const QString challenge = waitFor(client->challengeFactor(enrolment.id));
    const QString code = oathtoolCode(enrolment.secret);
    try {
        // The wrong code must differ from the real one. "000000" is sent unless it happens to be
        // the valid code, and "111111" in that case.
        waitFor(client->verifyChallenge(
            enrolment.id, challenge, code == QStringLiteral("000000") ? "111111" : "000000"));
        ADD_FAILURE() << "a wrong code was accepted";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid TOTP code entered"));
    }
    const AuthSession raised = waitFor(client->verifyChallenge(enrolment.id, challenge, code));
    EXPECT_EQ(raised.assuranceLevel(), QStringLiteral("aal2"));
    // The raised session replaces the stored one, so a restart would read the higher level back.
    EXPECT_EQ(storedSession(), raised.toJsonText());

    waitFor(client->signOut());
    // A new password sign-in starts at the lower level again. As the account now has a factor, the
    // next level is higher than the current one and the second step is due.
    waitFor(client->signInWithPassword(email, password));
    const AssuranceLevels levels = waitFor(client->assuranceLevels());
    EXPECT_EQ(levels.currentLevel, QStringLiteral("aal1"));
    EXPECT_EQ(levels.nextLevel, QStringLiteral("aal2"));
    EXPECT_TRUE(levels.needsSecondFactor());
    const FactorList factors = waitFor(client->listFactors());
    ASSERT_EQ(factors.totp.size(), 1);
    EXPECT_EQ(factors.totp[0].id, enrolment.id);
    waitFor(client->signOut());
}

} // namespace

namespace {

TEST_F(AuthClientTest, SessionRefreshesItselfNinetySecondsBeforeItExpires)
{
    // Built by hand because makeAuth() switches the automatic refresh off. No save hook is set, so
    // the store alone keeps the session.
    HostedAuth::Dependencies dependencies;
    const QString origin = peer().origin();
    dependencies.config = [origin] { return standInConfig(origin); };
    dependencies.clock = &clock;
    dependencies.autoRefreshToken = true;
    HostedAuth auth(std::move(dependencies));
    HostedAuthClient *client = waitFor(auth.hostedServiceClient());
    const QString email = uniqueEmail("auto");
    signUpAndConfirm(*client, peer(), email, QStringLiteral("auto-Password-1"));
    const AuthSession first = waitFor(client->signInWithPassword(email, QStringLiteral("auto-Password-1")));
    // Connected after the sign-in, so the list stays empty until the refresh happens.
    QList<AuthChangeEvent> events;
    QObject::connect(client, &HostedAuthClient::authStateChanged,
        [&](const AuthStateEvent &event) { events.append(event.event); });

    // 91 s before the expiry: for an expiresAt() of 5000 the clock goes to 4,909,000 ms. The next
    // second brings it to 4,910,000, exactly 90 s before, where the refresh is due.
    clock.advanceTo(first.expiresAt() * 1000 - 91 * 1000);
    EXPECT_TRUE(events.isEmpty());
    clock.advance(std::chrono::seconds(1));
    // The timer runs on the fake clock, but the request it starts needs real time and a running
    // event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(AuthChangeEvent::tokenRefreshed); }, 10000));
    EXPECT_NE(client->currentSession()->refreshToken(), first.refreshToken());
    EXPECT_EQ(storedSession(), client->currentSession()->toJsonText());
    waitFor(client->signOut());
}

} // namespace

TEST_F(AuthClientTest, EveryCallerOfARunningSetUpIsAnswered)
{
    // A sign-in page waits on the set-up that start-up began, and other callers wait too: each
    // continuation runs, none replaces another's.
    auto auth = makeAuth(clock);
    QFuture<HostedAuthClient *> first = auth->initHostedAuth();
    // Called before the event loop runs again, so it joins the set-up that the first call began.
    QFuture<HostedAuthClient *> second = auth->hostedServiceClient();
    int answered = 0;
    // Using the auth object as context runs the continuation in that object's thread. A
    // continuation is attached to each future, so a count of 2 means neither displaced the other.
    first.then(auth.get(), [&](HostedAuthClient *) { ++answered; });
    second.then(auth.get(), [&](HostedAuthClient *) { ++answered; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 2; }, 15000)) << answered;
    // Both waited on one set-up, so they must hold the same client, and the next check rules out
    // that both are merely null.
    EXPECT_EQ(first.result(), second.result());
    EXPECT_NE(first.result(), nullptr);
    // Once ready, a later caller is answered as well.
    EXPECT_EQ(waitFor(auth->hostedServiceClient()), first.result());
}
