// The account screens offscreen in the root window, against the auth stand-in (proved by the
// published client first) and s3rver as the hosted storage: validators, busy rules, the error
// toasts, the MFA code field, and the whole way from sign-up through the mailed link into the
// hosted bucket, then again through the MFA screen with an oathtool code; the hosted account's
// journey: MFA sign-in, an API key created, listed and deleted, 2FA switched off with the password.
#include "account/account_services.h"
#include "account/account_state.h"
#include "account/auth_api.h"
#include "account/auth_deep_links.h"
#include "account/auth_error.h"
#include "account/hosted_api.h"
#include "account/hosted_auth.h"
#include "account/ui/access_key_secret_dialog.h"
#include "account/ui/access_key_tile.h"
#include "account/ui/account_routes.h"
#include "account/ui/api_keys_page.h"
#include "account/ui/auth_page_layout.h"
#include "account/ui/auth_pages.h"
#include "account/ui/create_access_key_dialog.h"
#include "account/ui/hosted_account_section.h"
#include "account_fixture.h"
#include "core/resources/translation_loader.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_state.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "s3/requests/s3_client.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/routing/app_links.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/routing/shell_routes.h"
#include "shell/ui/window/root_window.h"
#include "support/s3rver_peer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Shared by the accounts these tests create, which differ by address. The reset test expects it to
// be refused once it is replaced, and the last test types it again to switch 2FA off.
const QString kPassword = QStringLiteral("screens-Password-1");

class AuthScreensTest : public ::testing::Test
{
protected:
    // The secure backend and the four service addresses are in place before the services and the
    // window are created, so nothing built here can pick up other settings. The routes need a
    // window to be registered in, and the window is shown only once they are.
    static void SetUpTestSuite()
    {
        // Static, so the store outlives this function and keeps the session for all tests of the
        // suite.
        static std::shared_ptr<InMemorySecureBackend> backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
        // Starts the suite signed out, with the same kind of stored value that a sign-out is later
        // expected to leave.
        backend->write(QString::fromLatin1(kAuthSessionKey), QString::fromLatin1(kEmptyAuthSession));
        // The one bucket here is also the bucket name that the hosted profile is expected to carry
        // after sign-in.
        s3 = new S3rverPeer({ QStringLiteral("bucket") });
        qputenv("HALVANE_AUTH_SERVICE_ORIGIN", AuthStandInPeer::shared().origin().toUtf8());
        qputenv("HALVANE_ANONYMOUS_API_KEY", AuthStandInPeer::anonymousKey().toUtf8());
        qputenv("HALVANE_HOSTED_STORAGE_ENDPOINT", s3->endpoint().toUtf8());
        qputenv("HALVANE_HOSTED_API_ORIGIN", AuthStandInPeer::shared().apiOrigin().toUtf8());
        TranslationLoader::instance().load();
        profiles = new ProfileController(ProfileState::instance());
        installAccountServices(*profiles);
        root = new RootWindow;
        registerShellRoutes(root->routes(), AppServices {});
        registerAccountRoutes(root->routes(), AppServices {});
        root->resize(1280, 800);
        root->show();
    }
    static void TearDownTestSuite()
    {
        // The window goes before the storage peer, so no page is left open on an endpoint that has
        // stopped.
        delete root;
        delete s3;
    }

    // Puts each test on the sign-in page wherever the last one ended. Only the location is reset:
    // a session left open by a test would still be there for the next.
    void SetUp() override { router()->go(QStringLiteral("/login")); }

    static AppRouter *router() { return root->router(); }
    // Looked up at each call, because navigation changes the current widget. A pointer taken from
    // one page must not be used after moving to another.
    static QWidget *page() { return router()->view()->currentWidget(); }
    // Searches the current page only and gives null when it has no such child. Callers that use
    // the result directly must first have waited for the right location.
    template <typename T> static T *child(const char *name)
    {
        return page()->findChild<T *>(QString::fromLatin1(name));
    }
    // The object name is the short name plus "Field", so field("email") finds "emailField".
    static AuthTextField *field(const char *name)
    {
        return page()->findChild<AuthTextField *>(QString::fromLatin1(name) + QStringLiteral("Field"));
    }
    // The same client the app uses, not a second one: what a test does through it changes the
    // session the screens see, and a sign-in through the screens shows up in its currentSession().
    static HostedAuthClient *client()
    {
        return waitFor(AccountServices::instance()->auth().hostedServiceClient());
    }
    // Empty both when no toast host exists yet and when nothing is showing, so it can be polled
    // before the first toast.
    static QString toastText()
    {
        return ToastHost::instance() && ToastHost::instance()->isShowing() ? ToastHost::instance()->text()
                                                                           : QString();
    }
    // qWaitFor keeps the event loop running while it polls, which lets replies arrive and pages
    // change. It gives false after 15 seconds, so the caller has to check the result.
    static bool waitForLocation(const QString &location)
    {
        return QTest::qWaitFor([&] { return router()->currentLocation() == location; }, 15000);
    }
    // Compares the whole text of the toast showing at that moment, so one that is already up
    // counts as well.
    static bool waitForToast(const QString &text)
    {
        return QTest::qWaitFor([&] { return toastText() == text; }, 10000);
    }

