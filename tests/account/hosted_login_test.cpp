// The hosted profile follows the session: created by the first completed login, its keyId,
// secret and access token rotated on every saved session; the sign-in listener's table and the
// "halvane://" links. Against the auth stand-in (proved by the published client first).
#include "account/auth_deep_links.h"
#include "account/auth_error.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "account/hosted_profile.h"
#include "account/mfa_factors.h"
#include "account_fixture.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_state.h"
#include "support/fake_clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Runs sign-ins, refreshes and sign-outs through a hosted auth client and checks what reaches the
// profile store, the current profile, the secure backend and the log. The fixture wires one path:
// a session the client saves goes as JSON through onSessionSaved to the sync object, which
// rewrites the stored hosted profile. Creating that profile takes a separate login call, made by a
// test or by the sign-in listener. Tests steer the timing with a fake clock and a hook that runs
// while the loading overlay is shown.
const QString kStorageEndpoint = QStringLiteral("http://127.0.0.1:9321");

class HostedLoginTest : public ::testing::Test
{
protected:
    // The order matters: the secure backend is set globally before the profile objects are built,
    // and sync exists before auth, because the onSessionSaved lambda dereferences sync as soon as
    // a session is saved.
    void SetUp() override
    {
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
        backend->write(QString::fromLatin1(kAuthSessionKey), QString::fromLatin1(kEmptyAuthSession));
        profileState = std::make_unique<ProfileState>();
        controller = std::make_unique<ProfileController>(*profileState);
        HostedProfileSync::Hooks hooks;
        // Records the profile instead of touching rclone, and returns a finished future so the
        // update chain goes straight on.
        hooks.ensureRcloneRemote = [this](const StorageProfile &profile) {
            remoteUpdates.append(profile);
            return QtFuture::makeReadyFuture();
        };
        hooks.showLoadingOverlay = [this](const QString &message) {
            overlay.append(message);
            // std::exchange empties the hook before calling it, so an overlay shown from inside
            // the hook can't start it a second time.
            if (duringOverlay)
                std::exchange(duringOverlay, {})();
        };
        hooks.hideLoadingOverlay = [this] { overlay.append(QStringLiteral("hidden")); };
        sync = std::make_unique<HostedProfileSync>(*controller, kStorageEndpoint, hooks);
        HostedAuth::Dependencies dependencies;
        // Held by value in the config lambda, which lives on in auth after SetUp has returned.
        const QString origin = AuthStandInPeer::shared().origin();
        dependencies.config = [origin] { return standInConfig(origin, kStorageEndpoint); };
        dependencies.clock = &clock;
        // With background refresh off, tokens change only when a test asks, so a token kept from
        // an earlier step can be compared exactly.
        dependencies.autoRefreshToken = false;
        dependencies.onSessionSaved
            = [this](const QString &json) { return sync->updateFromSavedSession(json); };
        auth = std::make_unique<HostedAuth>(std::move(dependencies));
        client = waitFor(auth->hostedServiceClient());
    }

    // Lists through a fresh ProfileStore on each call, so a test compares what was stored and not
    // the copy held in ProfileState. A profile counts as hosted when managedUserId is set.
    QList<StorageProfile> hostedProfiles() const
    {
        QList<StorageProfile> found;
        for (const StorageProfile &profile : ProfileStore().listStoredProfiles()) {
            if (profile.managedUserId)
                found.append(profile);
        }
        return found;
    }

    // A confirmed account, signed in with its password.
    AuthSession newSignedInAccount(const char *hint, QString *emailOut = nullptr)
    {
        const QString email = uniqueEmail(hint);
        signUpAndConfirm(*client, AuthStandInPeer::shared(), email, QStringLiteral("login-Password-1"));
        if (emailOut)
            *emailOut = email;
        return waitFor(client->signInWithPassword(email, QStringLiteral("login-Password-1")));
    }

    // Members are destroyed in reverse order, so auth goes before the sync object and the clock
    // that its dependencies point to. Keep auth declared after both.
    std::shared_ptr<InMemorySecureBackend> backend;
    FakeClock clock { QDateTime::currentMSecsSinceEpoch() };
    std::unique_ptr<ProfileState> profileState;
    std::unique_ptr<ProfileController> controller;
    std::unique_ptr<HostedProfileSync> sync;
    std::unique_ptr<HostedAuth> auth;
    HostedAuthClient *client = nullptr;
    QList<StorageProfile> remoteUpdates;
    QStringList overlay;
    // Runs once while a login has read the session and not yet written the profile.
    std::function<void()> duringOverlay;
};

