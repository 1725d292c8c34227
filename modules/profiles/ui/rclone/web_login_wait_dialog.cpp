#include "profiles/ui/rclone/web_login_wait_dialog.h"

#include "core/logging/logger.h"
#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/rclone_backends/rclone_backend_option_table.h"
#include "profiles/ui/form_text_field.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/oauth/oauth_sign_in.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "s3/checks/connection_check.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace halvane {

WebLoginWaitDialog::WebLoginWaitDialog(
    const QString &type, ConnectionScreenHost host, QWidget *parent, Clock &clock)
    : QDialog(parent)
    , m_type(type)
    , m_name(type + QStringLiteral("_") + randomRemoteSuffix())
    , m_host(std::move(host))
    , m_text(new QLabel(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_clock(clock)
    , m_startMs(clock.nowMs())
{
    setWindowTitle(backendDisplayName(type));
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    OAuthSignInNotices notices;
    const ConnectionScreenHost notify = m_host;
    notices.showToast = [notify](const QString &text) { notify.toast(text); };
    notices.showErrorToast = [notify](const QString &text) { notify.errorToast(text); };
    notices.showLoadingOverlay = [notify](const QString &text) { notify.overlay(text); };
    notices.hideLoadingOverlay = [notify] { notify.hideOverlay(); };
    notices.openUrl = [notify](const QUrl &url) { notify.open(url); };
    m_signIn = new RcloneOAuthSignIn(notices, clock, this);
    m_text->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(m_text);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &WebLoginWaitDialog::cancel);
    connect(this, &QDialog::rejected, this, &WebLoginWaitDialog::cancel);
    updateCountdown();
}

WebLoginWaitDialog::~WebLoginWaitDialog() = default;

WebLoginWaitDialog *WebLoginWaitDialog::start(
    const QString &type, ConnectionScreenHost host, QWidget *parent, Clock &clock)
{
    auto *dialog = new WebLoginWaitDialog(type, std::move(host), parent, clock);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->begin();
    dialog->open();
    return dialog;
}

void WebLoginWaitDialog::begin()
{
    m_host.toast(QStringLiteral("Opening browser login..."));
    m_startMs = m_clock.nowMs();
    scheduleTick();
    QPointer<WebLoginWaitDialog> self(this);
    const ConnectionScreenHost host = m_host;
    const QString name = m_name;
    const QString type = m_type;
    m_finished = m_signIn->loginRcloneRemoteInBrowser(type, name, false)
                     .then(this,
                         [host, name, type](QFuture<bool> done) {
                             try {
                                 done.waitForFinished();
                             } catch (...) {
                                 Logger::get(QLatin1String(kInstanceLoggerName))
                                     .warning(QStringLiteral("Website login ended: ")
                                         + connectionFailureText(std::current_exception()));
                                 // The remote was made for this login alone; without its token it
                                 // would only show up as a connection that cannot work.
                                 return runInRcloneWorker([name] {
                                     if (rcloneRemotesConfig(getRcloneBridge()).contains(name))
                                         rcloneConfigDelete(getRcloneBridge(), name);
                                 }).then([](QFuture<void> removed) {
                                     try {
                                         removed.waitForFinished();
                                     } catch (...) { }
                                     return false;
                                 });
                             }
                             // The redirect came, even when the last step failed: the remote is the
                             // user's now.
                             return host.switchToNewProfile(newRcloneRemoteProfile(name, type)).then([] {
                                 return true;
                             });
                         })
                     .unwrap()
                     .then(this, [self](bool switched) {
                         if (self) {
                             self->m_tick.reset();
                             self->done(switched ? QDialog::Accepted : QDialog::Rejected);
                         }
                         return switched;
                     });
}

void WebLoginWaitDialog::scheduleTick()
{
    m_tick = m_clock.startTimer(std::chrono::seconds(1), [this] {
        updateCountdown();
        scheduleTick();
    });
}

QString WebLoginWaitDialog::waitText() const
{
    return m_text->text();
}

void WebLoginWaitDialog::updateCountdown()
{
    const qint64 elapsed = (m_clock.nowMs() - m_startMs) / 1000;
    const qint64 left = std::max<qint64>(0, RcloneOAuthSignIn::kInactivityLimit.count() - elapsed);
    m_text->setText(QStringLiteral("Finish the login in your web browser. Waiting %1 s more...").arg(left));
}

void WebLoginWaitDialog::cancel()
{
    // Ending the sign-in closes its redirect catcher and fails its wait.
    if (m_signIn) {
        m_tick.reset();
        RcloneOAuthSignIn *signIn = m_signIn;
        m_signIn = nullptr;
        delete signIn;
    }
}

} // namespace halvane