    // Sets the text without key events. QLineEdit still emits textChanged for it, but not
    // textEdited.
    static void fill(const char *fieldName, const QString &text) { field(fieldName)->edit()->setText(text); }
    static void submit() { QTest::mouseClick(child<QPushButton>("mainButton"), Qt::LeftButton); }

    static inline S3rverPeer *s3 = nullptr;
    static inline ProfileController *profiles = nullptr;
    static inline RootWindow *root = nullptr;
};

TEST_F(AuthScreensTest, SignInValidatorsRunOnSubmitAndSendNothingWhenTheyFail)
{
    ASSERT_NE(page()->findChild<AuthPageLayout *>(), nullptr);
    EXPECT_EQ(page()->findChild<AuthPageLayout *>()->headerText(), QStringLiteral("Sign in to your account"));
    struct Case
    {
        const char *email;
        const char *password;
        const char *emailError;
        const char *passwordError;
    };
    // Each row fails in at least one field, so none may reach the service. The fields are judged
    // separately: "not-an-address" with "x" is an error in the first field only. The last row
    // shows that an address with a bracketed IP counts as valid, which leaves the empty password
    // as its only error.
    const Case cases[] = {
        { "", "", "This field cannot be empty.", "This field cannot be empty." },
        { "not-an-address", "x", "This field requires a valid email address.", "" },
        { "someone@example.com", "", "", "This field cannot be empty." },
        { "a@[127.0.0.1]", "", "", "This field cannot be empty." },
    };
    // The log already holds the requests of earlier tests, so only the difference means anything.
    const qsizetype before = AuthStandInPeer::shared().requests().size();
    for (const Case &c : cases) {
        fill("email", QString::fromLatin1(c.email));
        fill("password", QString::fromLatin1(c.password));
        submit();
        // Read straight after the click, so validation has to finish inside the click handler. The
        // rows share one page, which also tests clearing: the first row leaves an error on the
        // password, and the second expects that text to be empty again.
        EXPECT_EQ(field("email")->errorText(), QString::fromLatin1(c.emailError)) << c.email;
        EXPECT_EQ(field("password")->errorText(), QString::fromLatin1(c.passwordError)) << c.email;
    }
    EXPECT_EQ(AuthStandInPeer::shared().requests().size(), before);
}

// "External provider? Connect" opens the provider chooser itself, over the sign-in page.
TEST_F(AuthScreensTest, ExternalProviderConnectOpensTheProviderChooser)
{
    QTest::mouseClick(child<QPushButton>("connectButton"), Qt::LeftButton);
    // A QPointer becomes null when its dialog is destroyed. The last wait therefore proves that
    // rejecting the chooser deletes it and does not merely hide it.
    QPointer<ProviderChooserDialog> chooser;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (chooser = root->findChild<ProviderChooserDialog *>()) != nullptr; }, 5000));
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/login"));
    chooser->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.isNull(); }, 5000));
}

