#include "journey_steps_hosted.h"

#include "support/aws_cli.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

namespace halvane::test {

namespace {

QString bearer(const QString &token)
{
    return QStringLiteral("Authorization: Bearer ") + token;
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

} // namespace

QJsonObject curlJson(
    const QString &method, const QString &url, const QStringList &headers, const QJsonObject &body)
{
    // "silent" drops the progress meter while "show-error" keeps the error text for the failure
    // message, and the noproxy star makes curl ignore any proxy set in the environment. Both
    // values go into one arg() call, which replaces in a single pass, so a percent escape in the
    // URL is not taken for a placeholder.
    QString config = QStringLiteral("silent\nshow-error\nnoproxy = \"*\"\nrequest = %1\nurl = %2\n")
                         .arg(quoted(method), quoted(url));
    config += QStringLiteral("write-out = \"\\n%{http_code}\"\n");
    for (const QString &header : headers)
        config += QStringLiteral("header = ") + quoted(header) + u'\n';
    // An empty object means no body at all, so this function cannot send a bare {}. With a body
    // the content type is named explicitly, because curl would otherwise announce form data.
    if (!body.isEmpty()) {
        config += QStringLiteral("header = \"Content-Type: application/json\"\n");
        config += QStringLiteral("data = ")
            + quoted(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))) + u'\n';
    }
    const ProcessResult result = runProcess(
        QStringLiteral("curl"), { QStringLiteral("--config"), QStringLiteral("-") }, {}, config.toUtf8());
    // curl is not told to fail on HTTP errors, so a 404 exits with 0 and comes back through
    // "status". Only a call that curl could not complete ends here, and its empty reply reads as
    // status 0.
    if (result.exitCode != 0) {
        ADD_FAILURE() << "curl " << method.toStdString() << ' ' << url.toStdString() << ": "
                      << result.err.toStdString();
        return {};
    }
    // The write-out puts a line break and the status code after the body, so the last line break
    // separates the two: {"id":"x"}, a line break and 200 give the object with id "x" and the
    // number 200. Line breaks inside the body do no harm. A body that is empty or not a JSON
    // object leaves just the status, and a "status" field of the body's own is overwritten.
    const qsizetype cut = result.out.lastIndexOf('\n');
    QJsonObject reply = QJsonDocument::fromJson(result.out.left(cut)).object();
    reply.insert(QStringLiteral("status"), result.out.mid(cut + 1).toInt());
    return reply;
}

// The order is fixed, since each call needs something from the one before: sign-up, the mailed
// link, the password sign-in for a token, the factor, a challenge for it and the code that
// verifies it. A failed check does not stop the sequence, so the account may come back with empty
// fields in a test already marked as failed.
HostedAccount makeMfaAccount(const AuthStandInPeer &peer, const char *hint)
{
    // The counter separates accounts within a process and the process id those of test processes
    // running side by side: hint "mfa" in process 4242 gives mfa-4242-1, then mfa-4242-2.
    static std::atomic<int> counter { 0 };
    HostedAccount account;
    account.email = QStringLiteral("%1-%2-%3@example.com")
                        .arg(QString::fromLatin1(hint))
                        .arg(QCoreApplication::applicationPid())
                        .arg(++counter);
    account.password = QStringLiteral("journey-Password-1");
    const QString auth = peer.origin() + QStringLiteral("/auth/v1");
    const QString key = QStringLiteral("apikey: ") + AuthStandInPeer::anonymousKey();
    const QStringList anonymous { key, bearer(AuthStandInPeer::anonymousKey()) };
    const QJsonObject credentials { { QStringLiteral("email"), account.email },
        { QStringLiteral("password"), account.password } };

    const QJsonObject user
        = curlJson(QStringLiteral("POST"), auth + QStringLiteral("/signup"), anonymous, credentials);
    EXPECT_EQ(user.value(QStringLiteral("status")).toInt(), 200);
    account.userId = user.value(QStringLiteral("id")).toString();
    // The mailed link confirms the address.
    (void)peer.followLink(peer.lastLink(account.email, QStringLiteral("signup")));
    const QString token = curlJson(
        QStringLiteral("POST"), auth + QStringLiteral("/token?grant_type=password"), anonymous, credentials)
                              .value(QStringLiteral("access_token"))
                              .toString();
    EXPECT_FALSE(token.isEmpty()) << "the new account could not sign in";
    // The factor belongs to a user, so from here on the user's token takes the place of the
    // anonymous one, while the apikey header stays the same.
    const QStringList signedIn { key, bearer(token) };
    const QJsonObject factor = curlJson(QStringLiteral("POST"), auth + QStringLiteral("/factors"), signedIn,
        { { QStringLiteral("factor_type"), QStringLiteral("totp") },
            { QStringLiteral("issuer"), QStringLiteral("Halvane") } });
    const QString factorId = factor.value(QStringLiteral("id")).toString();
    // Kept in the account because codes are computed from it twice: below to verify the factor,
    // and later when the application signs in.
    account.totpSecret
        = factor.value(QStringLiteral("totp")).toObject().value(QStringLiteral("secret")).toString();
    const QString challenge = curlJson(
        QStringLiteral("POST"), auth + QStringLiteral("/factors/%1/challenge").arg(factorId), signedIn)
                                  .value(QStringLiteral("id"))
                                  .toString();
    // The code depends on the time, so it is computed only as the request is built. The reply
    // brings an access token of its own, and the sign-out below uses that one.
    const QJsonObject verified = curlJson(QStringLiteral("POST"),
        auth + QStringLiteral("/factors/%1/verify").arg(factorId), signedIn,
        { { QStringLiteral("challenge_id"), challenge },
            { QStringLiteral("code"), oathtoolCode(account.totpSecret) } });
    EXPECT_EQ(verified.value(QStringLiteral("status")).toInt(), 200) << "the TOTP factor was not verified";
    // That device signs out again: the app's sign-in is a session of its own.
    (void)curlJson(QStringLiteral("POST"), auth + QStringLiteral("/logout?scope=local"),
        { key, bearer(verified.value(QStringLiteral("access_token")).toString()) });
    return account;
}