// Follows one account through login, refresh, a change of current profile and a second session.
// After each step the stored fields are compared with the AuthSession the client returned, not
// with fixed tokens.
TEST_F(HostedLoginTest, FirstLoginCreatesTheProfileAndEverySaveRotatesIt)
{
    QString email;
    const AuthSession first = newSignedInAccount("rotate", &email);
    // Saved before the hosted profile exists: nothing changes.
    EXPECT_TRUE(hostedProfiles().isEmpty());

    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
    // The whole list is compared, so a second overlay, or one that is never hidden, fails here as
    // well.
    EXPECT_EQ(overlay, (QStringList { QStringLiteral("Logging in..."), QStringLiteral("hidden") }));
    EXPECT_FALSE(sync->loginInProgress());
    ASSERT_EQ(hostedProfiles().size(), 1);
    const StorageProfile created = hostedProfiles().first();
    EXPECT_EQ(created.bucketName, QStringLiteral("bucket"));
    // The key id is "quarn-" plus the token's session id claim, and the secret is the refresh
    // token. A claim of "sid-2" would give "quarn-sid-2".
    EXPECT_EQ(created.keyId, QStringLiteral("quarn-") + first.sessionIdClaim());
    EXPECT_EQ(created.applicationKey, first.refreshToken());
    EXPECT_EQ(created.supabaseAccessToken, first.accessToken());
    EXPECT_EQ(created.endpoint, kStorageEndpoint);
    EXPECT_EQ(created.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(created.port, 9321);
    EXPECT_EQ(created.useSSL, false);
    EXPECT_EQ(created.nativeMount, true);
    EXPECT_EQ(created.managedUserId, first.userId());
    EXPECT_EQ(created.managedUserEmail, email);
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(profileState->current());
    EXPECT_EQ(profileState->current()->keyId, created.keyId);

    // A refresh: same session id, the new refresh token as secret, the current profile follows.
    const AuthSession second = waitFor(client->refreshSession());
    const StorageProfile refreshed = hostedProfiles().first();
    EXPECT_EQ(refreshed.keyId, created.keyId);
    EXPECT_EQ(refreshed.applicationKey, second.refreshToken());
    EXPECT_NE(refreshed.applicationKey, created.applicationKey);
    EXPECT_EQ(refreshed.supabaseAccessToken, second.accessToken());
    EXPECT_EQ(profileState->current()->applicationKey, second.refreshToken());
    // The rclone hook has to receive the rotated secret too; otherwise the remote would keep the
    // old token while the store holds the new one.
    EXPECT_EQ(remoteUpdates.last().applicationKey, second.refreshToken());

    // Another profile is current: the stored hosted one still rotates, the current stays.
    const StorageProfile s3 = parseEndpointIntoProfile(StorageProfile(QStringLiteral("other"),
        QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("http://127.0.0.1:9")));
    waitFor(controller->saveAndSelectProfile(s3));
    // Signing out and in again starts a new session, so this time the key id changes along with
    // the secret. The refresh above changed the secret alone.
    waitFor(client->signOut());
    const AuthSession again = waitFor(client->signInWithPassword(email, QStringLiteral("login-Password-1")));
    EXPECT_NE(again.sessionIdClaim(), first.sessionIdClaim());
    EXPECT_EQ(hostedProfiles().first().keyId, QStringLiteral("quarn-") + again.sessionIdClaim());
    EXPECT_EQ(hostedProfiles().first().applicationKey, again.refreshToken());
    // "AK" is the key id of the other profile: the rotation reached the store without taking over
    // the selection.
    EXPECT_EQ(profileState->current()->keyId, QStringLiteral("AK"));

    // Signing in again as the same user updates the one profile in place.
    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
    // Still one profile after the second login, and the next check shows that the login made it
    // current again in place of "AK".
    EXPECT_EQ(hostedProfiles().size(), 1);
    EXPECT_EQ(profileState->current()->managedUserId, first.userId());
    waitFor(client->signOut());
}

// Passes hand-made session JSON directly to updateFromSavedSession, which allows user records and
// broken tokens that a normal sign-in would not produce.
TEST_F(HostedLoginTest, SaveKeepsOrFindsTheEmailAndRefusesUnreadableSessions)
{
    const AuthSession session = newSignedInAccount("email");
    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
    const QString userId = session.userId();
    // Carries the real user's id but a made-up session id, so a changed key id proves that the
    // update came from this JSON.
    const QString token = tokenWith({ { "sub", userId.toStdString() }, { "session_id", "sid-2" } });

    // user is the raw user record to save, and email is the address the profile must hold
    // afterwards.
    struct Case
    {
        const char *user;
        const char *email;
    };
    // Read before the loop overwrites it. The check after the loop shows that the login itself had
    // already stored an address.
    const QString before = hostedProfiles().first().managedUserEmail.value_or(QString());
    // The rows depend on their order. An identity of provider "email" wins over the metadata, a
    // "github" identity is passed over in favour of the metadata, and the last row expects the
    // address left by the second.
    const Case cases[] = {
        { R"({"identities":[{"provider":"email","identity_data":{"email":"identity@example.com"}}],"user_metadata":{"email":"meta@example.com"}})",
            "identity@example.com" },
        { R"({"identities":[{"provider":"github","identity_data":{"email":"gh@example.com"}}],"user_metadata":{"email":"meta@example.com"}})",
            "meta@example.com" },
        // Neither: the stored value stays.
        { R"({"identities":[],"user_metadata":{}})", "meta@example.com" },
    };
    for (const Case &c : cases) {
        nlohmann::json user = nlohmann::json::parse(c.user);
        // The id has to be that of the stored hosted profile, and it is known only at run time, so
        // it is added here and not in the table.
        user["id"] = userId.toStdString();
        const nlohmann::json saved
            = { { "access_token", token.toStdString() }, { "refresh_token", "rt-2" }, { "user", user } };
        waitFor(sync->updateFromSavedSession(QString::fromStdString(saved.dump())));
        EXPECT_EQ(hostedProfiles().first().managedUserEmail, QString::fromLatin1(c.email)) << c.user;
        EXPECT_EQ(hostedProfiles().first().keyId, QStringLiteral("quarn-sid-2"));
        EXPECT_EQ(hostedProfiles().first().applicationKey, QStringLiteral("rt-2"));
    }
    EXPECT_FALSE(before.isEmpty());

    const nlohmann::json user = { { "id", userId.toStdString() } };
    // Each entry breaks one thing: a string that is not a token, a token with no session id, and a
    // session with no refresh token.
    const nlohmann::json refused[] = {
        { { "access_token", "not-a-token" }, { "refresh_token", "r" }, { "user", user } },
        { { "access_token", tokenWith({ { "sub", "x" } }).toStdString() }, { "refresh_token", "r" },
            { "user", user } },
        { { "access_token", token.toStdString() }, { "user", user } },
    };
    for (const nlohmann::json &saved : refused)
        EXPECT_ANY_THROW(waitFor(sync->updateFromSavedSession(QString::fromStdString(saved.dump()))))
            << saved.dump();
    // The first two refused sessions carried the secret "r". Finding "rt-2" here shows that they
    // failed before anything was written.
    EXPECT_EQ(hostedProfiles().first().applicationKey, QStringLiteral("rt-2"));
    waitFor(client->signOut());
}

TEST_F(HostedLoginTest, LoginWithoutSessionOrWhileOneRunsChangesNothing)
{
    AllLogCapture logs;
    // Nobody has signed in yet, so the call ends at the missing session, before the overlay is
    // shown.
    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::initialSession));
    EXPECT_TRUE(logs.contains(QStringLiteral("Empty session")));
    EXPECT_TRUE(overlay.isEmpty());

    newSignedInAccount("overlap");
    // Deliberately not waited for: the second call has to arrive while this one is still running.
    auto firstCall = sync->handleLoginManaged(*auth, AuthChangeEvent::initialSession);
    auto dropped = sync->handleLoginManaged(*auth, AuthChangeEvent::tokenRefreshed);
    // Checked before waiting for the first call, since the wait lets other work run and would hide
    // a second call that had merely been queued.
    EXPECT_TRUE(dropped.isFinished());
    waitFor(firstCall);
    qsizetype started = 0;
    for (const LogRecord &record : logs.records())
        started += record.message.startsWith(QStringLiteral("HandleLoginManaged: "));
    // Three calls were made in this test but two start lines are expected, so one call was turned
    // away before it logged. Each comparison adds 0 or 1 to the sum.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(hostedProfiles().size(), 1);
    waitFor(client->signOut());
}

