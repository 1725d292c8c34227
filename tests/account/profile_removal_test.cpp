// Profile removal in its order, with the real rclone daemon (checked with `rclone config dump`)
// and the auth stand-in: the hosted profile signs out and leaves "empty"; the app's remotes are
// made again only for the profiles that remain; the user's own remotes stay. A sign-out that
// fails is tried once more, logged, and the removal goes on. Account deletion ends on "/profiles".
#include "account/account_state.h"
#include "account/auth_error.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "account/hosted_profile.h"
#include "account/profile_removal.h"
#include "account_fixture.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_state.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "support/fake_clock.h"
#include "support/rclone_cli.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QJsonDocument>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halvane;
using namespace halvane::test;

namespace {

// Removes profiles and deletes an account end to end, then checks the order of the steps and what
// is left in the store, the secure backend and the rclone configuration. The order comes from one
// shared list, fed by the controller's reset hook, the profile state's change signal, wrapped
// removal hooks and the client's sign-out event. SetUp builds only the profile side; a test calls
// makeServices for the rest before it removes anything, and can put a session in the backend
// first.
const QString kHostedEndpoint = QStringLiteral("http://127.0.0.1:9444");
const QString kS3Endpoint = QStringLiteral("http://127.0.0.1:9555");

// Runs the rclone command line on the daemon's own configuration file, so the checks see what was
// really saved there. Output that is not a JSON object gives an empty one.
QJsonObject rcloneDump()
{
    const ProcessResult result = RcloneCli(RcloneDaemon::instance().settings().configPath)
                                     .run({ QStringLiteral("config"), QStringLiteral("dump") });
    return QJsonDocument::fromJson(result.out).object();
}

// The endpoints of the app's remotes in the dump.
QStringList managedEndpoints(const QJsonObject &dump)
{
    QStringList endpoints;
    for (auto it = dump.begin(); it != dump.end(); ++it) {
        const QJsonObject remote = it.value().toObject();
        // User-made remotes are left out, as are app remotes without an endpoint, so the result
        // can be compared with the profiles' endpoints.
        if (isAppManagedRemote(remote) && remote.contains(QStringLiteral("endpoint")))
            endpoints.append(remote.value(QStringLiteral("endpoint")).toString());
    }
    return endpoints;
}

class ProfileRemovalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
        // Starts signed out. A test that needs a session overwrites this value before
        // makeServices.
        backend->write(QString::fromLatin1(kAuthSessionKey), QString::fromLatin1(kEmptyAuthSession));
        controller = std::make_unique<ProfileController>(profileState);
        controller->addResetHook([this] {
            steps.append(QStringLiteral("reset"));
            return QtFuture::makeReadyFuture();
        });
        // One removal may signal several changes in a row, and these are folded into one step: two
        // changes after "signOut" still give "signOut", "stored". Changes outside remove() are
        // ignored.
        QObject::connect(&profileState, &ProfileState::changed, [this] {
            if (recording && (steps.isEmpty() || steps.last() != QStringLiteral("stored")))
                steps.append(QStringLiteral("stored"));
        });
    }

    // Builds sync first, then auth, then the account state that refers to both. It also waits for
    // the client, so a session a test wants to start with must already be in the backend.
    void makeServices(const QString &origin)
    {
        HostedProfileSync::Hooks hooks;
        // Makes the real remote. The continuation drops the returned name, because the hook only
        // has to report completion.
        hooks.ensureRcloneRemote = [](const StorageProfile &profile) {
            return ensureRcloneRemoteForProfileAsync(profile).then([](const QString &) {});
        };
        sync = std::make_unique<HostedProfileSync>(*controller, kHostedEndpoint, hooks);
        HostedAuth::Dependencies dependencies;
        dependencies.config = [origin] { return standInConfig(origin, kHostedEndpoint); };
        dependencies.clock = &clock;
        dependencies.autoRefreshToken = false;
        dependencies.onSessionSaved
            = [this](const QString &json) { return sync->updateFromSavedSession(json); };
        auth = std::make_unique<HostedAuth>(std::move(dependencies));
        state = std::make_unique<AccountState>(*controller, *auth, *sync);
        // The real rclone steps, each noted as it runs.
        const AccountState::RemovalHooks real = AccountState::rcloneRemovalHooks();
        // Each wrapper notes its step before calling the real hook, so the list shows the order in
        // which steps start, and a step that fails is still listed.
        AccountState::RemovalHooks hooks2;
        hooks2.deleteRcloneRemote = [this, real](const QString &name) {
            steps.append(QStringLiteral("deleteRemote:") + name);
            return real.deleteRcloneRemote(name);
        };
        hooks2.deleteManagedRcloneRemotes = [this, real] {
            steps.append(QStringLiteral("deleteManaged"));
            return real.deleteManagedRcloneRemotes();
        };
        // Passed on unwrapped: it is a question and not a removal step, so it must not appear in
        // the expected lists.
        hooks2.rcloneRemotesEnabled = real.rcloneRemotesEnabled;
        hooks2.refreshRcloneRemotes = [this, real] {
            steps.append(QStringLiteral("refresh"));
            return real.refreshRcloneRemotes();
        };
        // This hook and the two after it only note that they were called; nothing real stands
        // behind them here.
        hooks2.cancelNotifyReceiver = [this] { steps.append(QStringLiteral("receiver")); };
        hooks2.resetTransferList = [this] { steps.append(QStringLiteral("transfers")); };
        hooks2.clearOfflineEntryKeys = [this] { steps.append(QStringLiteral("offline")); };
        state->setRemovalHooks(hooks2);
        HostedAuthClient *client = waitFor(auth->hostedServiceClient());
        // The sign-out is seen through the client's event and not through a hook, so "signOut"
        // means that the client announced the end of the session.
        QObject::connect(client, &HostedAuthClient::authStateChanged, [this](const AuthStateEvent &event) {
            if (recording && event.event == AuthChangeEvent::signedOut)
                steps.append(QStringLiteral("signOut"));
        });
    }

    // Clears the list and records only while the removal runs, so logins and profile changes made
    // in preparation don't appear. The wait is long because the real rclone daemon does part of
    // the work.
    QStringList remove(const StorageProfile &profile)
    {
        steps.clear();
        recording = true;
        waitFor(removeProfileAndSignOut(*state, profile), 60000);
        recording = false;
        return steps;
    }

    QList<StorageProfile> stored() const { return ProfileStore().listStoredProfiles(); }

    // Destroyed in reverse order: the account state first, then auth, sync and the controller it
    // was built on. Keep this order when adding members.
    std::shared_ptr<InMemorySecureBackend> backend;
    FakeClock clock { QDateTime::currentMSecsSinceEpoch() };
    ProfileState profileState;
    std::unique_ptr<ProfileController> controller;
    std::unique_ptr<HostedProfileSync> sync;
    std::unique_ptr<HostedAuth> auth;
    std::unique_ptr<AccountState> state;
    QStringList steps;
    bool recording = false;
};

