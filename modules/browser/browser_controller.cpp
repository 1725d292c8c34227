/*
 * Loads listing pages from the file index, offline files, S3, shared links or rclone and puts the
 * entries into the page that asked. A load gets an id, cancels the load before it and picks its
 * source; its result comes back through the event loop, is applied if its id is still current, and
 * then the load is closed. The controller's id decides whose result may show, while the id on each
 * page decides who may clear that page's loading flag. A page whose load was cut off by another
 * page's is marked stale and loads again when shown.
 */
#include "browser/browser_controller.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_row_map.h"
#include "browser/entries/share_entry_hooks.h"
#include "browser/entries/entry_types.h"
#include "browser/file_index_model.h"
#include "browser/listings/s3_version_listings.h"
#include "browser/operations/storage_operations.h"
#include "browser/worker_failure.h"
#include "core/logging/debug_output.h"
#include "core/logging/logger.h"
#include "core/settings/app_settings.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_state.h"
#include "rclone/operations/rclone_listing.h"
#include "s3/replies/s3_errors.h"
#include "storage/offline_files_database.h"
#include "storage/share_entries_database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Prints a missing token as null, so the log tells it from an empty one.
QString optionalText(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}

// Turns a page of database rows into a listing result. It fills in just the page numbers of the
// cursor, so loadNextPage moves on by number for these sources and not by token.
ListingPageResult pageResultOf(const EntryPage &page)
{
    ListingPageResult result;
    result.entries.reserve(page.entries.size());
    for (const EntryRow &row : page.entries)
        result.entries.append(fileEntryFromEntryRow(row));
    result.cursor.currentPage = page.currentPage;
    result.cursor.lastPage = page.lastPage;
    return result;
}

// Rethrowing is the way to see the type behind an exception_ptr. Anything but an HttpError of the
// Cancelled kind counts as a real failure, whatever its type.
bool isCancellation(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(originalFailure(failure));
    } catch (const HttpError &e) {
        return e.kind() == HttpError::Kind::Cancelled;
    } catch (...) {
        return false;
    }
}

} // namespace

// The settings of one load, copied when it starts, so that worker threads and the later delivery
// work with the values of that moment even if the profile or a setting changes meanwhile. The
// source is a shared pointer, which keeps the page alive until the load has been delivered.
struct BrowserController::LoadRequest
{
    QString loadId;
    ListingContext source;
    ListingPageQuery query;
    int page = 1;
    std::optional<QString> shareId;
    StorageProfile profile;
    bool hideDotFiles = true;
    bool replace = false;
    bool fromIndex = false;
    // Continuation pages merge into the folder cache; only a listing's first page empties it.
    bool firstPage = true;
    ListingCursor cursor;
    CancelToken cancel;
};

