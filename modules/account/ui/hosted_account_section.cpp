/*
 * Offers the account actions of a hosted user: show the id, change password or e-mail, switch 2FA,
 * and delete the account. A click opens a dialog or starts a request, and the request runs as a
 * chain of futures that begins with client(). Failures pass down the chain to its last step, which
 * reports them and mostly goes through endDialogRequest(). m_factor is the shared state that
 * decides what the 2FA switch shows and does, and setFactor() updates the two together. Dialogs
 * may close while a request runs, so the chains hold them through QPointer.
 */
#include "account/ui/hosted_account_section.h"

#include "account/account_state.h"
#include "account/auth_error.h"
#include "account/hosted_auth.h"
#include "account/mfa_factors.h"
#include "account/profile_removal.h"
#include "account/ui/account_field_dialog.h"
#include "account/ui/account_page_helpers.h"
#include "account/ui/totp_enrol_dialog.h"
#include "core/logging/logger.h"
#include "core/resources/translation_loader.h"
#include "profiles/profile_controller.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/svg_icon.h"

#include <QCheckBox>
#include <QDateTime>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString cannotBeEmpty()
{
    return TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty"));
}

// Only an empty text is refused; blanks count as input, since a password may contain them.
std::optional<QString> requireText(const QString &text)
{
    if (text.isEmpty())
        return cannotBeEmpty();
    return std::nullopt;
}

QPushButton *rowButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setMinimumHeight(44);
    // A later setStyleSheet() call replaces the whole sheet, which is why the header repeats the
    // alignment and padding with its colour.
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 16px;"));
    return button;
}

} // namespace

HostedAccountSection::HostedAccountSection(AccountState &state, NavigateFunction navigate, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("HostedAccountSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    m_header = rowButton(QStringLiteral("Account"), QStringLiteral("accountHeader"), this);
    QFont font = m_header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    m_header->setFont(font);
    // Drawn like the titles of the other settings sections.
    m_header->setStyleSheet(
        QStringLiteral("text-align: left; padding-left: 16px; color: palette(highlight);"));
    m_header->setToolTip(QStringLiteral("Show your user ID"));
    column->addWidget(m_header);
    m_password = rowButton(QStringLiteral("Change password"), QStringLiteral("changePasswordRow"), this);
    column->addWidget(m_password);
    m_email = rowButton(QStringLiteral("Change e-mail"), QStringLiteral("changeEmailRow"), this);
    column->addWidget(m_email);
    m_switch = new QCheckBox(QStringLiteral("Enable 2FA"), this);
    m_switch->setObjectName(QStringLiteral("twoFactorSwitch"));
    m_switch->setMinimumHeight(44);
    m_switch->setStyleSheet(QStringLiteral("padding-left: 16px;"));
    column->addWidget(m_switch);
    m_delete = rowButton(QStringLiteral("Delete account"), QStringLiteral("deleteAccountRow"), this);
    column->addWidget(m_delete);

    connect(m_header, &QPushButton::clicked, this, &HostedAccountSection::showUserId);
    connect(m_password, &QPushButton::clicked, this, &HostedAccountSection::openChangePassword);
    connect(m_email, &QPushButton::clicked, this, &HostedAccountSection::openChangeEmail);
    connect(m_delete, &QPushButton::clicked, this, &HostedAccountSection::openDeleteAccount);
    // The switch follows the state only; a click asks for the change.
    connect(m_switch, &QCheckBox::clicked, this, [this] {
        // Qt has already flipped the box when clicked arrives, so it is set back to match
        // m_factor. setChecked() does not emit clicked, so this does not call itself again.
        m_switch->setChecked(m_factor.has_value());
        toggleTwoFactor();
    });
    (void)loadTotpFactorState();
}

// If the client cannot be had, the steps that expect a value are skipped and the exception reaches
// the final step, just as a failed call would.
QFuture<HostedAuthClient *> HostedAccountSection::client()
{
    return m_state.auth().hostedServiceClient();
}

// Asks for the factor of the profile that is current at the call. The last step takes the future
// itself, not its value, so it runs after a failure too.
QFuture<void> HostedAccountSection::loadTotpFactorState()
{
    // Copied before the wait for the client, so a profile switch in between does not change which
    // profile is asked about.
    const std::optional<StorageProfile> current = m_state.profiles().state().current();
    return client()
        .then(this,
            [current](HostedAuthClient *client) { return halvane::loadTotpFactorState(*client, current); })
        .unwrap()
        .then(this, [this](QFuture<std::optional<MfaFactor>> done) {
            // Set before setFactor() emits factorChanged, so a listener finds it true. A failed
            // load counts as loaded as well.
            m_loaded = true;
            try {
                setFactor(done.result());
            } catch (...) {
                // Unknown factors show as off.
                setFactor(std::nullopt);
            }
        });
}

// Stores the factor and updates the switch before it emits, so a listener sees both in step. The
// signal goes out even if the factor is the same as before.
void HostedAccountSection::setFactor(const std::optional<MfaFactor> &factor)
{
    m_factor = factor;
    m_switch->setChecked(factor.has_value());
    m_switch->setText(factor ? QStringLiteral("Disable 2FA") : QStringLiteral("Enable 2FA"));
    Q_EMIT factorChanged();
}

// Without a current profile or a managed user id, the text is just "User ID: " with nothing after
// it.
void HostedAccountSection::showUserId()
{
    const std::optional<StorageProfile> current = m_state.profiles().state().current();
    const QString text
        = QStringLiteral("User ID: ") + (current ? current->managedUserId.value_or(QString()) : QString());
    // The id identifies the person: kept out of the INFO records that reach the logs table.
    instanceLog().fine(text);
    showToast(text);
}

// Rethrows the exception to sort it by type. An AuthError has a message fit for the user and is
// shown as it is, without a log record. Other failures go to the log in detail under logPrefix,
// and the user gets a general text.
void HostedAccountSection::reportFailure(std::exception_ptr failure, const QString &logPrefix)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AuthError &error) {
        showErrorToast(error.message());
    } catch (...) {
        instanceLog().warning(logPrefix + accountFailureText(std::current_exception()));
        showErrorToast(QStringLiteral("Unexpected error occurred"));
    }
}