// These variables belong to the whole process and are not put back here, so they also hold for
// tests that run later in it.
void useHostedStandIns(const AuthStandInPeer &peer)
{
    qputenv("HALVANE_AUTH_SERVICE_ORIGIN", peer.origin().toUtf8());
    qputenv("HALVANE_ANONYMOUS_API_KEY", AuthStandInPeer::anonymousKey().toUtf8());
    qputenv("HALVANE_HOSTED_STORAGE_ENDPOINT", peer.storageEndpoint().toUtf8());
    qputenv("HALVANE_HOSTED_API_ORIGIN", peer.apiOrigin().toUtf8());
    // Listing replication's broker is not part of these journeys: a closed loopback port.
    qputenv("HALVANE_BROKER_HOST", "127.0.0.1");
    qputenv("HALVANE_BROKER_PORT", QByteArray::number(freePort()));
}

// The notice is recognised by a visible dialog with a visible button whose text is exactly "Hide",
// not by its title. No failure is recorded when it stays away, as false is an ordinary answer, and
// the function returns without waiting for the dialog to close.
bool hideStorageReadyNotice(JourneyApp &app, int timeoutMs)
{
    QAbstractButton *hide = nullptr;
    app.waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!qobject_cast<QDialog *>(top) || !top->isVisible())
                    continue;
                for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
                    if (button->isVisible() && button->text() == QLatin1String("Hide")) {
                        hide = button;
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
    if (!hide)
        return false;
    QTest::mouseClick(hide, Qt::LeftButton, Qt::NoModifier, hide->rect().center());
    return true;
}

bool signInWithMfaFromFirstScreen(JourneyApp &app, const HostedAccount &account)
{
    if (!app.waitFor([&] { return app.location() == QLatin1String("/login"); })) {
        ADD_FAILURE() << "the first screen is " << app.location().toStdString();
        return false;
    }
    // The steps stop at the first that fails, so "Sign in" is not clicked on a half-filled form.
    if (!app.type(QStringLiteral("Email"), account.email)
        || !app.type(QStringLiteral("Password"), account.password) || !app.click(QStringLiteral("Sign in"))) {
        ADD_FAILURE() << "the sign-in form could not be filled";
        return false;
    }
    if (!app.waitFor([&] { return app.location() == QLatin1String("/mfa/verify"); })) {
        ADD_FAILURE() << "no MFA screen: " << app.location().toStdString();
        return false;
    }
    // Six characters start the verification.
    if (!app.type(QStringLiteral("Verification code"), oathtoolCode(account.totpSecret))) {
        ADD_FAILURE() << "the code could not be typed";
        return false;
    }
    // Nothing is clicked after the code, so this wait covers the verification as well as the way
    // to the root listing.
    if (!app.waitFor([&] { return app.location() == QLatin1String("/"); }, 120000)) {
        ADD_FAILURE() << "the sign-in did not reach the listing: " << app.location().toStdString();
        return false;
    }
    return true;
}

QStringList hostedRootNames(const AuthStandInPeer &peer)
{
    const ProcessResult listed = runAws(
        peer.storageAccess(), { QStringLiteral("s3"), QStringLiteral("ls"), QStringLiteral("s3://bucket/") });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList names;
    for (const QByteArray &line : listed.out.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        // Folders come as "PRE docs/", where dropping four characters leaves "docs/". Other lines
        // hold date, time, size and name, so the name starts at field 3; empty fields are skipped
        // because the size is padded with spaces, and taking everything to the end keeps a name
        // like "my file.txt" whole.
        if (text.startsWith(QLatin1String("PRE ")))
            names << text.mid(4);
        else
            names << text.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);
    }
    names.sort();
    return names;
}

// The expected names have to be sorted already, as hostedRootNames returns them, because only the
// shown ones are sorted here. A mismatch is not recorded as a failure; the caller decides what to
// make of it.
bool listingShows(JourneyApp &app, const QStringList &expected, QStringList *shownOut)
{
    QStringList shown;
    const bool listed = app.waitFor([&] {
        shown = app.listingNames();
        // A shown name gets a "/" when the expected list has it with one. With "a.txt" and "docs/"
        // expected, a screen showing "docs" and "a.txt" becomes "a.txt" and "docs/" and matches.
        for (QString &name : shown) {
            if (expected.contains(name + u'/'))
                name += u'/';
        }
        shown.sort();
        return shown == expected;
    });
    // Filled on success and on failure alike, so that a caller can put the last names seen into
    // its message.
    if (shownOut)
        *shownOut = shown;
    return listed;
}

// Method and path are compared whole and with case, so "post" does not find a request recorded as
// "POST".
QList<QJsonObject> authRequests(const AuthStandInPeer &peer, const QString &method, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonObject &request : peer.requests()) {
        if (request.value(QStringLiteral("method")).toString() == method
            && request.value(QStringLiteral("path")).toString() == path)
            found << request;
    }
    return found;
}

// The same filter over the separate recording of the API's requests.
QList<QJsonObject> apiRequests(const AuthStandInPeer &peer, const QString &method, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonObject &request : peer.apiRequests()) {
        if (request.value(QStringLiteral("method")).toString() == method
            && request.value(QStringLiteral("path")).toString() == path)
            found << request;
    }
    return found;
}

} // namespace halvane::test