BrowserController::BrowserController(BrowserServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_lastChangeTime(QDateTime::currentDateTimeUtc())
{
    // The loads use this service without a check, so a missing one is refused here. The index,
    // offline and share services may be absent, and are checked when a listing needs them.
    if (!m_services.storageOperations)
        throw std::invalid_argument("BrowserController needs the storage operations");
}

// Cancels the latest load. A delivery that is still to come finds its guarded pointer null, skips
// the controller and just finishes the caller's future.
BrowserController::~BrowserController()
{
    if (m_loadCancelToken)
        m_loadCancelToken->cancel();
}

// The service's answer comes first, then the app settings. With neither at hand, dot files are
// hidden.
bool BrowserController::hideDotFiles() const
{
    if (m_services.hideDotFiles)
        return m_services.hideDotFiles();
    const AppSettings *settings = AppSettings::instance();
    return settings ? settings->hideFilesStartingWithDot() : true;
}

StorageProfile BrowserController::profile() const
{
    return m_services.profile ? m_services.profile() : currentProfile();
}

// A page passed in wins over the active one. With neither this throws, so calls without an
// argument need an active page.
ListingContext BrowserController::currentListingSpec(const ListingContext &context) const
{
    if (context)
        return context;
    if (m_activeListing)
        return m_activeListing;
    throw std::logic_error("No listing page is open");
}

// A null source clears the active page and leaves the list of open ones as it is.
void BrowserController::setActiveListing(const ListingContext &source)
{
    m_activeListing = source;
    if (source)
        addOpenListing(source);
}

void BrowserController::listingShown(const ListingContext &source)
{
    if (!source)
        return;
    setActiveListing(source);
    // A page that is already loading is left alone, since a reload would cancel that load and
    // begin again.
    if (source->load.stale && !source->load.loading)
        reloadEntries(source);
}

// The list holds weak pointers, so it does not keep a closed page alive. Expired ones are swept
// out when a new page is added.
void BrowserController::addOpenListing(const ListingContext &source)
{
    for (const auto &open : std::as_const(m_openListings))
        if (open.lock() == source)
            return;
    m_openListings.removeIf([](const std::weak_ptr<ListingPageSource> &open) { return open.expired(); });
    m_openListings.append(source);
}

void BrowserController::removeOpenListing(const ListingContext &source)
{
    m_openListings.removeIf([&source](const std::weak_ptr<ListingPageSource> &open) {
        const auto page = open.lock();
        return !page || page == source;
    });
    // The active page is held by a strong pointer, so without this reset a closed page would stay
    // alive and still be the default for later calls.
    if (m_activeListing == source)
        m_activeListing.reset();
}

// The copy holds strong pointers: a caller can go through it while pages close or the open list
// changes.
QList<ListingContext> BrowserController::openListings() const
{
    QList<ListingContext> pages;
    for (const auto &open : std::as_const(m_openListings))
        if (auto page = open.lock())
            pages.append(page);
    return pages;
}

// An empty list of keys stands for all folder-like pages. The active page reloads at once, while
// the others wait until they are shown, because each new load cancels the one before it and
// reloading them in a row would leave just the last.
void BrowserController::markFoldersStale(const QStringList &folderKeys)
{
    for (const ListingContext &page : openListings()) {
        if (!page->isFolderLike() || (!folderKeys.isEmpty() && !folderKeys.contains(page->folderKey())))
            continue;
        if (page == m_activeListing)
            reloadEntries(page);
        else
            page->load.stale = true;
    }
}

// Without a context this answers for the page loaded last, which need not be the active one.
// Before any load it returns a static empty state, so the reference stays valid.
const ListingLoadState &BrowserController::stateOf(const ListingContext &context) const
{
    static const ListingLoadState none;
    if (context)
        return context->load;
    return m_lastLoaded ? m_lastLoaded->load : none;
}

const ListingCursor &BrowserController::cursor(const ListingContext &context) const
{
    return stateOf(context).cursor;
}

void BrowserController::setCursor(const ListingCursor &cursor, const ListingContext &context)
{
    // With no page given and none loaded yet, the cursor is dropped.
    if (const ListingContext page = context ? context : m_lastLoaded)
        page->load.cursor = cursor;
}

const ObjectVersionMap &BrowserController::latestDeleteMarkers(const ListingContext &context) const
{
    return stateOf(context).latestDeleteMarkers;
}

bool BrowserController::isLoading(const ListingContext &context) const
{
    return stateOf(context).loading;
}

const std::optional<DisplayError> &BrowserController::lastError(const ListingContext &context) const
{
    return stateOf(context).lastError;
}

// Goes back to page 1 without asking for a replacement: outside the folder cache, the result is
// appended to the entries the page already has. To swap them for new ones, use reloadEntries.
QFuture<void> BrowserController::startBrowsing(const ListingContext &context)
{
    const ListingContext page = currentListingSpec(context);
    page->load.cursor = newListingCursorOnPage1();
    page->load.latestDeleteMarkers.clear();
    m_selectedKeys.clear();
    m_selectionMode = false;
    return loadEntries(page);
}

// The old entries stay in view until the new ones arrive, because the replace flag takes effect
// when the result is applied, not here.
QFuture<void> BrowserController::reloadEntries(const ListingContext &context)
{
    const ListingContext page = currentListingSpec(context);
    const QString loadId = randomAlphanumeric(10);
    clearSelection();
    debugOutput(QStringLiteral("reloadEntries: ") + loadId);
    page->load.cursor = newListingCursorOnPage1();
    page->load.latestDeleteMarkers.clear();
    return loadEntries(page, true, loadId);
}

QFuture<void> BrowserController::loadNextPage(const ListingContext &context)
{
    const ListingContext page = currentListingSpec(context);
    ListingCursor &cursor = page->load.cursor;
    // The error stays until a load of this page succeeds, so asking for more does not repeat a
    // failing request; a reload gets past it.
    if (page->load.loading || page->load.lastError)
        return QtFuture::makeReadyFuture();
    // Sources that continue by token say so through hasNext. The cursor already holds the token,
    // so the page number is left as it is.
    if (cursor.hasNext.value_or(false)) {
        debugOutput(
            QStringLiteral("Loading page %1. Token: %2, nextVersionIdMarker: %3")
                .arg(cursor.currentPage.value_or(1))
                .arg(optionalText(cursor.continuationToken), optionalText(cursor.nextVersionIdMarker)));
        return loadEntries(page);
    }
    // Sources that continue by number stop when the last page is unknown or reached. With a last
    // page of 3, a cursor on page 1 asks for 2, then 3, and then nothing more. An unset current
    // page counts as 1, so the next is 2.
    if (!cursor.lastPage || cursor.lastPage == cursor.currentPage)
        return QtFuture::makeReadyFuture();
    cursor.currentPage = cursor.currentPage.value_or(1) + 1;
    debugOutput(QStringLiteral("Loading page %1.").arg(*cursor.currentPage));
    return loadEntries(page);
}

// Starts a load from where the page's cursor stands and makes it the current one. The returned
// future finishes after a failure or a cancellation too and carries no exception: the outcome is
// read from the page's lastError.
QFuture<void> BrowserController::loadEntries(
    const ListingContext &context, bool replace, const std::optional<QString> &loadId)
{
    LoadRequest request;
    // This comes before the try block below, so with no page open the exception leaves the call
    // directly and does not end up in the future.
    request.source = currentListingSpec(context);
    request.loadId = loadId.value_or(randomAlphanumeric(10));
    m_currentLoadId = request.loadId;
    m_lastLoaded = request.source;
    debugOutput(QStringLiteral("loadEntries: ") + request.loadId);

    ListingPageSource &source = *request.source;
    // The page keeps its own copy of the id beside m_currentLoadId. If page A loads and then page
    // B, the controller's id names B's load while A still names its own, which lets finishLoad
    // clear A's flag and mark it stale.
    source.load.loadId = request.loadId;
    source.load.loading = true;
    source.load.stale = false;
    if (source.isShareId())
        request.shareId = source.shareRef;
    request.cursor = source.load.cursor;
    request.page = request.cursor.currentPage.value_or(1);
    // The number alone is not enough: a listing that continues by token can still be at number 1,
    // and its second batch must not empty the folder cache.
    request.firstPage = request.page == 1 && !request.cursor.continuationToken;
    request.replace = replace;
    m_isLoading = true;
    Q_EMIT loadingIndicatorChanged(true);

    // The old token is cancelled before a fresh one takes its place. An older load that finishes
    // all the same is stopped later by its id.
    if (m_loadCancelToken && !m_loadCancelToken->isCancelled())
        m_loadCancelToken->cancel();
    m_loadCancelToken = CancelToken();
    request.cancel = *m_loadCancelToken;

    QVariantMap parameters;
    // A parameter without a value goes in as an invalid QVariant, so the key is still present in
    // the query.
    for (auto it = source.queryParameters.cbegin(); it != source.queryParameters.cend(); ++it)
        parameters.insert(it.key(), it.value() ? QVariant(*it.value()) : QVariant());
    // Inserted after the page's own parameters, so the open folder overrides a folderId among
    // them.
    if (source.folder)
        parameters.insert(QStringLiteral("folderId"), source.folder->id);
    request.query = listingPageQuery(enumToName(source.sortColumn), enumToName(source.sortDirection), request.page,
        parameters);

    QFuture<ListingPageResult> listing;
    // Whatever is thrown while the settings are read or the source is picked becomes a failed
    // future. It then takes the same path as an asynchronous failure, and the loading flags set
    // above are cleared.
    try {
        request.profile = profile();
        request.hideDotFiles = hideDotFiles();
        // Index mode replaces the listing of the root and of folders; other kinds keep their own
        // source.
        request.fromIndex = m_indexMode
            && (source.kind() == ListingKind::root || source.kind() == ListingKind::folder);
        listing = startSource(request);
    } catch (...) {
        listing = QtFuture::makeExceptionalFuture<ListingPageResult>(std::current_exception());
    }

    // Delivered on a later turn of the event loop even when the source answered at once: a caller
    // always sees its load running when the call returns.
    auto delivered = std::make_shared<QPromise<void>>();
    delivered->start();
    QPointer<BrowserController> self(this);
    // The continuation may run on whichever thread finished the listing, so it touches no
    // controller state and only posts a call. It takes the future itself, not its value, so that
    // failures get through. The call is posted to the application object, so the promise is
    // finished even when the controller is gone by then.
    listing.then(QtFuture::Launch::Sync, [self, request, delivered](QFuture<ListingPageResult> done) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, request, delivered, done] {
                if (self)
                    self->deliverLoad(request, done);
                delivered->finish();
            },
            Qt::QueuedConnection);
    });
    return delivered->future();
}

