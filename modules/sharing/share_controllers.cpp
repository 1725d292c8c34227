#include "sharing/share_controllers.h"

#include "rclone/daemon/rclone_bridge.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_services.h"

#include <QtConcurrent>

namespace halvane {

namespace {

template <typename T> QFuture<T> refusedWhileBusy()
{
    return QtFuture::makeExceptionalFuture<T>(
        std::make_exception_ptr(SharingError(QStringLiteral("A link is being made already"))));
}

} // namespace

HostedShareController::HostedShareController(SharingServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{ }

void HostedShareController::setEntries(const FileEntryList &entries)
{
    m_entries = entries;
    Q_EMIT changed();
}

void HostedShareController::setExpiryEnabled(bool on)
{
    m_expiryEnabled = on;
    Q_EMIT changed();
}

void HostedShareController::clearLink()
{
    m_link.reset();
    Q_EMIT changed();
}

void HostedShareController::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QFuture<QString> HostedShareController::create(const StorageProfile &profile)
{
    if (m_busy)
        return refusedWhileBusy<QString>();
    setBusy(true);
    const std::optional<QDateTime> validUntil = m_expiryEnabled ? m_expiresAt : std::nullopt;
    const FileEntryList entries = m_entries;
    const QString origin = m_services.config().webAppOrigin;
    const HostedLinksApi api = m_services.api();
    return QtConcurrent::run(asSharingWork([api, profile, entries, validUntil, origin] {
        return createHostedShareLink(api, profile, entries, validUntil, origin);
    })).then(this, [this](QFuture<QString> done) {
        m_busy = false;
        try {
            m_link = done.result();
        } catch (...) {
            Q_EMIT changed();
            throw;
        }
        Q_EMIT changed();
        return *m_link;
    });
}

ShareLinkController::ShareLinkController(SharingServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{ }

void ShareLinkController::setEntries(const FileEntryList &entries)
{
    m_entries = entries;
    Q_EMIT changed();
}

void ShareLinkController::setExpiryEnabled(bool on)
{
    m_expiryEnabled = on;
    Q_EMIT changed();
}

void ShareLinkController::setPresignedUrl(bool on)
{
    m_presignedUrl = on;
    if (on)
        m_unsignedUrl = false;
    Q_EMIT changed();
}

void ShareLinkController::setUnsignedUrl(bool on)
{
    m_unsignedUrl = on;
    if (on)
        m_presignedUrl = false;
    Q_EMIT changed();
}

void ShareLinkController::setRemoveLink(bool on)
{
    m_removeLink = on;
    Q_EMIT changed();
}

void ShareLinkController::clearLink()
{
    m_link.reset();
    m_linkCarriesBucketKey = false;
    Q_EMIT changed();
}

void ShareLinkController::clearCorsSetupNeeded()
{
    m_corsSetupNeeded = false;
    Q_EMIT changed();
}

void ShareLinkController::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

bool ShareLinkController::makesPlainObjectLink(const StorageProfile &profile) const
{
    return profile.rcloneRemoteName.has_value()
        || ((m_presignedUrl || m_unsignedUrl) && m_entries.size() == 1);
}

QFuture<DirectShareOutcome> ShareLinkController::create(const StorageProfile &profile)
{
    if (m_busy)
        return refusedWhileBusy<DirectShareOutcome>();
    if (m_entries.isEmpty())
        return QtFuture::makeExceptionalFuture<DirectShareOutcome>(
            std::make_exception_ptr(SharingError(QStringLiteral("Nothing selected to share"))));
    const bool s3 = isS3Backend(profile);
    const std::optional<qint64> expiry = shareExpirySeconds(m_expiresAt, m_expiryEnabled, s3);
    const bool plain = makesPlainObjectLink(profile);
    const bool unsignedUrl = m_unsignedUrl;
    const bool remove = m_removeLink;
    const FileEntryList entries = m_entries;
    const QString origin = m_services.config().webAppOrigin;
    setBusy(true);
    struct Made
    {
        DirectShareOutcome outcome;
        std::optional<bool> corsOk;
    };
    return QtConcurrent::run(asSharingWork([=] {
        Made made;
        const FileEntry &first = *entries.first();
        if (plain) {
            if (profile.rcloneRemoteName) {
                const RcloneRpcResult reply = rclonePublicLink(getRcloneBridge(), *profile.rcloneRemoteName,
                    first.id, remove ? std::nullopt : expiry, remove);
                made.outcome.removed = remove;
                if (!remove && reply.reply.value(QStringLiteral("url")).isString())
                    made.outcome.link = reply.reply.value(QStringLiteral("url")).toString();
            } else if (unsignedUrl) {
                made.outcome.link = unsignedObjectUrl(profile, first.id);
            } else {
                if (!expiry)
                    throw SharingError(QStringLiteral("The link needs an expiry"));
                made.outcome.link = presignedObjectUrl(profile, first.id, *expiry, profile.customDomain);
            }
            return made;
        }
        const DirectShareLink link
            = createDirectShareLink(profile, entries, expiry.value_or(kMaxShareExpirySeconds), origin);
        made.outcome.link = link.link;
        made.outcome.carriesBucketKey = link.carriesBucketKey;
        made.corsOk = probeShareCors(link.manifestUrl, origin);
        return made;
    })).then(this, [this](QFuture<Made> done) {
        m_busy = false;
        Made made;
        try {
            made = done.result();
        } catch (...) {
            Q_EMIT changed();
            throw;
        }
        m_link = made.outcome.link;
        m_linkCarriesBucketKey = made.outcome.carriesBucketKey;
        if (made.corsOk == false)
            m_corsSetupNeeded = true;
        Q_EMIT changed();
        if (made.corsOk == false)
            Q_EMIT corsProbeFailed();
        return made.outcome;
    });
}

QFuture<void> ShareLinkController::setupCors(const StorageProfile &profile)
{
    const QString origin = m_services.config().webAppOrigin;
    return QtConcurrent::run(asSharingWork([profile, origin] {
        setupBucketCorsForSharing(profile, origin);
    })).then(this, [this](QFuture<void> done) {
        done.waitForFinished();
        clearCorsSetupNeeded();
    });
}

ShareLinksModel::ShareLinksModel(SharingServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{ }

QFuture<void> ShareLinksModel::loadShareLinks()
{
    const auto profile = m_services.currentProfile();
    if (!profile)
        return QtFuture::makeReadyFuture();
    m_loading = true;
    m_links.clear();
    m_error.reset();
    Q_EMIT changed();
    const HostedLinksApi api = m_services.api();
    return QtConcurrent::run(asSharingWork([api, profile] {
        return listHostedShareLinks(api, *profile);
    })).then(this, [this](QFuture<QList<HostedShareLink>> done) {
        m_loading = false;
        try {
            m_links = done.result();
        } catch (const SharingError &error) {
            m_error = error.status() > 0
                ? QStringLiteral("Request failed with %1. Please try again.").arg(error.status())
                : error.message();
        } catch (const std::exception &error) {
            m_error = sharingErrorText(error);
        }
        Q_EMIT changed();
    });
}

void ShareLinksModel::showLinks(const QList<HostedShareLink> &links)
{
    m_links = links;
    m_loading = false;
    m_error.reset();
    Q_EMIT changed();
}

QFuture<void> ShareLinksModel::removeShareLink(const QString &shareId)
{
    if (!m_services.currentProfile())
        return QtFuture::makeReadyFuture();
    m_loading = true;
    Q_EMIT changed();
    const HostedLinksApi api = m_services.api();
    return QtConcurrent::run(asSharingWork([api, shareId] {
        deleteHostedShareLink(api, shareId);
    })).then(this, [this, shareId](QFuture<void> done) {
        m_loading = false;
        try {
            done.waitForFinished();
        } catch (...) {
            Q_EMIT changed();
            throw;
        }
        QList<HostedShareLink> kept;
        for (const auto &link : std::as_const(m_links)) {
            if (link.shareId != shareId)
                kept.append(link);
        }
        m_links = kept;
        Q_EMIT changed();
    });
}

} // namespace halvane
