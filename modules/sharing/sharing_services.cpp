/*
 * Holds what sharing needs in one object: the deployment values, the API client, two callbacks,
 * and the controllers and links model built on them. The controllers reach the rest through the
 * reference to this object. Key re-wrapping and content reports run on pool threads with their own
 * copies of the API client, and neither lets a std::exception out through its future.
 */
#include "sharing/sharing_services.h"

#include "core/logging/logger.h"
#include "sharing/share_controllers.h"
#include "sharing/share_key_records.h"
#include "sharing/sharing_error.h"

#include <QtConcurrent>

namespace halvane {

// m_api reads m_config, not the moved-from parameter, which works because m_config is declared
// first. The controllers and the model receive *this during construction, so they come last, after
// the members they may ask for.
SharingServices::SharingServices(SharingConfig config, HostedLinksApi::TokenProvider token,
    CurrentProfile currentProfile, std::function<void()> scheduleRewrap, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_api(m_config.apiOrigin, std::move(token))
    , m_currentProfile(std::move(currentProfile))
    , m_scheduleRewrap(std::move(scheduleRewrap))
    , m_hosted(new HostedShareController(*this, this))
    , m_direct(new ShareLinkController(*this, this))
    , m_links(new ShareLinksModel(*this, this))
{ }

SharingServices::~SharingServices() = default;

void SharingServices::scheduleShareKeyRewrap() const
{
    if (m_scheduleRewrap)
        m_scheduleRewrap();
}

QFuture<void> SharingServices::runShareKeyRewrap() const
{
    const auto profile = currentProfile();
    // Without a profile, an encryption key or a managed user id there is nothing to run, and the
    // caller gets a finished future.
    if (!profile || !profile->encryptionKey || !profile->managedUserId)
        return QtFuture::makeReadyFuture();
    // The worker gets copies and never touches this object from its thread.
    const HostedLinksApi api = m_api;
    return QtConcurrent::run([api, profile] {
        try {
            rewrapPendingShareKeys(api, *profile);
        } catch (const std::exception &error) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("Failed shared rewrap: ") + sharingErrorText(error));
        }
    });
}

QFuture<bool> SharingServices::reportSharedContent(const QString &shareId) const
{
    const HostedLinksApi api = m_api;
    return QtConcurrent::run([api, shareId] {
        try {
            api.reportShare(shareId);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    });
}

QString SharingServices::reportThanksText() const
{
    return QStringLiteral("Thank you!\nFor urgent cases please visit: ") + m_config.takedownPageUrl
        + QStringLiteral(" or contact support: ") + m_config.supportPageUrl;
}

} // namespace halvane