// Reading the result rethrows the failure of a load, and applying it sits in the same try block,
// so an error there is reported in the same way. Whichever way it goes, finishLoad runs once.
void BrowserController::deliverLoad(const LoadRequest &request, QFuture<ListingPageResult> done)
{
    {
        try {
            ListingPageResult result = done.result();
            applyResult(request, std::move(result));
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // A cancelled load is no error to show: the flags are cleared and lastError is left as
            // it was.
            if (isCancellation(failure)) {
                finishLoad(request);
                return;
            }
            // A superseded load's failure is as stale as its result would have been.
            if (request.loadId == m_currentLoadId) {
                bool mfa = false;
                ListingLoadState &state = request.source->load;
                state.lastError = mapLoadError(failure, request.profile, request.shareId.has_value(), &mfa);
                instanceLog().warning(QStringLiteral("Load failed: ") + state.lastError->shownText());
                if (mfa)
                    Q_EMIT navigationRequested(QStringLiteral("/mfa/verify"));
            }
        }
        finishLoad(request);
    }
}

// The tests run from the special sources to the plain folder listing, and the first match wins, so
// their order matters. A service that is needed but absent throws, which loadEntries turns into a
// failed load.
QFuture<ListingPageResult> BrowserController::startSource(const LoadRequest &request)
{
    const ListingPageSource &source = *request.source;
    const ListingKind kind = source.kind();
    // A search goes to the index whether or not index mode is on.
    if (kind == ListingKind::search || request.fromIndex) {
        if (!m_services.fileIndex)
            throw std::logic_error("The file index is not available");
        return m_services.fileIndex->database(request.profile)
            ->queryEntries(request.page, request.hideDotFiles, request.query)
            .then(QtFuture::Launch::Async, pageResultOf);
    }
    if (source.isOffline()) {
        if (!m_services.offlineFiles)
            throw std::logic_error("Offline files are not available");
        return m_services.offlineFiles()->queryEntriesPage(request.query, request.page).then(pageResultOf);
    }
    // The worker lambdas below hold a reference to this object, so it has to outlive them;
    // cancelling asks them to stop but does not wait for them.
    StorageOperations &operations = *m_services.storageOperations;
    if (kind == ListingKind::trash) {
        const ListingCursor cursor = request.cursor;
        return QtConcurrent::run(
            [&operations, request, cursor, markers = source.load.latestDeleteMarkers]() mutable {
                const S3ListingContext context { operations, request.profile,
                    EntryNameDecoder(request.profile), {} };
                ListingPageResult result
                    = loadDeletedEntriesVersioningS3(context, request.query, cursor, request.cancel, markers);
                result.latestDeleteMarkers = std::move(markers);
                return result;
            });
    }
    if (kind == ListingKind::recent) {
        const ListingCursor cursor = request.cursor;
        return QtConcurrent::run([&operations, request, cursor] {
            const S3ListingContext context { operations, request.profile, EntryNameDecoder(request.profile), {} };
            ListingPageResult result = loadRecentEntries(
                context, request.query, cursor, request.cancel, VersionType::only_latest, 10, true);
            debugOutput(QStringLiteral("Loaded. Result count: %1 Next: %2, nextVersionIdMarker: %3")
                            .arg(result.entries.size())
                            .arg(optionalText(result.cursor.continuationToken),
                                optionalText(result.cursor.nextVersionIdMarker)));
            return result;
        });
    }
    if (source.isShareData()) {
        if (!m_services.shareEntries)
            throw std::logic_error("Shared links are not available");
        ShareEntriesDatabase *shares = m_services.shareEntries;
        QFuture<void> fetched = QtFuture::makeReadyFuture();
        // The share is fetched into the database when a different one is opened. Later pages of
        // the same share skip this and go straight to the query below.
        if (source.shareRef != m_currentShareData) {
            // The cached folders belong to the listing shown before, so they go before the new
            // share's entries come in.
            m_folderCache.clear();
            // The share data is the listing's address and grants access: only a digest of it is printed.
            debugOutput(QStringLiteral("Loading shareData: ")
                + QString::fromLatin1(
                    QCryptographicHash::hash(source.shareRef.toUtf8(), QCryptographicHash::Sha256).toHex().left(12)));
            // Items are named in the profile of the opened link, whose key the route just gave.
            shares->setEntryHooks(shareEntryHooks(request.profile));
            fetched = shares->fetchShareListingIntoDb(source.shareRef);
            m_currentShareData = source.shareRef;
        }
        // The query waits for the fetch to end; if the fetch fails, the query is skipped and the
        // failure travels on. The lambda returns a future itself, and unwrap flattens the two into
        // one.
        return fetched.then(this, [shares, request] {
                          return shares->queryShareEntries(request.page, request.hideDotFiles, request.query);
                      })
            .unwrap()
            .then(pageResultOf);
    }

    instanceLog().fine(QStringLiteral("Load entries"));
    // A profile without an rclone remote name is listed through S3, one page at a time on a worker
    // thread.
    if (!request.profile.rcloneRemoteName) {
        const ListingCursor cursor = request.cursor;
        return QtConcurrent::run([&operations, request, cursor] {
            const S3ListingContext context { operations, request.profile, EntryNameDecoder(request.profile), {} };
            return loadS3FolderPage(
                context, request.query, cursor, request.cancel, request.hideDotFiles, request.shareId);
        });
    }
    const QString folder = request.query.value(QStringLiteral("folderId")).toString();
    const ListingCursor cursor = request.cursor;
    return listRcloneFolderSorted(folder, request.hideDotFiles, *request.profile.rcloneRemoteName)
        .then([cursor](const QList<RcloneListEntry> &items) {
            ListingPageResult result;
            result.entries.reserve(items.size());
            for (const RcloneListEntry &item : items)
                result.entries.append(fileEntryFromEntryRow(entryRowOfRcloneItem(item)));
            // The listing call takes no page or token, so the cursor goes back just as it came.
            result.cursor = cursor;
            return result;
        });
}

