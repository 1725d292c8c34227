// The browser sign-in: the redirect catcher on 127.0.0.1:53682 answering curl, and the whole
// flow against the real daemon with a local stand-in for the provider's token endpoint. Every
// test that binds 53682 lives in this one binary, so they never run side by side; other
// binaries and checkouts that bind it wait for the machine-wide lock below.
#include "profiles/timeout_error.h"
#include "rclone/oauth/oauth_authorization.h"
#include "rclone/oauth/oauth_redirect_catcher.h"
#include "rclone/oauth/oauth_sign_in.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "support/fake_clock.h"
#include "support/machine_lock.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <httplib.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace halvane;
using namespace halvane::test;

namespace {

// The port is written out here, while rawRequest() takes it from OAuthRedirectCatcher::kPort. The
// two have to agree.
const QString kCatcher = QStringLiteral("http://127.0.0.1:53682");

// Every binary that binds 53682, in any checkout on this machine, runs while holding this lock.
[[maybe_unused]] const ::testing::Environment *const kRedirectPortLock = ::testing::AddGlobalTestEnvironment(
    new MachineLockEnvironment(QStringLiteral("oauth-redirect-port")));

// Fetches a URL and keeps the status line and headers in the output (-i), which the tests match
// on. Error statuses such as 404 still give exit code 0; exit code 7 means that no connection
// could be made. Each call is cut off after five seconds.
ProcessResult curl(const QString &url)
{
    return runProcess(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("-m"), QStringLiteral("5"), url });
}

// The provider's token endpoint: takes any code and hands out a token.
class FakeTokenEndpoint
{
public:
    FakeTokenEndpoint()
        : m_port(freePort())
    {
        m_server.Post("/token", [this](const httplib::Request &request, httplib::Response &response) {
            {
                // Requests are handled on the server's own threads while the test reads the bodies
                // from its thread, so both sides take the mutex.
                std::lock_guard lock(m_mutex);
                m_bodies.append(QString::fromStdString(request.body));
            }
            response.set_content(
                R"({"access_token":"AT-1","token_type":"Bearer","refresh_token":"RT-1","expires_in":3600})",
                "application/json");
        });
        // rclone keeps its connection open; without this the server's stop waits it out.
        m_server.set_keep_alive_max_count(1);
        // The port is bound before the thread starts, so the thread only has to accept
        // connections.
        m_server.bind_to_port("127.0.0.1", m_port);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Construction ends only when the server is running. A stop() that came before that point
        // would have no effect, and the join in the destructor would then wait for a loop that
        // nobody ends.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The stop ends the listen loop and the join waits for the thread to leave it. The members the
    // handler uses are destroyed only after that.
    ~FakeTokenEndpoint()
    {
        m_server.stop();
        m_thread.join();
    }
    // Points the remote's sign-in at this server. Only /token has a handler; /auth is merely the
    // address of the page, which the tests record and never fetch.
    QJsonObject remoteParameters() const
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        return { { "auth_url", base + "/auth" }, { "token_url", base + "/token" } };
    }
    // Returns a copy made under the lock, so the caller can look through it while further requests
    // arrive.
    QStringList bodies() const
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    quint16 m_port;
    httplib::Server m_server;
    std::thread m_thread;
    // Mutable so that the const bodies() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_bodies;
};

// Records what the sign-in would show. The callbacks hold this object's address, so each test
// declares it before the sign-in, which is then destroyed first.
struct Shown
{
    QStringList toasts;
    QStringList errors;
    QStringList overlays;
    int hidden = 0;
    // Pages that would go to the browser. They are only noted, and the test plays the browser's
    // part with curl.
    QList<QUrl> opened;

    OAuthSignInNotices notices()
    {
        return { [this](const QString &t) { toasts << t; }, [this](const QString &t) { errors << t; },
            [this](const QString &t) { overlays << t; }, [this] { ++hidden; },
            [this](const QUrl &u) { opened << u; } };
    }
};

} // namespace