// Writes the factor id into a fresh copy of the current profile; an empty factorId clears it. With
// no current profile there is nothing to save, and the finished future lets the calling chain go
// on as a success.
QFuture<void> HostedAccountSection::saveTotpFactorId(const std::optional<QString> &factorId)
{
    std::optional<StorageProfile> current = m_state.profiles().state().current();
    if (!current)
        return QtFuture::makeReadyFuture();
    current->totpFactorId = factorId;
    return m_state.profiles().saveAndSelectProfile(*current, MergeOptions { .requireStoredList = true });
}

// Keeps one field dialog open at a time and remembers it in m_fieldDialog, where disable() looks
// for it. The dialog deletes itself on closing, so code that runs later must not keep a plain
// pointer to it.
AccountFieldDialog *HostedAccountSection::openFieldDialog(AccountFieldDialog *dialog)
{
    if (m_fieldDialog)
        m_fieldDialog->close();
    m_fieldDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the caller can still connect to submitted before the user is able
    // to send the form.
    dialog->open();
    return dialog;
}

// Common last step of the dialog requests. It makes the dialog usable again, then runs succeeded
// or failed. The dialog is accepted when succeeded returns true; a false result or a failure
// leaves it open for another try. The dialog may be gone by now, and the callbacks run all the
// same.
template <typename Dialog>
void HostedAccountSection::endDialogRequest(QPointer<Dialog> dialog, QFuture<void> done,
    const std::function<bool()> &succeeded, const std::function<void(std::exception_ptr)> &failed)
{
    if (dialog)
        dialog->setBusy(false);
    try {
        // The future has already finished here, so this does not block; it is called because it
        // rethrows a stored exception.
        done.waitForFinished();
        // succeeded() stands first so that its messages and state changes also happen when the
        // dialog has been closed. An exception thrown in it is handled by failed as well.
        if (succeeded() && dialog)
            dialog->accept();
    } catch (...) {
        failed(std::current_exception());
    }
    // Sent after success and failure alike, once the outcome has been shown, so a listener can
    // wait for the end of a request.
    Q_EMIT operationFinished();
}

