/*
 * Decides whether and how an entry's preview is opened, then pushes a "/preview/" route for it.
 * Refusals end in a toast, and plain cases push the route at once. Audio and video of an encrypted
 * profile take a longer path: the proxy is started, a worker thread prepares the stream URL, and
 * the URL is written into the shared preview listing before the route is pushed. That order
 * matters, because the preview page reads the URL from its entry.
 */
#include "media/ui/open_preview.h"

#include "browser/entries/entry_types.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "media/preview_routing.h"
#include "media/streaming_proxy_slot.h"
#include "media/streaming_range.h"
#include "media/streaming_url.h"
#include "media/thumbnail_store.h"
#include "media/ui/preview_routes.h"
#include "profiles/profile_options.h"
#include "shell/format_byte_size.h"
#include "shell/route_location.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QLatin1String(kInstanceLoggerName));
}

// Does nothing when there is no router instance.
void pushRoute(const QString &route)
{
    if (AppRouter *router = AppRouter::instance())
        router->push(route);
}

// The listing's entry gets the proxy URL; entries are shared, so it is replaced by a copy.
void storeMediaUrl(const FileEntry &entry, const QString &url)
{
    PreviewListing listing = previewListing();
    // The loop does not stop at a match, so each entry with this id gets the URL. The listing is a
    // local copy, and the change takes effect only with the setPreviewListing call after the loop.
    for (FileEntryPtr &listed : listing.entries) {
        if (listed->id == entry.id) {
            FileEntry copy = *listed;
            copy.mediaUrl = url;
            listed = makeFileEntry(copy);
        }
    }
    setPreviewListing(listing);
}

} // namespace

QString previewRouteFor(const FileEntry &entry, const OpenPreviewOptions &options)
{
    QUrlQuery query;
    // QUrlQuery reads %XX in a value as an escape, so the id is percent-encoded first: "a+b"
    // travels as "a%2Bb".
    if (entry.versionId)
        query.addQueryItem(
            QStringLiteral("versionId"), QString::fromLatin1(QUrl::toPercentEncoding(*entry.versionId)));
    if (options.forceTextPreview)
        query.addQueryItem(QStringLiteral("forceTextPreview"), QStringLiteral("1"));
    if (options.disableEdit)
        query.addQueryItem(QStringLiteral("disableEdit"), QStringLiteral("1"));
    if (options.disableLeftRightArrowOverlay)
        query.addQueryItem(QStringLiteral("disableLeftRightArrowOverlay"), QStringLiteral("1"));
    // With forceTextPreview and disableEdit set, the result is the encoded id followed by
    // "?forceTextPreview=1&disableEdit=1". The offlinePage option is not put in the route.
    QString route = QStringLiteral("/preview/") + encodeRoutePath(entry.id);
    if (!query.isEmpty())
        route += u'?' + query.toString(QUrl::FullyEncoded);
    return route;
}

void openPreview(const StorageProfile &profile, const FileEntry &entry, const OpenPreviewOptions &options)
{
    const QString route = previewRouteFor(entry, options);
    const QString type = entryTypeOf(entry);
    // An unknown size counts as 0 and passes, and so does a file of exactly the limit. The test
    // comes before the offline shortcut, so it applies to offline pages too.
    if (isRcloneProfile(profile) && type == u"video"
        && entry.file_size.value_or(0) > kRcloneVideoPreviewLimit) {
        showToast(
            QStringLiteral("Rclone video play-out not available for files > %1. Use \"Open externally\", "
                           "\"Download\" or \"Start drive mount\" instead.")
                .arg(formatByteSize(kRcloneVideoPreviewLimit)));
        return;
    }
    // Offline pages skip both the previewable test and the proxy.
    if (options.offlinePage)
        return pushRoute(route);
    if (!isPreviewable(entry) && !options.forceTextPreview) {
        showToast(QStringLiteral("File preview not available. Use \"Open externally\", \"Download\" or "
                                 "\"Preview as text\" instead."));
        return;
    }
    const bool media = type == u"audio" || type == u"video";
    // Only encrypted audio and video outside rclone need the proxy; the rest can open directly.
    if (!media || !profile.encryptionKey || isRcloneProfile(profile))
        return pushRoute(route);

    // The proxy runs before the URL is made, so the URL names the port it really listens on;
    // without it the page is not opened (a player would ask whoever listens on the port).
    std::shared_ptr<LocalStreamingProxy> proxy;
    try {
        proxy = startStreamingProxy();
    } catch (const std::exception &error) {
        log().warning(QString::fromUtf8(error.what()));
        showErrorToast(
            QStringLiteral("Failed to start decryption proxy on port: %1. Encrypted video play out might "
                           "not work properly. Check logs for more information.")
                .arg(streamingProxyPort()));
        return;
    }
    showLoadingOverlay({ .message = QStringLiteral("Please wait...") });
    // The worker gets its own copies of profile and entry, as the caller's references may be gone
    // before it runs.
    const QFuture<StreamingUrl> probe = QtConcurrent::run([profile, entry] {
        ThumbnailStore store(profile);
        return prepareStreamingUrl(store.profile(), store.objectUrl(entry), entry.share_cek);
    });
    // The application object is the context, so the result does not depend on a widget staying
    // alive. The success callback captures the proxy pointer, which keeps the proxy running from
    // the probe until the route is pushed.
    whenFinished(
        probe, QCoreApplication::instance(),
        [entry, route, proxy](const StreamingUrl &prepared) {
            hideLoadingOverlay();
            // For a stream that is not encrypted the listing stays as it was, and the page finds
            // its own source.
            if (prepared.isEncryptedStream) {
                storeMediaUrl(entry, streamingUrlOnPort(prepared.url, proxy->port()));
                log().info(QStringLiteral("Encrypted media play-out. File: ") + entry.displayName());
            }
            // The page takes its own hold on the proxy while it is built.
            pushRoute(route);
        },
        [](const QString &error) {
            hideLoadingOverlay();
            const QString text = QStringLiteral("Preview error: ") + error;
            log().warning(text);
            showErrorToast(text);
        });
}

} // namespace halvane
