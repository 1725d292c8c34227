// The account section against the auth stand-in: 2FA on with an oathtool code (the QR code read
// back from the dialog's pixels with zbarimg), the 6-character rule, "TOTP already enabled",
// the cancel clean-up, 2FA off and account deletion only with the current password, a failed
// deletion shown, the e-mail and password changes, and no user id or address in INFO records.
#include "account/account_state.h"
#include "account/auth_error.h"
#include "account/ui/account_field_dialog.h"
#include "account/ui/hosted_account_section.h"
#include "account/ui/totp_enrol_dialog.h"
#include "core/resources/translation_loader.h"
#include "hosted_api_fixture.h"
#include "shell/ui/feedback/toasts.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>

using namespace halvane;
using namespace halvane::test;

namespace {

class HostedAccountSectionTest : public HostedApiFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because AccountState is built on the controller, auth and
        // sync objects it creates.
        HostedApiFixture::SetUp();
        state = std::make_unique<AccountState>(*controller, *auth, *sync);
        // The window is the toast host's Qt parent and deletes it, so the plain pointer needs no
        // clean-up.
        toasts = new ToastHost(&window);
        // The finest level lets the captured logs include debug records too, which the check for a
        // leaked secret relies on. Loggers are looked up by name and outlive the test, so TearDown
        // takes the level off again.
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).setLevel(LogLevel::Finest);
    }
    void TearDown() override { Logger::get(QString::fromLatin1(kInstanceLoggerName)).setLevel(std::nullopt); }

    std::unique_ptr<HostedAccountSection> makeSection()
    {
        auto section = std::make_unique<HostedAccountSection>(
            *state, [this](const QString &to) { navigations << to; }, &window);
        // The factor listing at the start ends with the switch set, factor or not.
        QSignalSpy loaded(section.get(), &HostedAccountSection::factorChanged);
        EXPECT_TRUE(section->factorStateLoaded() || loaded.wait(20000));
        // Counted from the start: an operation may finish inside the click that began it.
        operations[section.get()]
            = { std::make_shared<QSignalSpy>(section.get(), &HostedAccountSection::operationFinished), 0 };
        return section;
    }
    // The next operation of the section has finished.
    void waitOperation(HostedAccountSection &section)
    {
        auto &[spy, waited] = operations[&section];
        // Compares totals instead of waiting for the next signal. If the first operation ends
        // inside the click, the count is already 1 when waited becomes 1 and the wait returns at
        // once; QSignalSpy::wait would sit there until its timeout. An extra call without an
        // operation fails after 20 seconds.
        ++waited;
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy->count() >= waited; }, 20000));
    }
    static void typeAndSubmit(AuthTextField *field, QPushButton *button, const QString &text)
    {
        field->edit()->setText(text);
        button->click();
    }
    // Asks the service, not the section, so tests can compare what is shown with what is really
    // enrolled.
    QList<MfaFactor> factors() { return waitFor(client->listFactors()).all; }
    // zbarimg over the dialog's QR code as the user sees it.
    static QString decodeQr(QWidget *qr)
    {
        const QString file = makeTempDir(QStringLiteral("qr")) + QStringLiteral("/qr.png");
        EXPECT_TRUE(qr->grab().save(file));
        // With --raw the tool prints just the decoded text; the line break after it is trimmed
        // below. A non-zero exit code, as when no code is found, fails the test.
        const ProcessResult result
            = runProcess(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), file });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QString::fromUtf8(result.out).trimmed();
    }
    static QString secretOf(const QString &uri)
    {
        return QUrlQuery(QUrl(uri)).queryItemValue(QStringLiteral("secret"));
    }

    // Enrols through the section and enables with the app's code; gives the secret.
    QString enableThroughSection(HostedAccountSection &section)
    {
        // Takes two operations: the click enrols a factor and opens the dialog, and the submitted
        // code then verifies it. EXPECT and an early return are used because ASSERT works only in
        // functions that return void.
        section.twoFactorSwitch()->click();
        waitOperation(section);
        TotpEnrolDialog *dialog = section.enrolDialog();
        EXPECT_TRUE(dialog);
        if (!dialog)
            return {};
        // The secret is taken from the scanned picture, so a QR code that is drawn wrongly breaks
        // the enabling too.
        const QString uri = decodeQr(dialog->qrLabel());
        typeAndSubmit(dialog->codeField(), dialog->enableButton(), oathtoolCode(secretOf(uri)));
        waitOperation(section);
        return secretOf(uri);
    }

    QWidget window;
    ToastHost *toasts = nullptr;
    std::unique_ptr<AccountState> state;
    QStringList navigations;
    // Per section, the spy and how many operations were already waited for, so two sections alive
    // in one test do not mix their counts. The spy sits behind a shared_ptr because a QSignalSpy
    // cannot be copied or moved.
    std::map<HostedAccountSection *, std::pair<std::shared_ptr<QSignalSpy>, int>> operations;
};