void HostedAccountSection::openChangePassword()
{
    AccountFieldDialog::Spec spec;
    spec.title = QStringLiteral("Provide new password");
    spec.fieldName = QStringLiteral("password");
    spec.fieldLabel = QStringLiteral("Password");
    spec.fieldIcon = QStringLiteral("session");
    spec.password = true;
    spec.confirmLabel = QStringLiteral("Change");
    spec.check = requireText;
    AccountFieldDialog *dialog = openFieldDialog(new AccountFieldDialog(spec, this));
    // The guard turns null when the dialog is deleted. It is certainly set when submitted arrives,
    // because the dialog itself sends that signal, but the reply may come after it has closed.
    QPointer<AccountFieldDialog> guard(dialog);
    connect(dialog, &AccountFieldDialog::submitted, this, [this, guard](const QString &password) {
        guard->setBusy(true);
        // With this as the context, the steps run in the section's thread and are dropped if the
        // section is destroyed first.
        client()
            .then(this,
                [password](HostedAuthClient *client) {
                    return client->updateUser(password, nlohmann::json::object());
                })
            .unwrap()
            .then(this, [this, guard](QFuture<void> done) {
                endDialogRequest(
                    guard, done,
                    [] {
                        // Runs even if the user closed the dialog during the request, since the
                        // password has changed either way.
                        showToast(QStringLiteral("Password has been changed"));
                        instanceLog().info(QStringLiteral("Changed password"));
                        return true;
                    },
                    [this](std::exception_ptr failure) {
                        reportFailure(failure, QStringLiteral("Password change error: "));
                    });
            });
    });
}

void HostedAccountSection::openChangeEmail()
{
    AccountFieldDialog::Spec spec;
    spec.title = QStringLiteral("Provide new e-mail address");
    spec.fieldName = QStringLiteral("email");
    spec.fieldLabel = QStringLiteral("E-mail");
    spec.fieldIcon = QStringLiteral("account");
    spec.confirmLabel = QStringLiteral("Change");
    // The empty case is tested first so that it gets its own message and not the one about the
    // format.
    spec.check = [](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return cannotBeEmpty();
        if (!isValidEmailAddress(text))
            return QStringLiteral("This field requires a valid email address.");
        return std::nullopt;
    };
    AccountFieldDialog *dialog = openFieldDialog(new AccountFieldDialog(spec, this));
    QPointer<AccountFieldDialog> guard(dialog);
    connect(dialog, &AccountFieldDialog::submitted, this, [this, guard](const QString &email) {
        guard->setBusy(true);
        client()
            .then(this, [email](HostedAuthClient *client) { return client->updateUserEmail(email); })
            .unwrap()
            .then(this, [this, guard, email](QFuture<void> done) {
                endDialogRequest(
                    guard, done,
                    [email] {
                        // Success here means that the change was requested, not made. The stored
                        // profile therefore keeps its e-mail address.
                        showToast(QStringLiteral(
                            "In order to confirm e-mail change, please accept confirmation link that "
                            "was sent to your existing and new mailbox"));
                        // The address itself only in debug records.
                        instanceLog().info(QStringLiteral("Requested e-mail change"));
                        instanceLog().fine(QStringLiteral("Requested e-mail change to: ") + email);
                        return true;
                    },
                    [this](std::exception_ptr failure) { reportFailure(failure, QString()); });
            });
    });
}