// Removes three kinds of profile one after another from the same store. Each stage relies on what
// the one before it left, so the stages can't be reordered.
TEST_F(ProfileRemovalTest, HostedS3AndRcloneProfilesLeaveNoTraceInTheirOrder)
{
    makeServices(AuthStandInPeer::shared().origin());
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString email = uniqueEmail("removal");
    signUpAndConfirm(*client, AuthStandInPeer::shared(), email, QStringLiteral("removal-Password-1"));
    waitFor(client->signInWithPassword(email, QStringLiteral("removal-Password-1")));

    // An S3 profile with its app-made remotes, a user's own remote, and an rclone profile of another.
    const StorageProfile s3 = parseEndpointIntoProfile(
        StorageProfile(QStringLiteral("data"), QStringLiteral("AK"), QStringLiteral("SK"), kS3Endpoint));
    // Stored without being selected, so the hosted login below decides which profile is current.
    waitFor(controller->addProfilesToStore({ s3 }));
    (void)waitFor(ensureRcloneRemoteForProfileAsync(s3));
    const QString ownFolder = makeTempDir(QStringLiteral("own"));
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("mine"), QStringLiteral("alias"),
        QJsonObject { { QStringLiteral("remote"), ownFolder } });
    // Both aliases point to the same folder. "userremote" gets a profile below, while "mine" never
    // does, and that is why it must survive every removal.
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("userremote"), QStringLiteral("alias"),
        QJsonObject { { QStringLiteral("remote"), ownFolder } });
    StorageProfile rclone;
    rclone.rcloneRemoteName = QStringLiteral("userremote");
    rclone.rcloneRemoteType = QStringLiteral("alias");
    waitFor(controller->addProfilesToStore({ rclone }));

    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
    const auto hosted = profileState.current();
    ASSERT_TRUE(hosted && hosted->managedUserId);
    // A saved session brings the hosted profile's remote up to date.
    waitFor(client->refreshSession());
    // The remote must exist before the removal, or its absence afterwards would prove nothing.
    ASSERT_TRUE(managedEndpoints(rcloneDump()).contains(kHostedEndpoint));
    // An entry under this extra key has to disappear together with the hosted profile; it is
    // checked below.
    backend->write(QStringLiteral("credentials"), QStringLiteral("legacy"));

    // The session ends before the profile leaves the store. No "deleteRemote" step appears, since
    // a hosted profile has no rclone remote name of its own.
    EXPECT_EQ(remove(*hosted),
        (QStringList { QStringLiteral("reset"), QStringLiteral("signOut"), QStringLiteral("stored"),
            QStringLiteral("deleteManaged"), QStringLiteral("refresh"), QStringLiteral("receiver"),
            QStringLiteral("transfers"), QStringLiteral("offline") }));
    EXPECT_EQ(storedSession(), QStringLiteral("empty"));
    // The removed profile was the current one, so the stored selection goes as well.
    EXPECT_FALSE(backend->values().contains(QStringLiteral("selectedCredentialsId")));
    EXPECT_FALSE(backend->values().contains(QStringLiteral("credentials")));
    EXPECT_FALSE(profileState.current());
    EXPECT_EQ(stored().size(), 2);
    QJsonObject dump = rcloneDump();
    EXPECT_FALSE(managedEndpoints(dump).contains(kHostedEndpoint));
    // "deleteManaged" took away the app's remotes, this one included; it is back because the
    // refresh made it again for the S3 profile that is still stored.
    EXPECT_TRUE(managedEndpoints(dump).contains(kS3Endpoint)) << QJsonDocument(dump).toJson().toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("mine")));
    EXPECT_TRUE(dump.contains(QStringLiteral("userremote")));

    // A non-current S3 profile goes; the selection stays.
    waitFor(controller->saveAndSelectProfile(rclone));
    const QString selected = backend->values().value(QStringLiteral("selectedCredentialsId"));
    ASSERT_FALSE(selected.isEmpty());
    // The same steps without "signOut", because this profile has no managed user.
    EXPECT_EQ(remove(s3),
        (QStringList { QStringLiteral("reset"), QStringLiteral("stored"), QStringLiteral("deleteManaged"),
            QStringLiteral("refresh"), QStringLiteral("receiver"), QStringLiteral("transfers"),
            QStringLiteral("offline") }));
    EXPECT_EQ(backend->values().value(QStringLiteral("selectedCredentialsId")), selected);
    // No stored profile needs an app-made remote any more, so the refresh makes none again.
    EXPECT_TRUE(managedEndpoints(rcloneDump()).isEmpty());

    // The rclone profile deletes its own remote by name; the user's other remote stays.
    EXPECT_EQ(remove(rclone).mid(0, 3),
        (QStringList {
            QStringLiteral("reset"), QStringLiteral("deleteRemote:userremote"), QStringLiteral("stored") }));
    // Read again, since the earlier dump was taken before the last two removals.
    dump = rcloneDump();
    EXPECT_FALSE(dump.contains(QStringLiteral("userremote")));
    EXPECT_TRUE(dump.contains(QStringLiteral("mine")));
    EXPECT_TRUE(stored().isEmpty());
    // The removal rightly leaves this remote, so the test deletes it; the daemon is a shared
    // instance and would keep it for later tests.
    rcloneConfigDelete(getRcloneBridge(), QStringLiteral("mine"));
}

