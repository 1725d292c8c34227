#pragma once

#include "account/hosted_auth_client.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QLineEdit;
class QPushButton;

namespace halvane {

class AccountServices;
class AuthStateSubscription;
class AuthTextField;
class SignInAuthListener;
class TermsAcceptanceField;

// What the account forms share: the fields, the field-error map filled from errors that name
// fields, validation on submit only, and the busy flag of AccountState on the submit button.
class AuthFormPage : public QWidget
{
    Q_OBJECT

public:
    QPushButton *mainButton() const { return m_main; }
    AuthTextField *field(const QString &name) const;
    const QMap<QString, QString> &values() const { return m_values; }

protected:
    AuthFormPage(AccountServices &services, QWidget *parent);

    // The page's layout around the form; call once the fields are added.
    void finish(const QString &header, const QString &mainLabel, QWidget *below, QWidget *footer);
    AuthTextField *addField(AuthTextField *field);
    // Steps 1 to 3 of every submit: clear the field errors, validate (stop when a check fails),
    // and take the values.
    bool beginSubmit();
    // Validates again after field errors were added from a failure.
    void addFieldErrorsAndValidate(const QMap<QString, QString> &errors);
    virtual bool validateExtra() { return true; }
    virtual void submit() = 0;
    void submitUnlessBusy();
    void setBusy(bool busy);

    AccountServices &m_services;
    QWidget *m_form = nullptr;
    QList<AuthTextField *> m_fields;
    QMap<QString, QString> m_values;
    QMap<QString, QString> m_fieldErrors;
    QPushButton *m_main = nullptr;
};

// "/login": e-mail and password sign-in; what follows is driven by the auth-state events.
class SignInPage : public AuthFormPage
{
    Q_OBJECT

public:
    explicit SignInPage(AccountServices &services, QWidget *parent = nullptr);
    // signInWithEmailPassword
    void submit() override;

private:
    SignInAuthListener *m_listener = nullptr;
};

// "/register"
class RegisterPage : public AuthFormPage
{
    Q_OBJECT

public:
    explicit RegisterPage(AccountServices &services, QWidget *parent = nullptr);
    // registerAccount
    void submit() override;
    TermsAcceptanceField *terms() const { return m_terms; }

protected:
    bool validateExtra() override;

private:
    TermsAcceptanceField *m_terms = nullptr;
    AuthStateSubscription *m_subscription = nullptr;
};

// "/forgot"
class ForgotPasswordPage : public AuthFormPage
{
    Q_OBJECT

public:
    explicit ForgotPasswordPage(AccountServices &services, QWidget *parent = nullptr);
    // requestPasswordReset
    void submit() override;

private:
    AuthStateSubscription *m_subscription = nullptr;
};

// "/password-change" (SetNewPasswordScreen)
class SetNewPasswordPage : public AuthFormPage
{
    Q_OBJECT

public:
    explicit SetNewPasswordPage(AccountServices &services, QWidget *parent = nullptr);
    // setNewPassword
    void submit() override;

private:
    void start();
    AuthStateSubscription *m_subscription = nullptr;
};

// "/mfa/verify": the sixth character of the code starts the verification.
class MfaVerifyPage : public QWidget
{
    Q_OBJECT

public:
    MfaVerifyPage(AccountServices &services, std::optional<QString> redirect, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_code; }
    QPushButton *logoutButton() const { return m_logout; }
    // verifyMfaCode
    void verifyMfaCode(const QString &code);

private:
    AccountServices &m_services;
    std::optional<QString> m_redirect;
    QLineEdit *m_code = nullptr;
    QPushButton *m_logout = nullptr;
};

// Where the account screens navigate: replace the whole stack, or push on top.
void goToRoute(const QString &location);
void pushRoute(const QString &location);
void replaceRoute(const QString &location);

} // namespace halvane