// Moves a finished result into its page. The cursor is stored with the entries, so the next
// loadNextPage continues from what is on view.
void BrowserController::applyResult(const LoadRequest &request, ListingPageResult result)
{
    // An older load that finished after a newer one started never shows.
    if (request.loadId != m_currentLoadId)
        return;
    ListingPageSource &source = *request.source;
    source.load.cursor = result.cursor;
    if (result.latestDeleteMarkers)
        source.load.latestDeleteMarkers = std::move(*result.latestDeleteMarkers);
    const EntryNameDecoder names(request.profile);
    FileEntryList entries = completeListedEntries(std::move(result.entries), &names);
    // Offline pages list their table's own tree (a kept file sits at the offline root whatever
    // its folder in the bucket), so they stay out of the bucket's folder cache.
    if (source.isFolderLike() && !request.fromIndex && !source.isOffline()) {
        const QString folderKey = source.folder ? source.folder->id : QString();
        if (request.firstPage)
            m_folderCache.resetFolder(folderKey);
        for (const FileEntryPtr &entry : std::as_const(entries))
            addEntryToFolderCache(entry);
        // A folder page takes its view anew from the cache, so entries of earlier pages and of
        // this one stand in one sort order. The replace flag plays no part in this branch:
        // emptying the folder on a first page does that work.
        cacheEntryInFolder(source);
    } else if (request.replace) {
        source.visibleEntries = std::move(entries);
    } else {
        // Pages outside the folder cache grow at the end, in the order their source returned the
        // entries.
        source.visibleEntries.append(entries);
    }
    // An error is cleared here, on success, and not when a load starts, so it remains visible
    // during a retry.
    source.load.lastError.reset();
    m_lastChangeTime = QDateTime::currentDateTimeUtc();
}

