#include "account/ui/auth_pages.h"

#include "account/account_services.h"
#include "account/account_state.h"
#include "account/async_steps.h"
#include "account/auth_deep_links.h"
#include "account/auth_error.h"
#include "account/hosted_auth.h"
#include "account/ui/auth_page_layout.h"
#include "core/logging/logger.h"
#include "core/resources/translation_loader.h"
#include "core/util/text_helpers.h"
#include "profiles/display_error.h"
#include "profiles/ui/connection_screen_host.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

const QString kEmpty = QStringLiteral("This field cannot be empty.");
const QString kInvalidEmail = QStringLiteral("This field requires a valid email address.");
const QString kUnexpected = QStringLiteral("Unexpected error occurred");

QString translatedEmpty()
{
    return TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty"));
}

AuthTextField::Check emailCheck(QString emptyText)
{
    return [emptyText](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return emptyText;
        if (!isValidEmailAddress(text))
            return kInvalidEmail;
        return std::nullopt;
    };
}

AuthTextField::Check requiredCheck(QString emptyText)
{
    return [emptyText](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return emptyText;
        return std::nullopt;
    };
}

AuthTextField *emailField(QWidget *parent, const QString &emptyText)
{
    auto *field = new AuthTextField(
        QStringLiteral("email"), QStringLiteral("Email"), QStringLiteral("account"), false, parent);
    field->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    field->setCheck(emailCheck(emptyText));
    return field;
}

AuthTextField *passwordField(QWidget *parent, const QString &emptyText)
{
    auto *field = new AuthTextField(
        QStringLiteral("password"), QStringLiteral("Password"), QStringLiteral("session"), true, parent);
    field->setCheck(requiredCheck(emptyText));
    return field;
}

// A row of a text and a link-like button, as under the sign-in form.
QWidget *linkRow(QWidget *parent, const QString &text, QPushButton *button)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(new QLabel(text, row));
    button->setParent(row);
    layout->addWidget(button);
    layout->addStretch();
    return row;
}

// Runs the action on the client once it is ready; a client that cannot be set up ends in the
// failure handler like any request failure.
template <typename Action> auto withClient(Action action)
{
    return hostedServiceClient()
        .then(QtFuture::Launch::Sync, [action](HostedAuthClient *client) { return action(*client); })
        .unwrap();
}

// What a failed request shows, by the error's kind: a DisplayError goes to the form, the
// client's auth error shows its message, anything else the given text (or, without one, the
// error's own text without "Exception: ") with its log line. Call inside a failure handler.
void reportFailure(const QString &otherText, const QString &otherLogPrefix,
    const std::function<void(const DisplayError &)> &onDisplayError)
{
    try {
        throw;
    } catch (const DisplayError &display) {
        onDisplayError(display);
    } catch (const AuthError &auth) {
        showErrorToast(auth.message());
        instanceLog().warning(QStringLiteral("AuthException: ") + auth.message());
    } catch (const std::exception &other) {
        const QString text = QString::fromUtf8(other.what());
        showErrorToast(otherText.isEmpty() ? removePrefix(text, QStringLiteral("Exception: ")) : otherText);
        instanceLog().warning(otherLogPrefix + text);
    }
}

} // namespace

void goToRoute(const QString &location)
{
    if (AppRouter *router = AppRouter::instance())
        router->go(location);
}

void pushRoute(const QString &location)
{
    if (AppRouter *router = AppRouter::instance())
        router->push(location);
}

void replaceRoute(const QString &location)
{
    if (AppRouter *router = AppRouter::instance())
        router->replace(location);
}

AuthFormPage::AuthFormPage(AccountServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    m_form = new QWidget(this);
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
}

AuthTextField *AuthFormPage::field(const QString &name) const
{
    for (AuthTextField *field : m_fields) {
        if (field->name() == name)
            return field;
    }
    return nullptr;
}