TEST(OAuthRedirectCatcher, AnswersOneRedirectWithACode)
{
    OAuthRedirectCatcher catcher(QStringLiteral("st-1"));
    // The spy is attached before the catcher listens, so no early signal can be missed.
    QSignalSpy redirected(&catcher, &OAuthRedirectCatcher::redirected);
    catcher.listen();

    // Another page's redirect with a state that is not ours is refused; the catcher waits on.
    const ProcessResult forged = curl(kCatcher + QStringLiteral("/?code=evil&state=other"));
    EXPECT_TRUE(forged.out.startsWith("HTTP/1.1 400")) << forged.out.constData();
    EXPECT_TRUE(catcher.isListening());

    // Any path is accepted.
    const ProcessResult ok
        = curl(kCatcher + QStringLiteral("/some/where?code=c%2B1&state=st-1&hostname=eapi.pcloud.com"));
    // The answer is a plain 200 that also carries a Location header. Browsers do not follow that
    // header on a 200, so the page offers the same address as a link.
    EXPECT_TRUE(ok.out.startsWith("HTTP/1.1 200")) << ok.out.constData();
    EXPECT_TRUE(ok.out.contains("Location: halvane:///"));
    EXPECT_TRUE(ok.out.contains("Content-Type: text/html"));
    EXPECT_TRUE(ok.out.contains("<h2>Please return to <a href=\"halvane:///\">Halvane</a>!</h2>"));

    // The signal may already have arrived during the curl call. QSignalSpy::wait() returns true
    // only for a new signal, so the count has to be looked at first.
    ASSERT_TRUE(redirected.size() == 1 || redirected.wait(5000));
    const auto event = redirected.first().first().value<OAuthRedirectEvent>();
    // The code arrives decoded: c%2B1 in the query is c+1 in the event.
    EXPECT_EQ(event.code, QStringLiteral("c+1"));
    EXPECT_EQ(event.hostname, QStringLiteral("eapi.pcloud.com"));

    // The catcher has closed: a second request finds nobody listening.
    catcher.close();
    // Exit code 7 is curl's failure to connect, so this proves a closed port and not a refused
    // request.
    EXPECT_EQ(curl(kCatcher + QStringLiteral("/?code=again&state=st-1")).exitCode, 7);
}

TEST(OAuthRedirectCatcher, ARedirectWithoutCodeGets404AndCloses)
{
    OAuthRedirectCatcher catcher(QStringLiteral("st-2"));
    QSignalSpy missing(&catcher, &OAuthRedirectCatcher::codeMissing);
    QSignalSpy redirected(&catcher, &OAuthRedirectCatcher::redirected);
    catcher.listen();
    // The state is the right one, so the answer depends on the missing code alone. With a wrong
    // state the catcher would answer 400 and go on waiting, as the test above shows.
    const ProcessResult answer = curl(kCatcher + QStringLiteral("/?error=access_denied&state=st-2"));
    EXPECT_TRUE(answer.out.startsWith("HTTP/1.1 404")) << answer.out.constData();
    EXPECT_TRUE(missing.size() == 1 || missing.wait(5000));
    catcher.close();
    EXPECT_EQ(redirected.size(), 0);
    // Even a request with a good code and state comes too late after the close.
    EXPECT_EQ(curl(kCatcher + QStringLiteral("/?code=late&state=st-2")).exitCode, 7);
}

TEST(OAuthRedirectCatcher, ATakenPortFailsTheListen)
{
    OAuthRedirectCatcher first(QStringLiteral("a"));
    first.listen();
    OAuthRedirectCatcher second(QStringLiteral("b"));
    // The failure comes straight out of listen() as an exception, with no signal or event loop
    // needed.
    EXPECT_THROW(second.listen(), RcloneError);
}