// Decides by m_factor, not by the check mark, which the click handler has just set back.
void HostedAccountSection::toggleTwoFactor()
{
    if (m_factor)
        openDisableTwoFactor();
    else
        startEnrolment();
}

// Creates a new factor on the server and shows its QR code. The switch stays off meanwhile,
// because the factor counts once enable() has verified a code for it.
void HostedAccountSection::startEnrolment()
{
    client()
        .then(this,
            [](HostedAuthClient *client) { return client->enrollTotp(QString(), QStringLiteral("Halvane")); })
        .unwrap()
        .then(this, [this](QFuture<TotpEnrolment> done) {
            TotpEnrolment enrolment;
            try {
                // result() rethrows a failure of the client lookup or of the enrolment, so both
                // end in the same handler.
                enrolment = done.result();
            } catch (...) {
                // No message: the switch stays off.
                instanceLog().warning(
                    QStringLiteral("2FA enrol error: ") + accountFailureText(std::current_exception()));
                Q_EMIT operationFinished();
                return;
            }
            // Without a code to scan no dialog opens, and the members below keep their former
            // values.
            if (enrolment.qrCode.isEmpty()) {
                showErrorToast(QStringLiteral("Empty TOTP QR URI. Contact support."));
                Q_EMIT operationFinished();
                return;
            }
            // Kept for enable(), which receives just the typed code from the dialog and needs the
            // id to verify it.
            m_enrolledId = enrolment.id;
            m_enrolmentUri = enrolment.uri;
            m_qrDataUri = QStringLiteral("data:image/svg+xml;utf-8,") + enrolment.qrCode;
            if (m_enrolDialog)
                m_enrolDialog->close();
            m_enrolDialog = new TotpEnrolDialog(enrolment.qrCode.toUtf8(), this);
            m_enrolDialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(m_enrolDialog, &TotpEnrolDialog::enableRequested, this, &HostedAccountSection::enable);
            // Accepting a dialog does not emit rejected, so a successful enable() does not start
            // the clean-up, while cancelling does.
            connect(m_enrolDialog, &QDialog::rejected, this, &HostedAccountSection::removeUnverifiedFactors);
            m_enrolDialog->open();
            // Marks the end of the enrolment request, with the dialog open; verifying the code is
            // a separate operation with its own signal.
            Q_EMIT operationFinished();
        });
}

// Checks the typed code in steps that depend on each other: list the verified factors, ask for a
// challenge, verify the code against it, then save the factor id in the profile. A failure skips
// the steps after it, so an id is not saved for a code that was refused.
void HostedAccountSection::enable(const QString &code)
{
    // Held in a local guard because the dialog may close, or another may take its place in the
    // member, before the reply comes.
    QPointer<TotpEnrolDialog> dialog = m_enrolDialog;
    if (!dialog)
        return;
    dialog->setBusy(true);
    // Copied so that a later enrolment, which overwrites m_enrolledId, does not change the factor
    // this request works on.
    const QString factorId = m_enrolledId;
    // The chain ends in a future without a value, so this shared flag tells the last step which
    // way the middle one went.
    auto already = std::make_shared<bool>(false);
    client()
        .then(this,
            [this, factorId, code, already](HostedAuthClient *client) {
                // The client could be deleted while the list is fetched, so the later step tests
                // this guard before it goes on.
                QPointer<HostedAuthClient> guarded(client);
                return listVerifiedTotpFactors(*client)
                    .then(this,
                        [this, guarded, factorId, code, already](const FactorList &factors) -> QFuture<void> {
                            if (!factors.totp.isEmpty()) {
                                // Made on another device meanwhile.
                                *already = true;
                                // The switch takes over the factor found on the server, so the
                                // next click offers to disable that one. The code typed here is
                                // not sent.
                                setFactor(factors.totp.first());
                                return QtFuture::makeReadyFuture();
                            }
                            // An exception thrown in a step makes the future fail, so this is
                            // reported like an error from the server.
                            if (!guarded)
                                throw AuthError::sessionMissing();
                            // The challenge comes first because verifyChallenge() needs its id
                            // along with the factor's id and the code.
                            return guarded->challengeFactor(factorId)
                                .then(this,
                                    [guarded, factorId, code](const QString &challengeId) {
                                        return guarded->verifyChallenge(factorId, challengeId, code);
                                    })
                                .unwrap()
                                .then(this,
                                    [this, factorId](
                                        const AuthSession &) { return saveTotpFactorId(factorId); })
                                .unwrap();
                        })
                    .unwrap();
            })
        .unwrap()
        .then(this, [this, dialog, factorId, already](QFuture<void> done) {
            endDialogRequest(
                dialog, done,
                [this, factorId, already] {
                    // This is not an exception, so it has to be told apart here. Returning false
                    // keeps the dialog open although the request itself went through.
                    if (*already) {
                        showErrorToast(QStringLiteral("TOTP already enabled on this account"));
                        return false;
                    }
                    // The verification returns a session and not a factor, so the factor is put
                    // together here from the known id and the current UTC time instead of being
                    // loaded again.
                    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
                    setFactor(MfaFactor {
                        factorId, QString(), QStringLiteral("totp"), QStringLiteral("verified"), now, now });
                    showToast(QStringLiteral("2FA enabled"));
                    instanceLog().info(QStringLiteral("2FA enabled"));
                    return true;
                },
                [this](std::exception_ptr failure) {
                    reportFailure(failure, QStringLiteral("2FA enable error: "));
                });
        });
}