TEST_F(HostedAccountSectionTest, EnablesWithTheScannedCodeAndRefusesCodesOfAnotherLength)
{
    // Signing in comes before makeSection, since the factor listing at the section's start needs a
    // session.
    signInHosted("section-enable");
    AllLogCapture logs;
    auto section = makeSection();
    EXPECT_FALSE(section->factor());
    EXPECT_EQ(section->twoFactorSwitch()->text(), QStringLiteral("Enable 2FA"));

    section->twoFactorSwitch()->click();
    // The click alone must not turn the switch on. It stays off until a code has been verified.
    EXPECT_FALSE(section->twoFactorSwitch()->isChecked());
    waitOperation(*section);
    TotpEnrolDialog *dialog = section->enrolDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(section->qrDataUri().startsWith(QStringLiteral("data:image/svg+xml;utf-8,<")));
    // The pixels the user scans carry the service's otpauth URI.
    const QString scanned = decodeQr(dialog->qrLabel());
    EXPECT_EQ(scanned, section->enrolmentUri());
    EXPECT_TRUE(scanned.startsWith(QStringLiteral("otpauth://totp/Halvane:")));

    // Remembers the number of auth requests so far, to prove that the refused codes below never
    // leave the dialog.
    const qsizetype mark = peer().requests().size();
    struct Case
    {
        QString code;
        QString error;
    };
    // An empty code has its own message; 5 and 7 digits share the length message. These submits
    // are refused on the spot, so there is no waitOperation in the loop.
    for (const Case &c :
        { Case {
              QString(), TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty")) },
            Case { QStringLiteral("12345"), QStringLiteral("6-digits are required") },
            Case { QStringLiteral("1234567"), QStringLiteral("6-digits are required") } }) {
        typeAndSubmit(dialog->codeField(), dialog->enableButton(), c.code);
        EXPECT_EQ(dialog->codeField()->errorText(), c.error);
    }
    EXPECT_EQ(peer().requests().size(), mark);

    typeAndSubmit(dialog->codeField(), dialog->enableButton(), oathtoolCode(secretOf(scanned)));
    waitOperation(*section);
    ASSERT_TRUE(section->factor());
    EXPECT_EQ(section->factor()->status, QStringLiteral("verified"));
    EXPECT_TRUE(section->twoFactorSwitch()->isChecked());
    EXPECT_EQ(section->twoFactorSwitch()->text(), QStringLiteral("Disable 2FA"));
    EXPECT_EQ(toasts->text(), QStringLiteral("2FA enabled"));
    // The factor id must reach both the stored profile and the current one in memory.
    EXPECT_EQ(hostedProfile().totpFactorId, section->factor()->id);
    EXPECT_EQ(profileState->current()->totpFactorId, section->factor()->id);
    EXPECT_TRUE(logs.contains(QStringLiteral("2FA enabled")));
    // Searches the records of all levels, not only INFO and above.
    EXPECT_FALSE(logs.allText().contains(secretOf(scanned)));

    // A new section finds the factor.
    auto again = makeSection();
    ASSERT_TRUE(again->factor());
    EXPECT_TRUE(again->twoFactorSwitch()->isChecked());
    waitFor(client->signOut());
}

TEST_F(HostedAccountSectionTest, AFactorMadeElsewhereIsReportedAndCancelRemovesUnverifiedOnes)
{
    signInHosted("section-already");
    auto section = makeSection();
    ASSERT_FALSE(section->factor());
    // Cancel right away: the enrolled factor goes.
    section->twoFactorSwitch()->click();
    waitOperation(*section);
    ASSERT_TRUE(section->enrolDialog());
    // Enrolling alone already leaves one factor at the service, not yet verified. That is what
    // cancelling has to remove.
    ASSERT_EQ(factors().size(), 1);
    section->enrolDialog()->cancelButton()->click();
    waitOperation(*section);
    // Polls with a fresh listing each time, so the test depends on what the service holds and not
    // on the section's own view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return factors().isEmpty(); }, 20000));

    // Another device enables 2FA while this dialog is open.
    section->twoFactorSwitch()->click();
    waitOperation(*section);
    TotpEnrolDialog *dialog = section->enrolDialog();
    ASSERT_TRUE(dialog);
    // Goes through the client directly, so the section learns nothing of it. The order is fixed:
    // the challenge needs the enrolled factor's id, and the verification needs both the challenge
    // and a code from that factor's secret.
    const TotpEnrolment other
        = waitFor(client->enrollTotp(QStringLiteral("phone"), QStringLiteral("Halvane")));
    const QString challenge = waitFor(client->challengeFactor(other.id));
    waitFor(client->verifyChallenge(other.id, challenge, oathtoolCode(other.secret)));

    // Six digits pass the dialog's length rule, so this submit goes on to an operation. The factor
    // verified meanwhile is then reported in place of a wrong code.
    typeAndSubmit(dialog->codeField(), dialog->enableButton(), QStringLiteral("000000"));
    waitOperation(*section);
    EXPECT_EQ(toasts->text(), QStringLiteral("TOTP already enabled on this account"));
    ASSERT_TRUE(section->factor());
    // The section takes over the other device's factor and shows the switch as on, although this
    // dialog's own enrolment was never finished.
    EXPECT_EQ(section->factor()->id, other.id);
    EXPECT_TRUE(section->twoFactorSwitch()->isChecked());
    EXPECT_TRUE(dialog->isVisible());
    dialog->cancelButton()->click();
    waitOperation(*section);
    // Two factors existed: the verified one and this dialog's unverified one. Cancelling may
    // remove only the latter, so exactly one is left and it has the other device's id.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<MfaFactor> left = factors();
            return left.size() == 1 && left.first().id == other.id;
        },
        20000));
    waitFor(client->signOut());
}