TEST(OAuthAuthorization, HelpTextsAndStates)
{
    // Only the first part of the state is swapped; the rest, with its trailing empty fields, has
    // to survive unchanged. A state without that prefix is returned as it is.
    EXPECT_EQ(
        oauthDoState(QStringLiteral("*oauth-islocal,teamdrive,,")), QStringLiteral("*oauth-do,teamdrive,,"));
    EXPECT_EQ(oauthDoState(QStringLiteral("other")), QStringLiteral("other"));
    // The command is picked out of the surrounding help text. Its first quoted word is the
    // back-end type; the second, when there is one, is the settings blob, which is handed back
    // still encoded.
    const auto plain = parseAuthorizeArguments(
        QStringLiteral("on the machine:\n\n\trclone authorize \"drive\"\n\nThen paste"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->type, QStringLiteral("drive"));
    EXPECT_FALSE(plain->settings);
    const auto blob
        = parseAuthorizeArguments(QStringLiteral("\trclone authorize \"box\" \"eyJhIjoiYiJ9\"\n"));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->settings, QStringLiteral("eyJhIjoiYiJ9"));
    EXPECT_FALSE(parseAuthorizeArguments(QStringLiteral("nothing to run")));

    // The blob travels in rclone's environment, so a client secret never sits on a command line.
    const QByteArray settings = QByteArray(R"({"client_id":"id-1","client_secret":"s3cr3t","auth-url":"u"})").toBase64();
    // Each key becomes RCLONE_, the back-end type and the key's name in capitals, with hyphens
    // turned into underscores: "auth-url" for box gives RCLONE_BOX_AUTH_URL.
    const auto env = authorizeSettingsAsEnvironment(QStringLiteral("box"), QString::fromLatin1(settings));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->value(QStringLiteral("RCLONE_BOX_CLIENT_ID")), QStringLiteral("id-1"));
    EXPECT_EQ(env->value(QStringLiteral("RCLONE_BOX_CLIENT_SECRET")), QStringLiteral("s3cr3t"));
    EXPECT_EQ(env->value(QStringLiteral("RCLONE_BOX_AUTH_URL")), QStringLiteral("u"));
    // A blob that cannot be decoded gives no environment at all. The same holds for a key with a
    // space in it, which could not form a proper variable name.
    EXPECT_FALSE(authorizeSettingsAsEnvironment(QStringLiteral("box"), QStringLiteral("not base64!")));
    EXPECT_FALSE(authorizeSettingsAsEnvironment(
        QStringLiteral("box"), QString::fromLatin1(QByteArray(R"({"bad name":"x"})").toBase64())));
    // The state is given back decoded, %2D as a hyphen, because it has to equal the decoded state
    // of the later redirect.
    EXPECT_EQ(authorizationUrlState(QStringLiteral("https://p.example/auth?client_id=x&state=a%2Db_c")),
        QStringLiteral("a-b_c"));
}