TEST_F(HostedLoginTest, SignInListenerRoutesByEventAndAssuranceLevel)
{
    QStringList routes;
    SignInAuthListener listener(*auth, *sync, [&](const QString &route) { routes.append(route); });
    // The subscription gets its client asynchronously. Signing in before that could emit an event
    // that the listener never hears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener.findChild<AuthStateSubscription *>()->client() != nullptr; }, 5000));

    // Called directly with no session to see the event mapping alone: of these three events only
    // the password recovery yields a route.
    listener.routeOnAuthStateChange({ AuthChangeEvent::passwordRecovery, std::nullopt });
    listener.routeOnAuthStateChange({ AuthChangeEvent::signedOut, std::nullopt });
    listener.routeOnAuthStateChange({ AuthChangeEvent::mfaChallengeVerified, std::nullopt });
    EXPECT_EQ(routes, QStringList { QStringLiteral("/password-change") });

    // A password sign-in of an account with a verified factor goes to the MFA check.
    QString email;
    // No login call follows, because the listener hears the sign-in and starts the login itself.
    newSignedInAccount("listener", &email);
    // Both conditions are needed: loginInProgress is also false before the login starts, and the
    // profile can be stored while the login is still finishing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !sync->loginInProgress() && hostedProfiles().size() == 1; }, 10000));
    const TotpEnrolment enrolment
        = waitFor(client->enrollTotp(QStringLiteral("Halvane"), QStringLiteral("Halvane")));
    const QString challenge = waitFor(client->challengeFactor(enrolment.id));
    // The factor counts as verified only after a correct code, here computed by oathtool from the
    // enrolment secret. The later sign-in is sent to the MFA check because of it.
    waitFor(client->verifyChallenge(enrolment.id, challenge, oathtoolCode(enrolment.secret)));
    // The account section's factor: the verified one for the hosted profile, none for others.
    const auto factor = waitFor(loadTotpFactorState(*client, profileState->current()));
    ASSERT_TRUE(factor);
    EXPECT_EQ(factor->id, enrolment.id);
    const StorageProfile s3 = parseEndpointIntoProfile(StorageProfile(QStringLiteral("b"),
        QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("http://127.0.0.1:9")));
    // The same signed-in client is passed, so it is the profile without a managed user that makes
    // the result empty.
    EXPECT_FALSE(waitFor(loadTotpFactorState(*client, s3)));
    waitFor(client->signOut());
    // Drops the routes of the first sign-in, so the list below can only come from the next one.
    routes.clear();
    waitFor(client->signInWithPassword(email, QStringLiteral("login-Password-1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !routes.isEmpty(); }, 5000));
    EXPECT_EQ(routes, QStringList { QStringLiteral("/mfa/verify") });
    waitFor(client->signOut());
}

TEST_F(HostedLoginTest, LinksOpenTheirRoutesAndOnlyCodeLinksReachTheClient)
{
    AllLogCapture logs;
    // matched is the expected return value, route the expected callback argument, and exchanges
    // tells whether the code must be handed to the client.
    struct Case
    {
        const char *link;
        bool matched;
        const char *route;
        bool exchanges;
    };
    const Case cases[] = {
        { "halvane://halvane/login/", true, "/login", false },
        { "halvane://halvane/login?code=secret-code-1", true, "/login", true },
        { "halvane://halvane/password-change?code=secret-code-2", true, "/password-change", true },
        { "halvane://sync", true, "/sync", false },
        { "halvane://elsewhere/x", false, "", false },
        // Only the sign-in callbacks are exchanged: a code elsewhere would spend the verifier.
        { "https://example.com/?code=secret-code-3", false, "", false },
        { "halvane://evil/login?code=secret-code-4", false, "", false },
        { "halvane://halvane/sync?code=secret-code-5", false, "", false },
        { "halvane://halvane/login?code=", true, "/login", false },
    };
    const auto count = [&logs](const QString &prefix) {
        qsizetype n = 0;
        for (const LogRecord &record : logs.records())
            n += record.message.startsWith(prefix);
        return n;
    };
    qsizetype exchanges = 0;
    for (const Case &c : cases) {
        QStringList routes;
        // The capture keeps the lines of earlier rows, so each row is judged by the difference
        // from this count.
        const qsizetype started = count(QStringLiteral("_isAuthCallbackDeeplink: "));
        EXPECT_EQ(matchUriAndRedirect([&](const QString &route) { routes.append(route); },
                      QString::fromLatin1(c.link), auth.get()),
            c.matched)
            << c.link;
        EXPECT_EQ(routes, c.matched ? QStringList { QString::fromLatin1(c.route) } : QStringList()) << c.link;
        // The client logs this line when it takes a link, so a difference of 1 means the code
        // reached it and 0 means it was held back.
        EXPECT_EQ(count(QStringLiteral("_isAuthCallbackDeeplink: ")) - started, c.exchanges ? 1 : 0)
            << c.link;
        // Ends at 2 for this table, from the login and password-change rows with a code. The wait
        // below needs that many failures.
        exchanges += c.exchanges;
    }
    // No verifier was stored for these codes: each exchange is refused by the client, and the
    // route change happened anyway.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return count(QStringLiteral("Sign-in link exchange failed: ")) == exchanges; }, 5000));
    // The codes in the table share this prefix, so one search covers them. It runs after the
    // exchanges have failed, so their error messages are searched too.
    EXPECT_FALSE(logs.allText().contains(QStringLiteral("secret-code")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Password change match")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Sync deeplink")));
    EXPECT_FALSE(client->currentSession());
}

TEST_F(HostedLoginTest, NoSessionIsWrittenBackOverANewerOneOrAfterSignOut)
{
    const AuthSession first = newSignedInAccount("generation");
    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
    ASSERT_EQ(hostedProfiles().size(), 1);

    // A rotation saved while a login waits for the profile list: the login writes the new token.
    duringOverlay = [this] { waitFor(client->refreshSession()); };
    // The login reads the first session and shows the overlay; the hook then refreshes and saves a
    // newer token. Writing the session read at the start would put the spent token back.
    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::tokenRefreshed));
    const QString rotated = client->currentSession()->refreshToken();
    // Proves that the hook really refreshed. Without it, the comparison below would also pass if
    // nothing had rotated.
    ASSERT_NE(rotated, first.refreshToken());
    EXPECT_EQ(hostedProfiles().at(0).applicationKey, rotated);

    // A refresh whose reply lands after a sign-out stores nothing.
    QFuture<AuthSession> late = client->refreshSession();
    // Started without waiting for the refresh, so the sign-out is done before the refresh reply is
    // handled.
    waitFor(client->signOutLocally());
    EXPECT_THROW(waitFor(late), AuthError);
    // A second local sign-out, now without a session, must also finish without throwing.
    waitFor(client->signOutLocally());
    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(backend->read(QString::fromLatin1(kAuthSessionKey)), QString::fromLatin1(kEmptyAuthSession));
    // The profile keeps the last token written before the sign-out; neither the sign-out nor the
    // late reply changed it.
    EXPECT_EQ(hostedProfiles().at(0).applicationKey, rotated);
}