void HostedAccountSection::removeUnverifiedFactors()
{
    // Not awaited: the enrolment of this dialog and any earlier abandoned ones go.
    client()
        .then(this,
            [](HostedAuthClient *client) {
                QPointer<HostedAuthClient> guarded(client);
                // The client is the context here, so this step is dropped if the client is
                // destroyed before the list arrives.
                return client->listFactors().then(client, [guarded](const FactorList &factors) {
                    for (const MfaFactor &factor : factors.all) {
                        // Verified factors are left alone, so a working 2FA survives the clean-up.
                        // The guard is tested in each round, as the client may go away during the
                        // loop.
                        if (factor.status == QLatin1String("unverified") && guarded)
                            (void)guarded->unenrollFactor(factor.id);
                    }
                });
            })
        .unwrap()
        .then(this, [this](QFuture<void> done) {
            try {
                // Rethrows a failure to get the client or the list. It is logged without a toast,
                // because the user has already left the dialog.
                done.waitForFinished();
            } catch (...) {
                instanceLog().warning(
                    QStringLiteral("2FA clean-up error: ") + accountFailureText(std::current_exception()));
            }
            // Sent once the removals have been started, not when they have finished. Their futures
            // are dropped, so a failed removal is not logged here.
            Q_EMIT operationFinished();
        });
}

// Asks for the password first. The dialog is left in m_fieldDialog, from which disable() picks it
// up, so it needs no guard here.
void HostedAccountSection::openDisableTwoFactor()
{
    AccountFieldDialog::Spec spec;
    spec.title = QStringLiteral("Disable 2FA");
    spec.message = QStringLiteral("Enter your current password to switch two-factor authentication off.");
    spec.icon = svgTintedIcon(QStringLiteral(":/icons/account/shield.svg"));
    spec.fieldName = QStringLiteral("password");
    spec.fieldLabel = QStringLiteral("Current password");
    spec.fieldIcon = QStringLiteral("session");
    spec.password = true;
    spec.confirmLabel = QStringLiteral("Disable");
    spec.check = requireText;
    AccountFieldDialog *dialog = openFieldDialog(new AccountFieldDialog(spec, this));
    connect(dialog, &AccountFieldDialog::submitted, this, &HostedAccountSection::disable);
}