AuthTextField *AuthFormPage::addField(AuthTextField *field)
{
    field->setParent(m_form);
    m_form->layout()->addWidget(field);
    m_fields.append(field);
    return field;
}

void AuthFormPage::finish(const QString &header, const QString &mainLabel, QWidget *below, QWidget *footer)
{
    if (below)
        m_form->layout()->addWidget(below);
    m_main = authMainButton(mainLabel, m_form);
    m_form->layout()->addWidget(m_main);
    connect(m_main, &QPushButton::clicked, this, [this] { submit(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AuthPageLayout(header, m_form, footer, this));
    // The last field submits on Enter, the others move on.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        QLineEdit *edit = m_fields[i]->edit();
        if (i + 1 < m_fields.size()) {
            QLineEdit *next = m_fields[i + 1]->edit();
            connect(edit, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
        } else {
            connect(edit, &QLineEdit::returnPressed, this, [this] { submitUnlessBusy(); });
        }
    }
    AccountState &state = m_services.state();
    setBusy(state.authFormBusy());
    connect(&state, &AccountState::authFormBusyChanged, this, [this](bool busy) { setBusy(busy); });
}

void AuthFormPage::submitUnlessBusy()
{
    if (!m_services.state().authFormBusy())
        submit();
}

void AuthFormPage::setBusy(bool busy)
{
    if (m_main)
        m_main->setEnabled(!busy);
}

bool AuthFormPage::beginSubmit()
{
    m_fieldErrors.clear();
    bool valid = true;
    for (AuthTextField *field : std::as_const(m_fields))
        valid = field->validate(m_fieldErrors) && valid;
    valid = validateExtra() && valid;
    if (!valid)
        return false;
    m_values.clear();
    for (AuthTextField *field : std::as_const(m_fields))
        m_values.insert(field->name(), field->text());
    return true;
}

void AuthFormPage::addFieldErrorsAndValidate(const QMap<QString, QString> &errors)
{
    for (auto it = errors.begin(); it != errors.end(); ++it)
        m_fieldErrors.insert(it.key(), it.value());
    for (AuthTextField *field : std::as_const(m_fields))
        field->validate(m_fieldErrors);
}

// ---- "/login" ----

SignInPage::SignInPage(AccountServices &services, QWidget *parent)
    : AuthFormPage(services, parent)
{
    setObjectName(QStringLiteral("signInPage"));
    addField(emailField(m_form, kEmpty));
    addField(passwordField(m_form, kEmpty));
    auto *forgot = authTextButton(QStringLiteral("Forgot password?"), m_form);
    forgot->setObjectName(QStringLiteral("forgotButton"));
    connect(forgot, &QPushButton::clicked, this, [] { pushRoute(QStringLiteral("/forgot")); });

    auto *footer = new QWidget(this);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    auto *signUp = authTextButton(QStringLiteral("Sign up"), footer);
    signUp->setObjectName(QStringLiteral("signUpButton"));
    connect(signUp, &QPushButton::clicked, this, [] { pushRoute(QStringLiteral("/register")); });
    footerLayout->addWidget(linkRow(footer, QStringLiteral("Don't have an account?"), signUp));
    auto *connectButton = authTextButton(QStringLiteral("Connect"), footer);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    // The provider chooser itself, as "Connect" promises, not the list of connections.
    connect(connectButton, &QPushButton::clicked, this,
        [this] { ProviderChooserDialog::open(this, ConnectionScreenHost::instance()); });
    footerLayout->addWidget(linkRow(footer, QStringLiteral("External provider? "), connectButton));
    finish(QStringLiteral("Sign in to your account"), QStringLiteral("Sign in"), forgot, footer);

    field(QStringLiteral("email"))->edit()->setObjectName(QStringLiteral("emailEdit"));
    m_listener = new SignInAuthListener(services.auth(), services.login(), goToRoute, this);
}

void SignInPage::submit()
{
    if (!beginSubmit())
        return;
    const QString email = m_values.value(QStringLiteral("email"));
    const QString password = m_values.value(QStringLiteral("password"));
    QPointer<SignInPage> self(this);
    withClient([email, password](HostedAuthClient &client) {
        return client.signInWithPassword(email, password).then([](const AuthSession &) {});
    }).onFailed(appContext(), [self](const std::exception &) {
        reportFailure({}, QStringLiteral("Login error: "), [self](const DisplayError &display) {
            if (self && !display.details().isEmpty())
                self->addFieldErrorsAndValidate(display.details());
        });
    });
}

// ---- "/register" ----

RegisterPage::RegisterPage(AccountServices &services, QWidget *parent)
    : AuthFormPage(services, parent)
{
    setObjectName(QStringLiteral("registerPage"));
    addField(emailField(m_form, translatedEmpty()));
    addField(passwordField(m_form, translatedEmpty()));
    m_terms = new TermsAcceptanceField(m_form);
    auto *footer = new QWidget(this);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    auto *signIn = authTextButton(QStringLiteral("Sign in"), footer);
    signIn->setObjectName(QStringLiteral("signInButton"));
    connect(signIn, &QPushButton::clicked, this, [] { pushRoute(QStringLiteral("/login")); });
    footerLayout->addWidget(linkRow(footer, QStringLiteral("Already have an account?"), signIn));
    finish(QStringLiteral("Create a new account"), QStringLiteral("Sign up"), m_terms, footer);
    m_subscription = new AuthStateSubscription(
        services.auth(),
        [](const AuthStateEvent &event) {
            qDebug().noquote() << QStringLiteral("Register onAuthStateChange: ")
                    + authChangeEventName(event.event);
        },
        this);
}

bool RegisterPage::validateExtra()
{
    return m_terms->validate();
}

void RegisterPage::submit()
{
    if (!beginSubmit())
        return;
    const QString email = m_values.value(QStringLiteral("email"));
    const QString password = m_values.value(QStringLiteral("password"));
    AccountState &state = m_services.state();
    state.setAuthFormBusy(true);
    QPointer<RegisterPage> self(this);
    withClient([email, password](HostedAuthClient &client) {
        return client.signUp(email, password, QString::fromLatin1(kLoginLink))
            .then([](const nlohmann::json &) {});
    })
        .then(&state,
            [&state] {
                showToast(QStringLiteral(
                    "Please activate your account by confirming the link in the e-mail message"));
                state.setAuthFormBusy(false);
                replaceRoute(QStringLiteral("/login"));
            })
        .onFailed(&state, [&state, self](const std::exception &) {
            state.setAuthFormBusy(false);
            reportFailure(
                kUnexpected, QStringLiteral("Register error: "), [self](const DisplayError &display) {
                    if (self && !display.details().isEmpty())
                        self->addFieldErrorsAndValidate(display.details());
                });
        });
}

// ---- "/forgot" ----

ForgotPasswordPage::ForgotPasswordPage(AccountServices &services, QWidget *parent)
    : AuthFormPage(services, parent)
{
    setObjectName(QStringLiteral("forgotPasswordPage"));
    addField(emailField(m_form, translatedEmpty()));
    auto *back = authTextButton(QStringLiteral("Go back"), m_form);
    back->setObjectName(QStringLiteral("goBackButton"));
    connect(back, &QPushButton::clicked, this, [] { replaceRoute(QStringLiteral("/login")); });
    finish(QStringLiteral("Enter your email address, so we can send you a password reset link."),
        QStringLiteral("Continue"), nullptr, back);
    m_subscription = new AuthStateSubscription(
        services.auth(),
        [](const AuthStateEvent &event) {
            qDebug().noquote() << QStringLiteral("Register onAuthStateChange: ")
                    + authChangeEventName(event.event);
            if (event.event == AuthChangeEvent::passwordRecovery || event.event == AuthChangeEvent::signedIn)
                goToRoute(QStringLiteral("/password-change"));
        },
        this);
}

void ForgotPasswordPage::submit()
{
    if (!beginSubmit())
        return;
    const QString email = m_values.value(QStringLiteral("email"));
    AccountState &state = m_services.state();
    state.setAuthFormBusy(true);
    QPointer<ForgotPasswordPage> self(this);
    withClient([email](HostedAuthClient &client) {
        return client.resetPasswordForEmail(email, QString::fromLatin1(kPasswordChangeLink));
    })
        .then(&state,
            [&state] {
                showPlainToast(
                    QStringLiteral("If an e-mail exists you shall receive a password reset message"));
                state.setAuthFormBusy(false);
            })
        .onFailed(&state, [&state, self](const std::exception &) {
            state.setAuthFormBusy(false);
            reportFailure(
                kUnexpected, QStringLiteral("Password request error: "), [self](const DisplayError &display) {
                    const QString message = display.message().value_or(QString());
                    instanceLog().warning(QStringLiteral("BackendError: ") + message);
                    if (self)
                        self->addFieldErrorsAndValidate({ { QStringLiteral("email"), message } });
                });
        });
}

// ---- "/password-change" ----

SetNewPasswordPage::SetNewPasswordPage(AccountServices &services, QWidget *parent)
    : AuthFormPage(services, parent)
{
    setObjectName(QStringLiteral("setNewPasswordPage"));
    addField(passwordField(m_form, kEmpty));
    auto *back = authTextButton(QStringLiteral("Go back"), m_form);
    back->setObjectName(QStringLiteral("goBackButton"));
    connect(back, &QPushButton::clicked, this, [] { replaceRoute(QStringLiteral("/login")); });
    finish(QStringLiteral("Set new password"), QStringLiteral("Confirm"), nullptr, back);
    m_subscription = new AuthStateSubscription(
        services.auth(),
        [](const AuthStateEvent &event) {
            qDebug().noquote() << QStringLiteral("Set new password onAuthStateChange: ")
                    + authChangeEventName(event.event);
        },
        this);
    start();
}

void SetNewPasswordPage::start()
{
    QPointer<SetNewPasswordPage> self(this);
    withClient([](HostedAuthClient &client) {
        return client.refreshSession()
            .then(&client, [&client](const AuthSession &) { return client.assuranceLevels(); })
            .unwrap();
    })
        .then(appContext(),
            [self](const AssuranceLevels &levels) {
                qDebug().noquote() << QStringLiteral("SetNewPasswordScreen, currentLevel: ")
                        + levels.currentLevel + QStringLiteral(" nextLevel: ") + levels.nextLevel;
                if (self && levels.needsSecondFactor())
                    goToRoute(QStringLiteral("/mfa/verify?redirect=password-change"));
            })
        .onFailed(appContext(), [](const std::exception &) {
            // Without a session (no link was opened) the screen simply stays usable.
        });
}

void SetNewPasswordPage::submit()
{
    if (!beginSubmit())
        return;
    const QString password = m_values.value(QStringLiteral("password"));
    AccountState &state = m_services.state();
    state.setAuthFormBusy(true);
    QPointer<SetNewPasswordPage> self(this);
    withClient([password](HostedAuthClient &client) {
        return client.updateUser(password, nlohmann::json::object());
    })
        .then(&state,
            [&state] {
                showPlainToast(QStringLiteral("Password has been set"));
                state.setAuthFormBusy(false);
                replaceRoute(QStringLiteral("/login"));
            })
        .onFailed(&state, [&state, self](const std::exception &) {
            state.setAuthFormBusy(false);
            reportFailure(
                kUnexpected, QStringLiteral("Set new password error: "), [self](const DisplayError &display) {
                    if (self)
                        self->addFieldErrorsAndValidate(
                            { { QStringLiteral("password"), display.message().value_or(QString()) } });
                });
        });
}

} // namespace halvane
