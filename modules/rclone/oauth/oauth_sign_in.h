#pragma once

#include "core/util/clock.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace halvane {

// What a browser sign-in shows and opens; the screens supply these.
struct OAuthSignInNotices
{
    std::function<void(const QString &)> showToast;
    std::function<void(const QString &)> showErrorToast;
    std::function<void(const QString &)> showLoadingOverlay;
    std::function<void()> hideLoadingOverlay;
    // Opens the provider's page in the user's web browser.
    std::function<void(const QUrl &)> openUrl;
};

// The browser sign-in of rclone back ends that authorise through a website. One runs at a time in
// the process: starting one ends the one before it (its future fails) and closes its catcher.
// Lives on the UI thread; the rclone calls run on workers.
class RcloneOAuthSignIn : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kInactivityLimit { 120 };

    explicit RcloneOAuthSignIn(
        OAuthSignInNotices notices, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~RcloneOAuthSignIn() override;

    // Creates the remote (update: signs the existing one in again, keeping its settings), opens
    // the provider's page and waits for the redirect to 127.0.0.1:53682. Gives true once the
    // redirect was handled, also when the last configuration step failed (that failure is shown
    // as "Failed: ..."). Fails with TimeoutError when no redirect came within 120 s, and with the
    // rclone error when the sign-in could not start (a taken port among them); nothing is shown
    // then.
    QFuture<bool> loginRcloneRemoteInBrowser(
        const QString &type, const QString &remoteName, bool update, const QJsonObject &parameters = {});

    // Whether the redirect catcher of a sign-in is waiting.
    bool isWaitingForRedirect() const;

Q_SIGNALS:
    // The catcher listens and the provider's page was handed to openUrl.
    void browserOpened(const QUrl &url);

private:
    struct Session;
    void handleRedirect(
        const std::shared_ptr<Session> &session, const QString &code, const std::optional<QString> &hostname);
    void handleTimeout(const std::shared_ptr<Session> &session);
    static void endSession(const std::shared_ptr<Session> &session, std::exception_ptr failure);

    OAuthSignInNotices m_notices;
    Clock &m_clock;
    std::shared_ptr<Session> m_session;
};

} // namespace halvane
