/*
 * Trades a six-character TOTP code for a verified session. Reaching six characters starts a chain
 * in which each request waits for the one before it: list the verified factors, challenge the
 * first, verify the code, refresh the session. The last step runs in the application context and
 * either opens the password change page or hands the login to HostedProfileSync. A failure in one
 * of these requests skips the rest and ends in a single toast.
 */
#include "account/account_services.h"
#include "account/async_steps.h"
#include "account/auth_error.h"
#include "account/hosted_auth.h"
#include "account/hosted_profile.h"
#include "account/mfa_factors.h"
#include "account/ui/auth_page_layout.h"
#include "account/ui/auth_pages.h"
#include "shell/ui/feedback/toasts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

MfaVerifyPage::MfaVerifyPage(AccountServices &services, std::optional<QString> redirect, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_redirect(std::move(redirect))
{
    setObjectName(QStringLiteral("mfaVerifyPage"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("mfaCodeEdit"));
    m_code->setPlaceholderText(QStringLiteral("000000"));
    m_code->setAccessibleName(QStringLiteral("Verification code"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setMinimumHeight(56);
    QFont font = m_code->font();
    font.setPixelSize(24);
    m_code->setFont(font);
    // The sixth character submits; there is no button.
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Pasted text counts too. After a rejected code, editing the field submits again as soon
        // as it is back at six characters.
        if (text.size() == 6)
            verifyMfaCode(text);
    });

    m_logout = authTextButton(QStringLiteral("Logout"), this);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    connect(m_logout, &QPushButton::clicked, this, [] {
        // Signing out is not awaited: the user leaves even when the request fails.
        (void)hostedServiceClient()
            .then([](HostedAuthClient *client) { (void)client->signOut(); })
            .onFailed([](const std::exception &) {});
        goToRoute(QStringLiteral("/login"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AuthPageLayout(QStringLiteral("MFA verification"), m_code, m_logout, this));
}

void MfaVerifyPage::verifyMfaCode(const QString &code)
{
    // The requests can outlast the page, so the chain holds a guarded pointer, a copy of the
    // redirect and plain pointers to the two services. The services must outlive the chain.
    QPointer<MfaVerifyPage> self(this);
    const std::optional<QString> redirect = m_redirect;
    HostedAuth *auth = &m_services.auth();
    HostedProfileSync *login = &m_services.login();
    hostedServiceClient()
        .then(QtFuture::Launch::Sync,
            [code](HostedAuthClient *client) {
                // Each step returns a future of its own, so then() yields a future inside a
                // future. unwrap() flattens it, which makes the next step wait for the inner
                // request.
                return listVerifiedTotpFactors(*client)
                    .then(client,
                        [client, code](const FactorList &factors) {
                            // The throw becomes a failed future: no challenge is sent, and the
                            // toast reads "Unexpected error occurred: No verified TOTP factor
                            // found".
                            if (factors.totp.isEmpty())
                                throw std::runtime_error("No verified TOTP factor found");
                            const QString factorId = factors.totp.first().id;
                            return client->challengeFactor(factorId)
                                .then(client,
                                    [client, factorId, code](const QString &challengeId) {
                                        return client->verifyChallenge(factorId, challengeId, code);
                                    })
                                .unwrap()
                                .then(client,
                                    [client](const AuthSession &) { return client->refreshSession(); })
                                .unwrap()
                                .then([](const AuthSession &) {});
                        })
                    .unwrap();
            })
        .unwrap()
        .then(appContext(),
            [self, redirect, auth, login] {
                if (!self)
                    return;
                // A redirect without a value compares unequal, so it takes the normal login
                // branch.
                if (redirect == QStringLiteral("password-change"))
                    goToRoute(QStringLiteral("/password-change"));
                else
                    (void)login->handleLoginManaged(*auth, AuthChangeEvent::mfaChallengeVerified);
            })
        .onFailed(appContext(), [](const std::exception &) {
            // The handler runs while the exception is being handled, so a bare throw raises it
            // again with its real type. AuthError has to be caught first, or the general branch
            // would take it and add its prefix.
            try {
                throw;
            } catch (const AuthError &auth) {
                showErrorToast(auth.message());
            } catch (const std::exception &other) {
                showErrorToast(
                    QStringLiteral("Unexpected error occurred: ") + QString::fromUtf8(other.what()));
            }
        });
}

} // namespace halvane