// The verifier is created by signUp and is needed once, when the emailed link comes back. A failed
// attempt that erased it would make the real link useless.
TEST_F(HostedLoginTest, APendingSignUpSurvivesAStrayOrFailedLink)
{
    const QString email = uniqueEmail("stray");
    waitFor(
        client->signUp(email, QStringLiteral("login-Password-1"), QStringLiteral("halvane://halvane/login")));
    // A link of another form is not exchanged; one of the right form with a wrong code fails.
    EXPECT_FALSE(matchUriAndRedirect({}, QStringLiteral("halvane://other/?code=made-up"), auth.get()));
    // This link has the accepted form, so the client does try the code and fails on it. That is
    // the case where a verifier could be lost.
    EXPECT_THROW(
        waitFor(client->exchangeCodeForSession(QUrl(QStringLiteral("halvane://halvane/login?code=made-up")))),
        AuthError);
    // The verifier is still there for the real confirmation link.
    const QString location = AuthStandInPeer::shared().followLink(
        AuthStandInPeer::shared().lastLink(email, QStringLiteral("signup")));
    // The location is where the emailed link redirects and it carries the real code. The exchange
    // can only succeed with the verifier that signUp stored.
    const AuthSession session = waitFor(client->exchangeCodeForSession(QUrl(location)));
    EXPECT_EQ(session.userEmail(), email);
    // Spent once it worked.
    EXPECT_FALSE(backend->read(QString::fromLatin1(kCodeVerifierKey)).has_value());
    waitFor(client->signOut());
}

} // namespace