TEST_F(AuthScreensTest, RegistrationNeedsTheTermsAndTranslatedEmptyTexts)
{
    router()->push(QStringLiteral("/register"));
    submit();
    // Looked up by key, so the check follows the translation file and shows that the validator
    // uses it too.
    const QString empty = TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty"));
    EXPECT_EQ(field("email")->errorText(), empty);
    EXPECT_EQ(field("password")->errorText(), empty);
    EXPECT_EQ(
        page()->findChild<TermsAcceptanceField *>()->errorText(), QStringLiteral("This must be checked"));

    // While the request runs the button is off, and Enter does nothing; it comes back after.
    fill("email", uniqueEmail("busy"));
    fill("password", kPassword);
    page()->findChild<TermsAcceptanceField *>()->checkBox()->setChecked(true);
    // Taken just before the submit, so the count below covers this registration alone.
    const qsizetype before = AuthStandInPeer::shared().requests().size();
    submit();
    // No event has been processed since the click, so the busy flag and the disabled button must
    // be set before the handler returns. If they were set later, a quick second press could start
    // another sign-up.
    EXPECT_TRUE(AccountServices::instance()->state().authFormBusy());
    EXPECT_FALSE(child<QPushButton>("mainButton")->isEnabled());
    // Enter in a field normally submits the form, as other tests here rely on, so a disabled
    // button alone would not stop it.
    QTest::keyClick(field("password")->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitForToast(
        QStringLiteral("Please activate your account by confirming the link in the e-mail message")));
    EXPECT_FALSE(AccountServices::instance()->state().authFormBusy());
    EXPECT_TRUE(waitForLocation(QStringLiteral("/login")));
    qsizetype signups = 0;
    // mid(before) skips the older requests, and each comparison adds 0 or 1. A total of 1 means
    // the Enter press sent no second sign-up.
    for (const QJsonObject &request : AuthStandInPeer::shared().requests().mid(before))
        signups += request.value(QStringLiteral("path")).toString() == QStringLiteral("/auth/v1/signup");
    EXPECT_EQ(signups, 1);
}

TEST_F(AuthScreensTest, FailuresShowTheServicesMessageAndKeepTheForm)
{
    fill("email", QStringLiteral("nobody@example.com"));
    fill("password", QStringLiteral("wrong-one"));
    submit();
    ASSERT_TRUE(waitForToast(QStringLiteral("Invalid login credentials")));
    EXPECT_EQ(ToastHost::instance()->kind(), ToastKind::error);
    // The typed address survives the failure, so the user can correct the password without
    // starting over.
    EXPECT_EQ(field("email")->text(), QStringLiteral("nobody@example.com"));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/login"));

    // A reset request for an unknown address says the same as for a known one and stays.
    router()->push(QStringLiteral("/forgot"));
    fill("email", QStringLiteral("nobody@example.com"));
    // Submits with Enter in place of the button, which covers the other way into the same handler.
    QTest::keyClick(field("email")->edit(), Qt::Key_Return);
    ASSERT_TRUE(
        waitForToast(QStringLiteral("If an e-mail exists you shall receive a password reset message")));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/forgot"));
}