// Uses a hand-made session and profile instead of a login, because the server here answers nothing
// but the sign-out request.
TEST_F(ProfileRemovalTest, FailedSignOutIsTriedOnceMoreLoggedAndTheRemovalGoesOn)
{
    // A service that fails every sign-out.
    httplib::Server server;
    // Atomic because the server thread counts while the test thread reads.
    std::atomic<int> logouts { 0 };
    server.Post("/auth/v1/logout", [&](const httplib::Request &, httplib::Response &response) {
        ++logouts;
        response.status = 503;
        response.set_content(R"({"msg":"Service unavailable"})", "application/json");
    });
    const quint16 port = freePort();
    server.bind_to_port("127.0.0.1", port);
    std::thread serving([&] { server.listen_after_bind(); });
    // Waits until the server accepts requests, so neither the sign-out nor the stop() at the end
    // can come too early.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Expires 3600 seconds from now, so the session still counts as valid when the removal tries
    // to end it.
    const nlohmann::json session = { { "access_token", "h.eyJzZXNzaW9uX2lkIjoicyJ9.s" },
        { "expires_in", 3600 }, { "expires_at", QDateTime::currentSecsSinceEpoch() + 3600 },
        { "refresh_token", "r" }, { "token_type", "bearer" }, { "user", { { "id", "user-1" } } } };
    // Written before makeServices, so the client finds it at start and there is a session to sign
    // out of.
    backend->write(QString::fromLatin1(kAuthSessionKey), QString::fromStdString(session.dump()));
    StorageProfile hosted = parseEndpointIntoProfile(StorageProfile(
        QStringLiteral("bucket"), QStringLiteral("quarn-s"), QStringLiteral("r"), kHostedEndpoint));
    // Equal to the user id in the session above. This field makes the profile a hosted one, and so
    // makes its removal sign out.
    hosted.managedUserId = QStringLiteral("user-1");
    waitFor(controller->saveAndSelectProfile(hosted));
    makeServices(QStringLiteral("http://127.0.0.1:%1").arg(port));

    AllLogCapture logs;
    const QStringList order = remove(hosted);
    // The first attempt and one repeat; a third request would mean the retry has no limit.
    EXPECT_EQ(logouts.load(), 2);
    qsizetype severe = 0;
    for (const LogRecord &record : logs.records()) {
        if (record.message.startsWith(QStringLiteral("Logout request has failed. Error: "))) {
            ++severe;
            EXPECT_EQ(record.level, LogLevel::Severe);
            EXPECT_TRUE(record.message.contains(QStringLiteral("Service unavailable")));
        }
    }
    // Two failed requests but one severe line: the error is reported once, after the repeat has
    // failed as well.
    EXPECT_EQ(severe, 1);
    // The client still announces the sign-out although the service refused it, and that happens
    // before the profile is removed.
    EXPECT_EQ(order.mid(0, 3),
        (QStringList { QStringLiteral("reset"), QStringLiteral("signOut"), QStringLiteral("stored") }));
    // The local session is cleared too, so the refusal leaves no tokens in the backend.
    EXPECT_EQ(storedSession(), QStringLiteral("empty"));
    EXPECT_TRUE(stored().isEmpty());
    // stop() has to come before join(), because the serving thread returns only when the server
    // stops. Destroying a thread that was not joined would end the program.
    server.stop();
    serving.join();
}