// Runs for superseded loads as well, and checks the two ids separately. If page B's load cut off
// page A's, then A stops loading and turns stale, while the shared indicator stays on for B. If
// the same page started a newer load, neither id matches and just the changed signal goes out.
void BrowserController::finishLoad(const LoadRequest &request)
{
    ListingLoadState &state = request.source->load;
    if (request.loadId == state.loadId) {
        state.loading = false;
        // Another page's load cancelled this one: the page loads again when it is shown.
        if (request.loadId != m_currentLoadId)
            state.stale = true;
    }
    if (request.loadId == m_currentLoadId) {
        m_isLoading = false;
        Q_EMIT loadingIndicatorChanged(false);
    }
    Q_EMIT changed();
}

// The entries are shared pointers and are completed in place, so the list comes back with the same
// objects in the same order.
FileEntryList BrowserController::completeListedEntries(FileEntryList entries, const EntryNameDecoder *names)
{
    for (const FileEntryPtr &entry : std::as_const(entries))
        resolveEntryNameAndType(*entry, names);
    return entries;
}

void BrowserController::addEntryToFolderCache(const FileEntryPtr &entry)
{
    m_folderCache.add(entry);
}

void BrowserController::cacheEntryInFolder(ListingPageSource &source)
{
    const QString folderKey = source.folder ? source.folder->id : QString();
    // Let go of the shared view first so that the merge does not copy it.
    source.visibleEntries = {};
    source.visibleEntries = m_folderCache.sortedEntries(folderKey);
}