TEST_F(HostedAccountSectionTest, SwitchingOffAsksForTheCurrentPassword)
{
    signInHosted("section-disable");
    auto section = makeSection();
    enableThroughSection(*section);
    // The helper's returned secret is not needed here. This check stops the test if enabling
    // failed.
    ASSERT_TRUE(section->factor());
    // Counted after enabling and before any password is tried, so that a session created by the
    // password check would show up in the count at the end.
    const qsizetype sessionsBefore = waitFor(api->listAccountSessions()).size();

    section->twoFactorSwitch()->click();
    // As when switching on, the click only asks: the switch stays on until the password is
    // accepted.
    EXPECT_TRUE(section->twoFactorSwitch()->isChecked());
    AccountFieldDialog *dialog = section->fieldDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Disable 2FA"));
    EXPECT_TRUE(dialog->field()->passwordHidden());

    // A wrong password changes nothing and leaves the dialog usable, so the second try below goes
    // through the same pointer.
    typeAndSubmit(dialog->field(), dialog->confirmButton(), QStringLiteral("not-the-password"));
    waitOperation(*section);
    EXPECT_EQ(toasts->text(), QStringLiteral("Invalid login credentials"));
    EXPECT_TRUE(section->factor());
    EXPECT_EQ(factors().size(), 1);

    typeAndSubmit(dialog->field(), dialog->confirmButton(), password());
    waitOperation(*section);
    EXPECT_FALSE(section->factor());
    EXPECT_FALSE(section->twoFactorSwitch()->isChecked());
    EXPECT_EQ(toasts->text(), QStringLiteral("2FA was disabled"));
    EXPECT_TRUE(factors().isEmpty());
    // Switching off must also clear the factor id from the stored profile, not just remove the
    // factor at the service.
    EXPECT_FALSE(hostedProfile().totpFactorId);
    // The password check left no session behind.
    EXPECT_EQ(waitFor(api->listAccountSessions()).size(), sessionsBefore);
    waitFor(client->signOut());
}

