#pragma once

#include "account/auth_deep_links.h"
#include "account/hosted_auth_client.h"
#include "account/ui/account_field_dialog.h"
#include "account/ui/totp_enrol_dialog.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace halvane {

class AccountState;

// The "Account" section of the profile settings of the hosted profile: the user id, password
// and e-mail changes, two-factor authentication with a TOTP app, and deleting the account. Every
// operation goes through the hosted auth client. Switching 2FA off and deleting the account ask
// for the current password first.
class HostedAccountSection : public QWidget
{
    Q_OBJECT

public:
    HostedAccountSection(AccountState &state, NavigateFunction navigate, QWidget *parent = nullptr);

    // Lists the factors of a hosted profile; the switch shows on with a verified TOTP factor.
    QFuture<void> loadTotpFactorState();

    const std::optional<MfaFactor> &factor() const { return m_factor; }
    // The factor listing of the start has ended.
    bool factorStateLoaded() const { return m_loaded; }
    QPushButton *header() const { return m_header; }
    QPushButton *changePasswordRow() const { return m_password; }
    QPushButton *changeEmailRow() const { return m_email; }
    QCheckBox *twoFactorSwitch() const { return m_switch; }
    QPushButton *deleteAccountRow() const { return m_delete; }
    // The dialog open now, if any.
    TotpEnrolDialog *enrolDialog() const { return m_enrolDialog; }
    AccountFieldDialog *fieldDialog() const { return m_fieldDialog; }
    // The QR code of the last enrolment as a data URI.
    QString qrDataUri() const { return m_qrDataUri; }
    // The otpauth URI the service gave with it (never logged: it carries the secret).
    QString enrolmentUri() const { return m_enrolmentUri; }

    void showUserId();
    void openChangePassword();
    void openChangeEmail();
    void openDeleteAccount();
    // The switch's action: enrol when off, ask for the password and remove when on.
    void toggleTwoFactor();
    // The password prompt of switching 2FA off.
    void openDisableTwoFactor();

Q_SIGNALS:
    void factorChanged();
    // Each finished operation of a dialog or the switch, success or not (tests wait for it).
    void operationFinished();

private:
    void setFactor(const std::optional<MfaFactor> &factor);
    void startEnrolment();
    void enable(const QString &code);
    void removeUnverifiedFactors();
    void disable(const QString &password);
    AccountFieldDialog *openFieldDialog(AccountFieldDialog *dialog);
    QFuture<HostedAuthClient *> client();
    // The auth error's own message, else "Unexpected error occurred" with the log line.
    void reportFailure(std::exception_ptr failure, const QString &logPrefix);
    // The end of a dialog's request: the dialog is usable again and closes when `succeeded` says
    // so, a failure goes to `failed`, and operationFinished follows either way.
    template <typename Dialog>
    void endDialogRequest(QPointer<Dialog> dialog, QFuture<void> done, const std::function<bool()> &succeeded,
        const std::function<void(std::exception_ptr)> &failed);
    QFuture<void> saveTotpFactorId(const std::optional<QString> &factorId);

    AccountState &m_state;
    NavigateFunction m_navigate;
    std::optional<MfaFactor> m_factor;
    bool m_loaded = false;
    QString m_enrolledId;
    QString m_qrDataUri;
    QString m_enrolmentUri;
    QPushButton *m_header = nullptr;
    QPushButton *m_password = nullptr;
    QPushButton *m_email = nullptr;
    QCheckBox *m_switch = nullptr;
    QPushButton *m_delete = nullptr;
    QPointer<TotpEnrolDialog> m_enrolDialog;
    QPointer<AccountFieldDialog> m_fieldDialog;
};

} // namespace halvane