TEST_F(AuthScreensTest, MfaCodeStartsOnExactlySixCharactersAndLogoutLeaves)
{
    router()->go(QStringLiteral("/mfa/verify"));
    auto *code = child<QLineEdit>("mfaCodeEdit");
    // The name lookup can give null, and the lines below use the pointer directly.
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->placeholderText(), QStringLiteral("000000"));
    // Without a session the verification fails with the client's own message; only the exact
    // length of six started one.
    AllLogCapture logs;
    // setText replaces the whole text, so the field holds five, then seven, then six characters,
    // and only the third value may start a verification.
    code->setText(QStringLiteral("12345"));
    code->setText(QStringLiteral("1234567"));
    code->setText(QStringLiteral("123456"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Auth session missing!")));
    // Counts log records because the failures share one text: a toast showing it cannot tell one
    // failure from two.
    const auto prompts = [&logs] {
        qsizetype n = 0;
        for (const LogRecord &record : logs.records())
            n += record.message == QStringLiteral("Error prompt: Auth session missing!");
        return n;
    };
    // Verifications settle in the order they start: once a later one has, none is left behind.
    code->setText(QStringLiteral("654321"));
    // Two are expected, from 123456 and 654321. Had the five or seven character text started one
    // as well, the count would end at 3 or 4, which the exact comparison below catches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts() >= 2; }, 10000));
    EXPECT_EQ(prompts(), 2);
    // Works without a session too: the button leads back to sign-in even though nobody is signed
    // in.
    QTest::mouseClick(child<QPushButton>("logoutButton"), Qt::LeftButton);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/login")));
}

// Follows a recovery from the request form through the mailed link to the new password, then
// checks with the service which password it accepts.
TEST_F(AuthScreensTest, ResetLinkLeadsToANewPassword)
{
    // Leaves the sign-in page first, so no account form is open while the client creates the
    // account.
    router()->go(QStringLiteral("/about"));
    const QString email = uniqueEmail("reset");
    signUpAndConfirm(*client(), AuthStandInPeer::shared(), email, kPassword);

    router()->go(QStringLiteral("/forgot"));
    fill("email", email);
    submit();
    ASSERT_TRUE(
        waitForToast(QStringLiteral("If an e-mail exists you shall receive a password reset message")));
    // followLink gives the address the mailed link leads to, which is the app link carrying a
    // one-time code.
    const QString link = AuthStandInPeer::shared().followLink(
        AuthStandInPeer::shared().lastLink(email, QStringLiteral("recovery")));
    ASSERT_TRUE(link.startsWith(QStringLiteral("halvane://halvane/password-change?code=")))
        << link.toStdString();
    EXPECT_TRUE(routeAppLink(*router(), link));
    // The page opens at once, while the code is still being exchanged for a session.
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/password-change"));
    // The new password is set for the signed-in user, so the form must not be submitted before the
    // exchange has produced a session.
    ASSERT_TRUE(QTest::qWaitFor([] { return client()->currentSession().has_value(); }, 10000));

    fill("password", QStringLiteral("reset-Password-2"));
    submit();
    ASSERT_TRUE(waitForToast(QStringLiteral("Password has been set")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/login")));
    router()->go(QStringLiteral("/about"));
    // The recovery session is still the client's after the password is set. Ending it here keeps
    // it out of the next test.
    waitFor(client()->signOut());

    // The new password signs in (straight to the service, without the app's listeners).
    const AuthApi api({ AuthStandInPeer::shared().origin() + QStringLiteral("/auth/v1"), {},
        AuthStandInPeer::anonymousKey(), {} });
    // The two calls belong together: the first shows that the new password was stored, the second
    // that the old one stopped working.
    EXPECT_NO_THROW(api.signInWithPassword(email, QStringLiteral("reset-Password-2")));
    EXPECT_THROW(api.signInWithPassword(email, kPassword), AuthError);
}

TEST_F(AuthScreensTest, ResetOfAnMfaAccountPassesTheCodeAndReturnsWithoutSwitchingProfiles)
{
    router()->go(QStringLiteral("/about"));
    const QString email = uniqueEmail("reset-mfa");
    HostedAuthClient *auth = client();
    signUpAndConfirm(*auth, AuthStandInPeer::shared(), email, kPassword);
    // Enrolling a factor needs a signed-in user, so the account signs in with its password first.
    waitFor(auth->signInWithPassword(email, kPassword));
    const TotpEnrolment enrolment
        = waitFor(auth->enrollTotp(QStringLiteral("Halvane"), QStringLiteral("Halvane")));
    const QString challenge = waitFor(auth->challengeFactor(enrolment.id));
    // An enrolled factor counts only after a first code has been accepted. Without this step the
    // account would have no second factor and the recovery would not ask for one.
    waitFor(auth->verifyChallenge(enrolment.id, challenge, oathtoolCode(enrolment.secret)));
    waitFor(auth->signOut());
    // Taken before the recovery begins, to compare with the state after the code screen: a
    // recovery must not bring in a hosted profile as a normal sign-in does.
    const auto currentBefore = ProfileState::instance().current();

    router()->go(QStringLiteral("/forgot"));
    fill("email", email);
    submit();
    ASSERT_TRUE(
        waitForToast(QStringLiteral("If an e-mail exists you shall receive a password reset message")));
    EXPECT_TRUE(routeAppLink(*router(),
        AuthStandInPeer::shared().followLink(
            AuthStandInPeer::shared().lastLink(email, QStringLiteral("recovery")))));
    // The screen finds the second factor missing and asks for it first.
    ASSERT_TRUE(waitForLocation(QStringLiteral("/mfa/verify?redirect=password-change")));
    // Six characters start the verification by themselves, so there is no button to press.
    child<QLineEdit>("mfaCodeEdit")->setText(oathtoolCode(enrolment.secret));
    ASSERT_TRUE(waitForLocation(QStringLiteral("/password-change")));
    // "aal2" is the level of a session that has passed a second factor. The recovery link alone
    // gives less, which is why the code screen came first.
    EXPECT_EQ(auth->currentSession()->assuranceLevel(), QStringLiteral("aal2"));
    EXPECT_EQ(ProfileState::instance().current().has_value(), currentBefore.has_value());

    fill("password", QStringLiteral("reset-Password-3"));
    submit();
    ASSERT_TRUE(waitForToast(QStringLiteral("Password has been set")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/login")));
    router()->go(QStringLiteral("/about"));
    waitFor(auth->signOut());
}

// Signs in twice with one account, first through the confirmation link and then with password and
// code, and checks that the hosted profile follows the session each time.
TEST_F(AuthScreensTest, SignUpConfirmSignInThenAgainThroughMfaIntoTheHostedBucket)
{
    const QString email = uniqueEmail("journey");
    router()->push(QStringLiteral("/register"));
    fill("email", email);
    fill("password", kPassword);
    page()->findChild<TermsAcceptanceField *>()->checkBox()->setChecked(true);
    submit();
    ASSERT_TRUE(waitForLocation(QStringLiteral("/login")));

    // The mailed link leads to "halvane://halvane/login?code=…", which the app is started with.
    const QString link = AuthStandInPeer::shared().followLink(
        AuthStandInPeer::shared().lastLink(email, QStringLiteral("signup")));
    ASSERT_TRUE(link.startsWith(QStringLiteral("halvane://halvane/login?code="))) << link.toStdString();
    EXPECT_TRUE(routeAppLink(*router(), link));
    // The exchange signs in, the listener logs in, and the switch opens the file browser.
    ASSERT_TRUE(waitForLocation(QStringLiteral("/")));
    const auto hosted = ProfileState::instance().current();
    // managedUserId is set on a hosted profile. The test stops here without one, because the lines
    // below read through the optional.
    ASSERT_TRUE(hosted && hosted->managedUserId);
    EXPECT_EQ(hosted->managedUserEmail, email);
    EXPECT_EQ(hosted->endpoint, s3->endpoint());
    EXPECT_EQ(hosted->bucketName, QStringLiteral("bucket"));
    // s3rver knows only its own key, not the session behind "quarn-": the profile's endpoint,
    // as parsed, reaches the hosted bucket there.
    const StorageProfile reachable
        = hosted->copyWith(ProfileChanges()
                               .set(&StorageProfile::keyId, s3->accessKey())
                               .set(&StorageProfile::applicationKey, s3->secretKey()));
    EXPECT_NO_THROW(S3Client::fromProfile(reachable).listObjectsV2(
        hosted->bucketName, std::nullopt, std::nullopt, QStringLiteral("/")));
    // Kept for comparison: the key is built from the session, so the second sign-in must produce a
    // different one.
    const QString firstKeyId = hosted->keyId;

    // A TOTP factor through the client, then out and in again: the MFA screen takes the code.
    HostedAuthClient *auth = client();
    const TotpEnrolment enrolment
        = waitFor(auth->enrollTotp(QStringLiteral("Halvane"), QStringLiteral("Halvane")));
    const QString challenge = waitFor(auth->challengeFactor(enrolment.id));
    waitFor(auth->verifyChallenge(enrolment.id, challenge, oathtoolCode(enrolment.secret)));
    waitFor(auth->signOut());
    // Read from the secure backend, so the sign-out has cleared the stored session and not only
    // the one in memory.
    EXPECT_EQ(storedSession(), QStringLiteral("empty"));

    router()->go(QStringLiteral("/login"));
    fill("email", email);
    fill("password", kPassword);
    QTest::keyClick(field("password")->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitForLocation(QStringLiteral("/mfa/verify")));
    child<QLineEdit>("mfaCodeEdit")->setText(oathtoolCode(enrolment.secret));
    ASSERT_TRUE(waitForLocation(QStringLiteral("/")));
    ASSERT_TRUE(auth->currentSession());
    EXPECT_EQ(auth->currentSession()->assuranceLevel(), QStringLiteral("aal2"));
    // The key id is the prefix plus the session's id claim: a session with the claim "abc" gives
    // "quarn-abc". The secret half is the session's refresh token, so both parts of the storage
    // key come from the session now open.
    EXPECT_EQ(ProfileState::instance().current()->keyId,
        QStringLiteral("quarn-") + auth->currentSession()->sessionIdClaim());
    EXPECT_NE(ProfileState::instance().current()->keyId, firstKeyId);
    EXPECT_EQ(ProfileState::instance().current()->applicationKey, auth->currentSession()->refreshToken());
    waitFor(auth->signOut());
}

TEST_F(AuthScreensTest, JourneyMfaSignInCreateSeeAndDeleteAKeyThenSwitch2faOff)
{
    // The keys page works on the first stored hosted profile: the earlier tests' go first.
    while (const std::optional<StorageProfile> old = ProfileStore().findStoredManagedProfile())
        waitFor(profiles->deleteStoredProfile(*old));
    // An account with 2FA, made earlier on another device.
    const QString email = uniqueEmail("account-journey");
    HostedAuthClient *auth = client();
    signUpAndConfirm(*auth, AuthStandInPeer::shared(), email, kPassword);
    waitFor(auth->signInWithPassword(email, kPassword));
    const TotpEnrolment enrolment = waitFor(auth->enrollTotp(QString(), QStringLiteral("Halvane")));
    // The inner wait gets the challenge before the outer call starts, since verifying needs its
    // id.
    waitFor(auth->verifyChallenge(
        enrolment.id, waitFor(auth->challengeFactor(enrolment.id)), oathtoolCode(enrolment.secret)));
    waitFor(auth->signOut());

    // Sign in through the screens, with the app's code.
    router()->go(QStringLiteral("/login"));
    fill("email", email);
    fill("password", kPassword);
    submit();
    ASSERT_TRUE(waitForLocation(QStringLiteral("/mfa/verify")));
    child<QLineEdit>("mfaCodeEdit")->setText(oathtoolCode(enrolment.secret));
    ASSERT_TRUE(waitForLocation(QStringLiteral("/")));

    // "/s3keys" of the app's API. The hosted storage here (s3rver) does not know session keys,
    // so the bucket choices are given.
    AccountServices &services = *AccountServices::instance();
    // Built directly and not through a route, so the test can pass its own storage endpoint and
    // bucket list.
    ApiKeysPage keys(services.api(),
        { .storageEndpoint = s3->endpoint(),
            .listBuckets = [](const StorageProfile &) { return QStringList { QStringLiteral("bucket") }; } });
    keys.show();
    // An unset optional means the list has not arrived, while a set but empty one means the
    // account has no keys. Waiting for a value keeps the next check from mistaking one for the
    // other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.keys().has_value(); }, 15000))
        << keys.error().value_or(QString()).toStdString();
    EXPECT_TRUE(keys.keys()->isEmpty());
    keys.createButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.createDialog() != nullptr; }, 15000));
    keys.createDialog()->keyNameEdit()->setText(QStringLiteral("journey"));
    // The single bucket offered is the second entry, at index 1. The secret dialog below confirms
    // the choice by naming it.
    keys.createDialog()->bucketBox()->setCurrentIndex(1);
    QTest::mouseClick(keys.createDialog()->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.secretDialog() != nullptr; }, 15000));
    // The line breaks on both sides make this match a whole line, so a longer bucket name would
    // not pass.
    EXPECT_TRUE(keys.secretDialog()->text().contains(QStringLiteral("\nBucket name: bucket\n")));
    QTest::mouseClick(keys.secretDialog()->confirmButton(), Qt::LeftButton);
    // The new tile is looked for after the secret has been confirmed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.tiles().size() == 1; }, 15000));
    // Compares only the beginning, so the subtitle may go on after the bucket name.
    EXPECT_TRUE(keys.tiles().first()->subtitleText().startsWith(
        QStringLiteral("Key name: journey\nBucket name: bucket")));

    QTest::mouseClick(keys.tiles().first()->deleteButton(), Qt::LeftButton);
    // Deleting asks first, so the key is still there until the dialog is confirmed.
    ASSERT_TRUE(QTest::qWaitFor([] { return openConfirmDialog() != nullptr; }, 5000));
    QTest::mouseClick(openConfirmDialog()->confirmButton(), Qt::LeftButton);
    // Checks that there is a list before asking whether it is empty, so a moment without one is
    // neither a crash nor a pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.keys() && keys.keys()->isEmpty(); }, 15000));
    auto *empty = keys.findChild<EmptyStateMessage *>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleText(), QStringLiteral("No API keys"));

    // 2FA off from the account section, with the current password.
    HostedAccountSection section(services.state(), [](const QString &) {});
    section.show();
    // The factor is loaded after the section is shown. Clicking earlier would not test switching
    // 2FA off, because the section would not know of a factor yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.factor().has_value(); }, 15000));
    QTest::mouseClick(section.twoFactorSwitch(), Qt::LeftButton);
    // The password dialog has to open within the click itself, as nothing is waited for here.
    ASSERT_TRUE(section.fieldDialog());
    section.fieldDialog()->field()->edit()->setText(kPassword);
    QTest::mouseClick(section.fieldDialog()->confirmButton(), Qt::LeftButton);
    // The factor goes away only after the service has answered, so the switch is read once this
    // wait is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.factor().has_value(); }, 15000));
    EXPECT_FALSE(section.twoFactorSwitch()->isChecked());
    // Asks the service again through the client, so the factor is gone from the account and not
    // just from the section.
    EXPECT_TRUE(waitFor(auth->listFactors()).all.isEmpty());
    waitFor(auth->signOut());
}

} // namespace