TEST_F(HostedAccountSectionTest, DeletesTheAccountOnlyWithThePasswordAndShowsARefusal)
{
    const AuthSession session = signInHosted("section-delete");
    auto section = makeSection();
    section->deleteAccountRow()->click();
    AccountFieldDialog *dialog = section->fieldDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Are you sure?"));
    EXPECT_TRUE(
        dialog->messageText().endsWith(QStringLiteral("Are you sure to delete your account permanently?")));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Delete anyway"));

    typeAndSubmit(dialog->field(), dialog->confirmButton(), QStringLiteral("wrong-password"));
    waitOperation(*section);
    EXPECT_EQ(toasts->text(), QStringLiteral("Account deletion failed: Invalid login credentials"));

    // The service refuses delete_user (this session was ended elsewhere): shown, nothing removed.
    waitFor(api->deleteAccountSession(session.sessionIdClaim()));
    typeAndSubmit(dialog->field(), dialog->confirmButton(), password());
    waitOperation(*section);
    // Only the prefix is compared, because the rest is the reason given for the refusal.
    EXPECT_TRUE(toasts->text().startsWith(QStringLiteral("Account deletion failed: ")))
        << toasts->text().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(navigations.isEmpty());
    // hostedProfile throws when nothing is stored, so not throwing proves the profile survived the
    // refusal.
    EXPECT_NO_THROW(hostedProfile());

    // With a live session the account goes, the profile with it, and "/profiles" opens.
    waitFor(client->signInWithPassword(email, password()));
    typeAndSubmit(dialog->field(), dialog->confirmButton(), password());
    waitOperation(*section);
    // Comparing the whole list also proves that the two failed tries did not navigate.
    EXPECT_EQ(navigations, QStringList { QStringLiteral("/profiles") });
    EXPECT_FALSE(ProfileStore().findStoredManagedProfile());
    // The password is still the right one, so this failure shows that the account is gone at the
    // service.
    EXPECT_THROW(waitFor(client->signInWithPassword(email, password())), AuthError);
}

TEST_F(HostedAccountSectionTest, ChangesTheEmailAndPasswordWithoutLoggingTheAddressOrId)
{
    const AuthSession session = signInHosted("section-change");
    AllLogCapture logs;
    auto section = makeSection();

    section->header()->click();
    // The id may be shown to the user in a toast. Showing it here also gives the log check at the
    // end a chance to catch it.
    EXPECT_EQ(toasts->text(), QStringLiteral("User ID: ") + session.userId());

    section->changeEmailRow()->click();
    AccountFieldDialog *dialog = section->fieldDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Provide new e-mail address"));
    typeAndSubmit(dialog->field(), dialog->confirmButton(), QStringLiteral("not-an-address"));
    // The address is refused inside the dialog and no operation starts, so a waitOperation here
    // would run into its timeout.
    EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("This field requires a valid email address."));
    const QString newEmail = uniqueEmail("section-new");
    typeAndSubmit(dialog->field(), dialog->confirmButton(), newEmail);
    waitOperation(*section);
    EXPECT_TRUE(toasts->text().startsWith(QStringLiteral("In order to confirm e-mail change")));
    int changeMails = 0;
    for (const QJsonObject &mail : peer().mails())
        changeMails += mail.value(QStringLiteral("type")).toString() == QStringLiteral("email_change")
            && (mail.value(QStringLiteral("to")).toString() == email.toLower()
                || mail.value(QStringLiteral("to")).toString() == newEmail.toLower());
    EXPECT_EQ(changeMails, 2);

    section->changePasswordRow()->click();
    // Another row opens another dialog, so the pointer has to be fetched again.
    dialog = section->fieldDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Provide new password"));
    typeAndSubmit(dialog->field(), dialog->confirmButton(), QString());
    EXPECT_EQ(dialog->field()->errorText(),
        TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty")));
    typeAndSubmit(dialog->field(), dialog->confirmButton(), QStringLiteral("changed-Password-2"));
    waitOperation(*section);
    EXPECT_EQ(toasts->text(), QStringLiteral("Password has been changed"));
    waitFor(client->signOut());
    // Signs in with the old address: the e-mail change was never confirmed, so it is still the
    // account's address.
    EXPECT_NO_THROW(waitFor(client->signInWithPassword(email, QStringLiteral("changed-Password-2"))));

    // Neither the user id nor an address reaches a record at INFO or above.
    for (const LogRecord &record : logs.records()) {
        // Records below INFO are left out on purpose; the rule covers only INFO and above.
        if (record.level < LogLevel::Info)
            continue;
        EXPECT_FALSE(record.message.contains(session.userId())) << record.message.toStdString();
        EXPECT_FALSE(record.message.contains(newEmail)) << record.message.toStdString();
    }
    // Shows that the capture did record this test's operations, so the loop above did not pass
    // merely for lack of records.
    EXPECT_TRUE(logs.contains(QStringLiteral("Changed password")));
    waitFor(client->signOut());
}

} // namespace