void BrowserController::clearSelection()
{
    m_selectedKeys.clear();
    m_selectionMode = false;
    Q_EMIT changed();
}

// Selects an entry or takes it out again. Selection mode follows the keys: toggling the single
// selected entry empties the list and ends the mode.
void BrowserController::toggleEntrySelection(const FileEntry &entry)
{
    QStringList keys = m_selectedKeys;
    if (!keys.removeOne(entry.id))
        keys.append(entry.id);
    m_selectedKeys = keys;
    m_selectionMode = !keys.isEmpty();
    Q_EMIT changed();
}

// Turns the mode on with the keys as they are, possibly none. The next toggle sets the mode from
// the keys again.
void BrowserController::enableSelectionMode()
{
    m_selectionMode = true;
    Q_EMIT changed();
}

// Replaces the selection with the entries the page has loaded so far; those on pages not yet
// fetched are not included. The mode goes on even when the page is empty.
void BrowserController::selectAllEntries(const ListingContext &context)
{
    QStringList keys;
    const auto page = currentListingSpec(context);
    keys.reserve(page->visibleEntries.size());
    for (const auto &entry : std::as_const(page->visibleEntries))
        keys.append(entry->id);
    m_selectedKeys = keys;
    m_selectionMode = true;
    Q_EMIT changed();
}