TEST_F(ProfileRemovalTest, AccountDeletionRemovesTheUserAndOpensTheAccountsPage)
{
    makeServices(AuthStandInPeer::shared().origin());
    HostedAuthClient *client = waitFor(auth->hostedServiceClient());
    const QString email = uniqueEmail("deletion");
    signUpAndConfirm(*client, AuthStandInPeer::shared(), email, QStringLiteral("deletion-Password-1"));
    waitFor(client->signInWithPassword(email, QStringLiteral("deletion-Password-1")));
    waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
    // Makes sure there is a current profile to lose; otherwise the check after the deletion would
    // pass without any work done.
    ASSERT_TRUE(profileState.current());

    QStringList routes;
    // Waits for the account deletion and the whole profile removal, rclone steps included, hence
    // the long limit.
    waitFor(deleteAccountAndProfile(*state, [&](const QString &route) { routes.append(route); }), 60000);
    // Comparing the whole list also shows that the page is opened exactly once.
    EXPECT_EQ(routes, QStringList { QStringLiteral("/profiles") });
    EXPECT_FALSE(profileState.current());
    EXPECT_EQ(storedSession(), QStringLiteral("empty"));
    // The account is gone on the service.
    EXPECT_THROW(
        waitFor(client->signInWithPassword(email, QStringLiteral("deletion-Password-1"))), AuthError);
}

} // namespace