TEST(OAuthSignIn, SignsInThroughTheBrowserAndStoresTheToken)
{
    // The provider stands first so that it is destroyed last: the sign-in may need its token
    // endpoint up to the end.
    FakeTokenEndpoint provider;
    Shown shown;
    RcloneOAuthSignIn signIn(shown.notices());
    QSignalSpy opened(&signIn, &RcloneOAuthSignIn::browserOpened);
    QFuture<bool> done = signIn.loginRcloneRemoteInBrowser(
        QStringLiteral("drive"), QStringLiteral("drive_ab12"), false, provider.remoteParameters());
    // This waits on real time, since the daemon has to work out the provider's page first.
    ASSERT_TRUE(opened.wait(30000)) << "the sign-in did not reach the browser";
    ASSERT_EQ(shown.opened.size(), 1);

    // The page is the provider's, with our catcher as the way back.
    const QUrl page = shown.opened.first();
    const QUrlQuery query(page);
    EXPECT_EQ(page.path(), QStringLiteral("/auth"));
    EXPECT_EQ(
        query.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("http://127.0.0.1:53682/"));
    // The state is new to the test and has to be read from the page's address. The catcher accepts
    // only a redirect that brings the same value back.
    const QString state = query.queryItemValue("state", QUrl::FullyDecoded);
    ASSERT_FALSE(state.isEmpty());
    EXPECT_TRUE(signIn.isWaitingForRedirect());

    // The browser comes back from the provider with a code.
    const ProcessResult back = curl(kCatcher + QStringLiteral("/?code=CODE-42&state=") + state);
    EXPECT_TRUE(back.out.startsWith("HTTP/1.1 200")) << back.out.constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 30000));
    EXPECT_TRUE(done.result());

    // One redirect leads to exactly one token request, and that request carries the code from the
    // redirect.
    ASSERT_EQ(provider.bodies().size(), 1);
    EXPECT_TRUE(provider.bodies().first().contains(QStringLiteral("code=CODE-42")));
    // The result is read back from the daemon's configuration, so the token has to be stored there
    // and not just held by the sign-in.
    const QJsonObject remote = rcloneRemotesConfig(getRcloneBridge()).value("drive_ab12").toObject();
    EXPECT_EQ(remote.value("type"), QStringLiteral("drive"));
    EXPECT_TRUE(remote.value("token").toString().contains(QStringLiteral("AT-1")));
    // The overlay appears once and is taken down once; a count of zero would leave it on the
    // screen.
    EXPECT_EQ(shown.overlays, QStringList { "Processing login..." });
    EXPECT_EQ(shown.hidden, 1);
    EXPECT_EQ(shown.toasts, QStringList { "Back-end 'drive_ab12' configured" });
    EXPECT_TRUE(shown.errors.isEmpty()) << shown.errors.join(' ').toStdString();
    EXPECT_FALSE(signIn.isWaitingForRedirect());

    // Signing the remote in again keeps its own settings and takes the new token.
    QFuture<bool> again
        = signIn.loginRcloneRemoteInBrowser(QStringLiteral("drive"), QStringLiteral("drive_ab12"), true);
    // The spy still holds the first signal, but wait() asks for a new one. For the same reason the
    // page is taken from the end of the list.
    ASSERT_TRUE(opened.wait(30000));
    const QString secondState = QUrlQuery(shown.opened.last()).queryItemValue("state", QUrl::FullyDecoded);
    curl(kCatcher + QStringLiteral("/?code=CODE-43&state=") + secondState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.isFinished(); }, 30000));
    EXPECT_TRUE(again.result());
    // No provider parameters were passed this time. The code can reach this endpoint only if the
    // stored token_url was kept.
    EXPECT_TRUE(provider.bodies().last().contains(QStringLiteral("code=CODE-43")));
    EXPECT_EQ(rcloneRemotesConfig(getRcloneBridge()).value("drive_ab12").toObject().value("token_url"),
        provider.remoteParameters().value("token_url"));
}

TEST(OAuthSignIn, TimesOutAfter120SecondsOfTheInjectedClock)
{
    FakeTokenEndpoint provider;
    // Declared before the sign-in, which refers to it and must be gone first.
    FakeClock clock;
    Shown shown;
    RcloneOAuthSignIn signIn(shown.notices(), clock);
    QSignalSpy opened(&signIn, &RcloneOAuthSignIn::browserOpened);
    QFuture<bool> done = signIn.loginRcloneRemoteInBrowser(
        QStringLiteral("drive"), QStringLiteral("drive_late"), false, provider.remoteParameters());
    ASSERT_TRUE(opened.wait(30000));

    // At 119 seconds the sign-in still waits; the short real wait gives queued events a chance to
    // prove otherwise. One more second makes 120 and ends it.
    clock.advance(std::chrono::seconds(119));
    QTest::qWait(20);
    EXPECT_FALSE(done.isFinished());
    EXPECT_TRUE(signIn.isWaitingForRedirect());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
    // result() rethrows the stored error. The user gets the message as well, through the notices
    // checked next.
    EXPECT_THROW(done.result(), TimeoutError);
    EXPECT_EQ(shown.errors, QStringList { "Inactivity timeout. You need to finalize website login." });

    // A redirect after the time-out reaches nobody and configures nothing.
    EXPECT_EQ(curl(kCatcher + QStringLiteral("/?code=late")).exitCode, 7);
    EXPECT_TRUE(provider.bodies().isEmpty());
}