bool BrowserController::entryIsSelected(const FileEntry &entry) const
{
    return m_selectedKeys.contains(entry.id);
}

// Loads nothing by itself: the new mode counts from the next load of the root or a folder. Setting
// the same value again sends no signal.
void BrowserController::setIndexMode(bool on)
{
    if (m_indexMode == on)
        return;
    m_indexMode = on;
    Q_EMIT changed();
}

void BrowserController::markListingChanged()
{
    m_lastChangeTime = QDateTime::currentDateTimeUtc();
    Q_EMIT changed();
}

void BrowserController::resetForProfileSwitch()
{
    m_folderCache.clear();
    m_activeListing.reset();
    m_lastLoaded.reset();
    m_indexMode = false;
    // Forgetting the share makes the next opening of the same link fetch it again, with entry
    // hooks made for the profile of that load.
    m_currentShareData.reset();
    Q_EMIT changed();
}

bool BrowserController::isManagedProfile(const StorageProfile &profile)
{
    return profile.managedUserId.has_value();
}

// A profile that has no value for this counts as having sync on.
bool BrowserController::crossDeviceSyncEnabledOrDefault(const StorageProfile &profile)
{
    return profile.crossDeviceSyncEnabled.value_or(true);
}

// Turns a failure into the text shown to the user and keeps the exception with it. The mfaRequired
// pointer may be null, and it is written only to set true, so the caller has to start it at false.
DisplayError BrowserController::mapLoadError(
    std::exception_ptr failure, const StorageProfile &profile, bool hasShareId, bool *mfaRequired)
{
    failure = originalFailure(failure);
    QString message = failureText(failure);
    // The prefixes are tried once each in this order, before the comparisons below, which need the
    // bare text. For example, "Exception: ClientException: x" loses both and becomes "x", while
    // "ClientException: Exception: x" keeps "Exception: x".
    for (const char *prefix : { "MinioError: ", "Exception: ", "ClientException: ", "HandshakeException: " })
        message = removePrefix(message, QString::fromLatin1(prefix));

    bool network = false;
    bool s3Error = false;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &e) {
        network = e.kind() == HttpError::Kind::Network;
    } catch (const S3ResponseError &) {
        s3Error = true;
    } catch (...) {
    }
    // The server's messages are compared word for word, and just for managed profiles; other
    // profiles see the server's own text. The MFA case leaves the message alone and raises the
    // flag, which deliverLoad turns into a navigation request.
    if (s3Error && isManagedProfile(profile)) {
        if (message
            == QLatin1String("The request signature we calculated does not match the signature you provided. "
                             "Check your key and signing method."))
            message = QStringLiteral("We're sorry, but there was an internal session error.\nPlease logout and "
                                     "login again.\nIf this happens to you again please contact support.");
        else if (message == QLatin1String("The specified session requires MFA login") && mfaRequired)
            *mfaRequired = true;
    }
    // For a listing opened through a share id, a bare "Forbidden" is replaced by words about the
    // link itself.
    if (s3Error && hasShareId && message == QLatin1String("Forbidden"))
        message = QStringLiteral("Either share link has expired or was removed by the user.");
    DisplayError error(message, failure);
    if (network)
        error.setNetworkError(true);
    return error;
}

} // namespace halvane
