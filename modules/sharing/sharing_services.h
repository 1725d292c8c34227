#pragma once

#include "profiles/storage_profile.h"
#include "sharing/hosted_links_api.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class HostedShareController;
class ShareLinkController;
class ShareLinksModel;

// Deployment values of the share links.
struct SharingConfig
{
    // The web app the links open in; links begin with it.
    QString webAppOrigin;
    // The hosted API, under which the "/api/" paths lie.
    QString apiOrigin;
    // The hosted storage a received link's profile reads from.
    QString hostedStorageEndpoint;
    // Named in the thank-you toast of a content report.
    QString takedownPageUrl;
    QString supportPageUrl;
};

// What the share screens and routes need, made once by the application and handed over. Lives on
// the UI thread; the controllers run their blocking steps on workers.
class SharingServices : public QObject
{
    Q_OBJECT

public:
    using CurrentProfile = std::function<std::optional<StorageProfile>()>;

    // token: the hosted account's access token. currentProfile: the app's current profile.
    // scheduleRewrap: asks the app-wide throttled re-wrap for a run (the links page calls it).
    SharingServices(SharingConfig config, HostedLinksApi::TokenProvider token, CurrentProfile currentProfile,
        std::function<void()> scheduleRewrap, QObject *parent = nullptr);
    ~SharingServices() override;

    const SharingConfig &config() const { return m_config; }
    const HostedLinksApi &api() const { return m_api; }
    std::optional<StorageProfile> currentProfile() const
    {
        return m_currentProfile ? m_currentProfile() : std::nullopt;
    }

    HostedShareController *hostedShare() const { return m_hosted; }
    ShareLinkController *directShare() const { return m_direct; }
    ShareLinksModel *links() const { return m_links; }

    void scheduleShareKeyRewrap() const;
    // One re-wrap pass on the current profile, on a worker; failures are logged as
    // "Failed shared rewrap: " + the error. The app's throttled job runs this.
    QFuture<void> runShareKeyRewrap() const;

    // The report of a hosted share ("/link/" pages): only the share id is sent. Resolves to
    // whether the server took it.
    QFuture<bool> reportSharedContent(const QString &shareId) const;
    // "Thank you!" and where to turn for urgent cases.
    QString reportThanksText() const;

private:
    SharingConfig m_config;
    HostedLinksApi m_api;
    CurrentProfile m_currentProfile;
    std::function<void()> m_scheduleRewrap;
    HostedShareController *m_hosted;
    ShareLinkController *m_direct;
    ShareLinksModel *m_links;
};

} // namespace halvane