TEST(OAuthSignIn, ATakenPortFailsTheSignInWithoutAMessage)
{
    FakeTokenEndpoint provider;
    OAuthRedirectCatcher squatter(QStringLiteral("x"));
    // Holds the redirect port for the whole test, so the sign-in's own catcher cannot bind it.
    squatter.listen();
    Shown shown;
    RcloneOAuthSignIn signIn(shown.notices());
    QFuture<bool> done = signIn.loginRcloneRemoteInBrowser(
        QStringLiteral("drive"), QStringLiteral("drive_port"), false, provider.remoteParameters());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 30000));
    // The error is caught by hand because its text matters too: it has to be the failed bind and
    // not some other RcloneError.
    try {
        done.result();
        FAIL() << "the sign-in went on with the port taken";
    } catch (const RcloneError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("address already in use")))
            << error.message().toStdString();
    }
    EXPECT_TRUE(shown.errors.isEmpty());
    // The port is claimed before the page is opened, so the user is not sent to a sign-in that
    // could not come back.
    EXPECT_TRUE(shown.opened.isEmpty());
}

TEST(OAuthSignIn, BackEndsWithoutWebsiteSignInAreRefused)
{
    Shown shown;
    RcloneOAuthSignIn signIn(shown.notices());
    // The refusal travels in the future; the call itself returns normally.
    QFuture<bool> done
        = signIn.loginRcloneRemoteInBrowser(QStringLiteral("local"), QStringLiteral("no_web"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 30000));
    EXPECT_THROW(done.result(), RcloneError);
}

namespace {

// Sends the bytes as they are and gives the first line of the answer.
QByteArray rawRequest(const QByteArray &bytes)
{
    // A bare socket sends exactly the headers given, including a Content-Length that the body
    // never fulfils.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, OAuthRedirectCatcher::kPort);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    // Stops at the first line end, since only the status line is wanted. It also gives up when
    // five seconds pass without new data or the connection closes.
    while (!answer.contains("\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

} // namespace

TEST(OAuthRedirectCatcher, OtherMethodsAndLargeRequestsAreRefusedUnread)
{
    OAuthRedirectCatcher catcher(QStringLiteral("st-3"));
    QSignalSpy redirected(&catcher, &OAuthRedirectCatcher::redirected);
    catcher.listen();

    // A gigabyte announced and a first piece of it sent: the answer comes without the rest.
    const QByteArray piece(64 * 1024, 'x');
    // The announced length is 1024 * 1024 * 1024 = 1073741824 bytes, but only 65536 are sent. The
    // code and state are valid, so the method alone causes the refusal. It is judged before the
    // size, as the same length in a GET gives 413 instead.
    EXPECT_EQ(rawRequest("POST /?code=c&state=st-3 HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n"
                  + piece),
        "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(rawRequest("GET /?code=c&state=st-3 HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n"
                  + piece),
        "HTTP/1.1 413 Payload Too Large");
    // A refused request neither uses up the catcher nor reports a redirect.
    EXPECT_TRUE(catcher.isListening());
    EXPECT_EQ(redirected.size(), 0);

    // The real redirect still gets through.
    const ProcessResult ok = curl(kCatcher + QStringLiteral("/?code=c&state=st-3"));
    EXPECT_TRUE(ok.out.startsWith("HTTP/1.1 200")) << ok.out.constData();
    EXPECT_TRUE(redirected.size() == 1 || redirected.wait(5000));
}
