#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace halvane {

class AccountState;
class HostedApi;
class HostedAuth;
class HostedProfileSync;
class ProfileController;

// The account feature's process-wide objects: the hosted auth set-up, the hosted profile sync
// that every saved session passes through, the account state of the screens and the hosted API. Made once at
// start-up over the app's profile controller; lives on the UI thread.
class AccountServices : public QObject
{
    Q_OBJECT

public:
    struct UiHooks
    {
        std::function<void(const QString &message)> showLoadingOverlay;
        std::function<void()> hideLoadingOverlay;
    };

    // Starts the auth set-up without waiting for it.
    AccountServices(ProfileController &profiles, UiHooks hooks, QObject *parent = nullptr);
    ~AccountServices() override;

    static AccountServices *instance();

    ProfileController &profiles() const { return m_profiles; }
    HostedAuth &auth() const { return *m_auth; }
    HostedProfileSync &login() const { return *m_login; }
    AccountState &state() const { return *m_state; }
    // The maker's REST API over the auth set-up and the profiles.
    HostedApi &api() const { return *m_api; }
    // The hosted storage's S3 endpoint, empty when not configured.
    const QString &hostedStorageEndpoint() const { return m_storageEndpoint; }

private:
    ProfileController &m_profiles;
    HostedAuth *m_auth = nullptr;
    HostedProfileSync *m_login = nullptr;
    AccountState *m_state = nullptr;
    HostedApi *m_api = nullptr;
    QString m_storageEndpoint;
};

} // namespace halvane