// Checks the password, removes the factor, then clears its id in the profile. The switch is turned
// off at the end of the chain, so an error at an earlier step leaves it on.
void HostedAccountSection::disable(const QString &password)
{
    // The factor may have been cleared while the dialog was open, and its id is read below.
    if (!m_factor)
        return;
    QPointer<AccountFieldDialog> dialog = m_fieldDialog;
    if (dialog)
        dialog->setBusy(true);
    // Copied by value because m_factor may change while the requests run.
    const QString factorId = m_factor->id;
    client()
        .then(this,
            [password, factorId](HostedAuthClient *client) {
                QPointer<HostedAuthClient> guarded(client);
                // The password comes first: if it is refused, the exception skips the removal and
                // the factor stays.
                return client->verifyPassword(password)
                    .then(client, [guarded, factorId] { return guarded->unenrollFactor(factorId); })
                    .unwrap();
            })
        .unwrap()
        .then(this,
            [this](QFuture<void> done) {
                // Rethrows a refused password or a failed removal before the toast, so neither the
                // message nor the profile change happens then. The exception moves on to the last
                // step.
                done.waitForFinished();
                showToast(QStringLiteral("2FA was disabled"));
                return saveTotpFactorId(std::nullopt);
            })
        .unwrap()
        .then(this, [this, dialog](QFuture<void> done) {
            endDialogRequest(
                dialog, done,
                [this] {
                    // Reached when the removal and the save of the profile have both succeeded.
                    setFactor(std::nullopt);
                    return true;
                },
                [this](std::exception_ptr failure) {
                    reportFailure(failure, QStringLiteral("2FA disable error: "));
                });
        });
}

// The password is verified before deleteAccountAndProfile() is called, so a wrong one ends the
// chain with the account untouched. The dialog then stays open and the password can be typed
// again.
void HostedAccountSection::openDeleteAccount()
{
    AccountFieldDialog::Spec spec;
    spec.title = QStringLiteral("Are you sure?");
    spec.message = QStringLiteral(
        "This deletes your account permanently along with all your data. Depending on number of files that "
        "you've stored "
        "with us it might take couple days until we fully delete your data.\n\nThis operation is "
        "irreversible, once you "
        "confirm deletion there is no way back.\n\nAre you sure to delete your account permanently?");
    spec.icon = svgTintedIcon(QStringLiteral(":/icons/account/warning.svg"));
    spec.fieldName = QStringLiteral("password");
    spec.fieldLabel = QStringLiteral("Current password");
    spec.fieldIcon = QStringLiteral("session");
    spec.password = true;
    spec.confirmLabel = QStringLiteral("Delete anyway");
    spec.check = requireText;
    AccountFieldDialog *dialog = openFieldDialog(new AccountFieldDialog(spec, this));
    QPointer<AccountFieldDialog> guard(dialog);
    connect(dialog, &AccountFieldDialog::submitted, this, [this, guard](const QString &password) {
        guard->setBusy(true);
        // The deletion step gets the state and a copy of the navigate function as its own
        // captures, so it does not read the section's members.
        AccountState &state = m_state;
        const NavigateFunction navigate = m_navigate;
        client()
            .then(this, [password](HostedAuthClient *client) { return client->verifyPassword(password); })
            .unwrap()
            .then(this, [&state, navigate] { return deleteAccountAndProfile(state, navigate); })
            .unwrap()
            .then(this, [this, guard](QFuture<void> done) {
                // Success shows no message here; the dialog is just accepted.
                endDialogRequest(
                    guard, done, [] { return true; },
                    [](std::exception_ptr failure) {
                        // A refused deletion is shown; nothing was removed.
                        try {
                            // Sorted by type as in reportFailure(), but both texts start with the
                            // same words, so the user can see that it was the deletion that
                            // failed.
                            std::rethrow_exception(failure);
                        } catch (const AuthError &error) {
                            showErrorToast(QStringLiteral("Account deletion failed: ") + error.message());
                        } catch (...) {
                            showApiFailure(
                                QStringLiteral("Account deletion failed: "), std::current_exception());
                        }
                    });
            });
    });
}

} // namespace halvane
