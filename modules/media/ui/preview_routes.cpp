/*
 * Turns the "/preview" and "/play" addresses into widgets and supplies the context their viewers
 * work with. A listing page stores its entries with setPreviewListing(), then navigates; the
 * route's builder picks the list to page through, fills the empty hooks of the base context for
 * the current profile and makes a PreviewPage. The stored listing is process-wide state behind a
 * mutex and is handed out as a copy. Since it and the profile are read when a page is made, both
 * have to be set before navigating. The EXIF dialog uses the same context to fetch its image.
 */
#include "media/ui/preview_routes.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_types.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "media/streaming_proxy_slot.h"
#include "media/streaming_url.h"
#include "media/ui/exif_dialog.h"
#include "media/ui/listing_thumbnails.h"
#include "media/ui/preview_page.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>
#include <mutex>

namespace halvane {

namespace {

// A function-local static is constructed on first use, and the language makes that construction
// thread-safe, so no start-up order matters.
std::mutex &listingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a bare reference, so a caller has to hold listingMutex() for as long as it uses it.
// setPreviewListing() and previewListing() do this and copy the value in or out.
PreviewListing &storedListing()
{
    static PreviewListing listing;
    return listing;
}

// The listing a preview moves through: the one handed over for this file, else the page it was
// opened from (a row's tap), so Left/Right reach that folder's other files.
PreviewListing listingFor(const PreviewParams &params)
{
    // A copy taken under the lock, so the search below runs without holding it.
    PreviewListing listing = previewListing();
    const auto holds = [&params](const FileEntryList &entries) {
        return std::any_of(entries.begin(), entries.end(),
            [&params](const FileEntryPtr &entry) { return entry && entry->id == params.key; });
    };
    // A playlist needs no search: openPreviewPage() passes an empty list for it whatever comes
    // back here.
    if (params.playlist || holds(listing.entries))
        return listing;
    const BrowserController *browser = FileBrowserContext::current().browser;
    const ListingContext page = browser ? browser->activeListing() : ListingContext();
    // Only the entries visible on that page are searched and handed on, so paging keeps to what
    // the page shows. An entry it doesn't show falls through to the stored listing.
    if (page && holds(page->visibleEntries))
        return PreviewListing { page->visibleEntries, page->isOffline(),
            page->kind() == ListingKind::sharedLink || page->kind() == ListingKind::sharedLinkFolder };
    return listing;
}

QWidget *openPreviewPage(const PreviewParams &params, const PreviewViewerContext &base)
{
    const PreviewListing listing = listingFor(params);
    PreviewViewerContext context = previewContextForCurrentProfile(base);
    auto *page
        = new PreviewPage(params, params.playlist ? FileEntryList {} : listing.entries, std::move(context));
    // The page is also the connection's context object, so the connection ends with it. The router
    // is looked up when the signal arrives, as there may be none by then.
    QObject::connect(page, &PreviewPage::closeRequested, page, [] {
        if (AppRouter *router = AppRouter::instance())
            router->pop();
    });
    return page;
}

} // namespace

void setPreviewListing(const PreviewListing &listing)
{
    std::lock_guard lock(listingMutex());
    storedListing() = listing;
}

PreviewListing previewListing()
{
    std::lock_guard lock(listingMutex());
    return storedListing();
}

PreviewViewerContext previewContextForCurrentProfile(const PreviewViewerContext &base)
{
    // Works on a copy, and each step below sets a hook only if it is still empty. What the base
    // context provides therefore wins over the profile's own calls, and the base stays unchanged
    // for the next page.
    PreviewViewerContext context = base;
    const PreviewListing listing = previewListing();
    context.offlinePage = listing.offlinePage;
    context.sharedLinkPage = listing.sharedLinkPage;
    const std::optional<StorageProfile> profile = ProfileState::instance().current();
    context.hasProfile = profile.has_value();
    context.isRclone = profile && isRcloneProfile(*profile);
    if (profile)
        context.cacheScope = profileCacheScope(*profile);
    // An rclone profile fills just these two calls. The others stay as the base gave them, and
    // with loadText empty a TextViewerPage shows its not-available card.
    if (profile && context.isRclone) {
        // Pictures, their EXIF and "/play" lists read the file downloaded through the bridge.
        const PreviewContent rclone = previewContentForRcloneProfile(*profile);
        if (!context.content.loadThumbnail)
            context.content.loadThumbnail = rclone.loadThumbnail;
        if (!context.content.playbackUrl)
            context.content.playbackUrl = rclone.playbackUrl;
    }
    if (profile && !context.isRclone) {
        const PreviewContent s3 = previewContentForProfile(*profile);
        PreviewContent &content = context.content;
        if (!content.loadThumbnail)
            content.loadThumbnail = s3.loadThumbnail;
        if (!content.downloadForOpening)
            content.downloadForOpening = s3.downloadForOpening;
        if (!content.loadText)
            content.loadText = s3.loadText;
        if (!content.uploadBytes)
            content.uploadBytes = s3.uploadBytes;
        if (!content.playbackUrl)
            content.playbackUrl = s3.playbackUrl;
    }
    // The profile is captured by value, so the hook keeps resolving paths for the profile the page
    // was made under, even if the current one changes while the page is open.
    if (!context.offlineCopyPath && profile)
        context.offlineCopyPath
            = [profile](const FileEntry &entry) { return offlineCopyPath(entry, *profile); };
    if (!context.holdStreamingProxy)
        context.holdStreamingProxy = []() -> std::shared_ptr<void> {
            // A proxy that can't start must not stop the page from opening: the exception becomes
            // a log entry, an error toast and a null hold, which callers have to accept.
            try {
                return startStreamingProxy();
            } catch (const std::exception &error) {
                Logger::get(QLatin1String(kInstanceLoggerName)).warning(QString::fromUtf8(error.what()));
                showErrorToast(
                    QStringLiteral("Failed to start decryption proxy on port: %1. Encrypted video play out "
                                   "might not work properly. Check logs for more information.")
                        .arg(streamingProxyPort()));
                return nullptr;
            }
        };
    // The three toast fallbacks ignore the widget argument, because the shell's functions need
    // only the text.
    if (!context.showToast)
        context.showToast = [](QWidget *, const QString &text) { showToast(text); };
    if (!context.showErrorToast)
        context.showErrorToast = [](QWidget *, const QString &text) { showErrorToast(text); };
    if (!context.showUploadsFinished)
        context.showUploadsFinished = [](QWidget *, const QString &text) { showToast(text); };
    return context;
}

void showExifDialogForEntry(
    const PreviewViewerContext &base, const FileEntry &entry, int maxHeight, QWidget *parent)
{
    const PreviewViewerContext context = previewContextForCurrentProfile(base);
    if (!context.content.loadThumbnail)
        return;
    // The fetch can outlast the parent. The QPointer then turns null and the dialog is made
    // without a parent, where a raw pointer would dangle.
    QPointer<QWidget> owner(parent);
    // The cache result carries either the bytes or a path. Without bytes the file is read, and
    // with neither the empty path fails to open. The exception thrown then ends up in the future
    // and reaches the error handler below as a toast.
    const QFuture<QByteArray> bytes
        = context.content.loadThumbnail(entry, false).then([](const CachedMediaFile &file) {
              if (file.bytes)
                  return *file.bytes;
              QFile in(file.path.value_or(QString()));
              if (!in.open(QIODevice::ReadOnly))
                  throw std::runtime_error("The image could not be read");
              return in.readAll();
          });
    // The application object is the context here, not the parent, so handling the result doesn't
    // depend on the parent still existing.
    whenFinished(
        bytes, QCoreApplication::instance(),
        [entry, maxHeight, owner](const QByteArray &image) {
            ExifDialog *dialog = makeExifDialog(entry.displayName(), image, maxHeight, owner);
            // open() returns at once and nobody keeps the pointer, so the dialog has to delete
            // itself when closed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        },
        [](const QString &error) { showErrorToast(error); });
}

void registerMediaRoutes(RouteTable &table, const AppServices &services)
{
    installListingThumbnails();
    // Pages read the root's context when they are made, so what it gains later reaches them.
    auto fallback = std::make_shared<PreviewViewerContext>();
    // Returns a reference into one of two shared objects. The lambda's captures keep both alive,
    // and copies of it in the two routes share the same fallback.
    const auto base = [given = services.preview, fallback]() -> const PreviewViewerContext & {
        return given ? *given : *fallback;
    };
    table.registerPage(
        QStringLiteral("/preview/:path(.*)"),
        [base](const RouteMatch &match) {
            return openPreviewPage(
                previewParamsFromRoute(match.pathParameter(QStringLiteral("path")), QUrlQuery(match.query)),
                base());
        },
        RouteOptions { .showsNavigation = false });
    table.registerPage(
        QStringLiteral("/play"),
        [base](const RouteMatch &match) -> QWidget * {
            const FileEntryList entries = match.requireExtra<FileEntryList>();
            // all_of is true for an empty list, hence the separate check: an empty "/play" goes to
            // the preview page. So does a mixed list, such as two audio entries and one video.
            const bool allAudio = !entries.isEmpty()
                && std::all_of(entries.begin(), entries.end(),
                    [](const FileEntryPtr &e) { return entryTypeOf(*e) == QLatin1String("audio"); });
            if (allAudio && base().makeAudioPlaylist) {
                QWidget *player = base().makeAudioPlaylist(entries);
                // The hook may decline by returning null, and the list then opens in the preview
                // page like any other.
                if (player)
                    return player;
            }
            return openPreviewPage(previewParamsForPlaylist(entries), base());
        },
        RouteOptions { .showsNavigation = false });
}

} // namespace halvane
