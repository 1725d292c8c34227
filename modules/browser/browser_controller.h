#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "browser/listings/folder_cache.h"
#include "browser/listings/listing_changes.h"
#include "browser/listings/s3_folder_listing.h"
#include "browser/toast_kind.h"
#include "core/network/http_client.h"
#include "core/settings/shared_enums.h"
#include "profiles/display_error.h"
#include "profiles/storage_profile.h"
#include "storage/listing_query.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class AppSettings;
class EntryClipboard;
class FileIndexModel;
class OfflineFilesDatabase;
class ShareEntriesDatabase;
class StorageOperations;

// The page a call is made for: the screen's own source, or none for the app-wide active one.
using ListingContext = std::shared_ptr<ListingPageSource>;

// What the controller reads its listings from. Only storageOperations is required; a listing
// kind whose source is missing fails with a clear error.
struct BrowserServices
{
    StorageOperations *storageOperations = nullptr;
    FileIndexModel *fileIndex = nullptr;
    ShareEntriesDatabase *shareEntries = nullptr;
    // The offline-files table of the current profile.
    std::function<std::shared_ptr<OfflineFilesDatabase>()> offlineFiles;
    // "hideFilesStartingWithDot", read at each load; AppSettings::instance() when unset.
    std::function<bool()> hideDotFiles;
    // The current profile, read on the UI thread at each load; currentProfile() when unset.
    std::function<StorageProfile()> profile;
};

// The one object behind every listing page: loads a page's entries from the source its kind
// calls for, caches folder contents, pages through long listings, holds the selection and turns
// failures into a DisplayError. UI thread only; the listings themselves run on workers and come
// back through continuations on this object's thread.
class BrowserController : public QObject
{
    Q_OBJECT

public:
    explicit BrowserController(BrowserServices services, QObject *parent = nullptr);
    ~BrowserController() override;

    // Loading.
    // Page 1 of the page: a fresh cursor, no trash markers, no selection; then loadEntries.
    QFuture<void> startBrowsing(const ListingContext &context = {});
    // Loads the cursor's page. The future ends when the load's result was applied (or dropped,
    // when a newer load started meanwhile); it never fails, the error goes to lastError().
    QFuture<void> loadEntries(const ListingContext &context = {}, bool replace = false,
        const std::optional<QString> &loadId = std::nullopt);
    // The next page when there is one; nothing while loading or after a failed load.
    QFuture<void> loadNextPage(const ListingContext &context = {});
    // Page 1 again under a new load id, the selection and the trash markers emptied.
    QFuture<void> reloadEntries(const ListingContext &context = {});

    // The screen's source, else the app-wide active one; std::logic_error when neither is set.
    ListingContext currentListingSpec(const ListingContext &context = {}) const;
    // The page shown now: calls without a page act on it. It becomes one of the open pages.
    void setActiveListing(const ListingContext &source);
    ListingContext activeListing() const { return m_activeListing; }
    // A page came to the front again: it becomes the active one and loads again when stale.
    void listingShown(const ListingContext &source);
    // The pages that exist (shown or covered): an operation updates each that shows the folder it
    // changed. Pages are held weakly; a page removes itself when it closes.
    void addOpenListing(const ListingContext &source);
    void removeOpenListing(const ListingContext &source);
    QList<ListingContext> openListings() const;
    // The open folder-like pages of these folder keys become stale: the shown one reloads now,
    // the covered ones when shown again.
    void markFoldersStale(const QStringList &folderKeys);

    // The folder cache.
    // Into the folder of its parent key, its name recorded in keyNames.
    void addEntryToFolderCache(const FileEntryPtr &entry);
    // The source's visible entries become the cached contents of its folder, folders first,
    // names in the one order of listings.
    void cacheEntryInFolder(ListingPageSource &source);
    FolderCache &folderCache() { return m_folderCache; }
    const QHash<QString, QString> &keyNames() const { return m_folderCache.keyNames(); }
    // Runs resolveEntryNameAndType on each entry (in place: they are new) and gives them back.
    static FileEntryList completeListedEntries(FileEntryList entries, const EntryNameDecoder *names);

    // Selection.
    void clearSelection();
    void toggleEntrySelection(const FileEntry &entry);
    // Selection mode with nothing selected yet ("Enable selection mode").
    void enableSelectionMode();
    // Every visible entry of the page selected, selection mode on; one notification.
    void selectAllEntries(const ListingContext &context = {});
    bool entryIsSelected(const FileEntry &entry) const;
    const QStringList &selectedKeys() const { return m_selectedKeys; }
    bool selectionMode() const { return m_selectionMode; }

    // State. A page's own, or without one the state of the page whose load started last.
    const ListingCursor &cursor(const ListingContext &context = {}) const;
    void setCursor(const ListingCursor &cursor, const ListingContext &context = {});
    const ObjectVersionMap &latestDeleteMarkers(const ListingContext &context = {}) const;
    // Without a page: whether the newest load of any page is running.
    bool isLoading() const { return m_isLoading; }
    bool isLoading(const ListingContext &context) const;
    const std::optional<DisplayError> &lastError(const ListingContext &context = {}) const;
    bool indexMode() const { return m_indexMode; }
    void setIndexMode(bool on);
    const std::optional<QString> &currentShareData() const { return m_currentShareData; }
    QString currentLoadId() const { return m_currentLoadId; }
    QDateTime lastChangeTime() const { return m_lastChangeTime; }
    // A listing changed outside a load (an entry added or removed): pages rebuild.
    void markListingChanged();
    const BrowserServices &services() const { return m_services; }

    // A profile switch: no cached folders or names, no active page, cached mode off.
    void resetForProfileSwitch();

    // Entry operations (entry_operations.cpp). Each shows the loading overlay with its own text and
    // hides it in every outcome, runs its remote work on workers, reports failures as toasts and
    // notifies at the end; the futures never fail.
    void setClipboard(EntryClipboard *clipboard) { m_clipboard = clipboard; }
    // The name dialog's submit: a new folder under parentKey, or the entry renamed. A failure is
    // logged, toasted for 8000 ms and gives no entry (the dialog stays open).
    QFuture<FileEntryPtr> submitNameDialog(const StorageProfile &profile, const FileEntryPtr &entry,
        const QString &parentKey, const QString &typedName);
    // "Create file": an empty object stored through the transfers, which the app hands over once
    // they exist. Without one the pages offer no "Create file".
    using EmptyFileCreator
        = std::function<QFuture<FileEntryPtr>(const QString &name, const FileEntryPtr &folder)>;
    void setEmptyFileCreator(EmptyFileCreator creator) { m_emptyFileCreator = std::move(creator); }
    bool canCreateFiles() const { return bool(m_emptyFileCreator); }
    // The name checked as a folder's is; the new file put into the listings of its folder. A
    // failure is logged and toasted for 8000 ms and gives no entry (the dialog stays open).
    QFuture<FileEntryPtr> createEmptyFile(const QString &typedName, const FileEntryPtr &folder);
    // Copy and move into the folder `target` (key empty at the root); rename to the entry `target`.
    // Gives whether it succeeded; moved entries leave the listings only then.
    QFuture<bool> copyMoveRenameEntries(
        EntryOperationKind kind, const FileEntryList &entries, const FileEntryPtr &target);
    // Each gives whether it succeeded.
    QFuture<bool> deleteEntries(const FileEntryList &entries);
    QFuture<bool> hardDeleteEntries(const FileEntryList &entries);
    QFuture<bool> restoreEntries(const FileEntryList &entries);
    QFuture<bool> deleteAllVersionsOfEntries(const FileEntryList &entries);
    // "Remove": the entries deleted, and "Removed :count items." only once that succeeded.
    QFuture<bool> removeEntriesAction(const FileEntryList &entries);
    // The version sheet's delete and restore of the selected versions.
    QFuture<bool> deleteVersionsConfirmed(const QList<ObjectVersionInfo> &versions);
    QFuture<bool> restoreVersionsAction(const QList<ObjectVersionInfo> &versions);
    // The listing side of a change: the entry put into its cached folder, or entries taken out
    // of the cache and of the open page.
    void insertEntryIntoListing(const FileEntryPtr &entry);
    // Every deletion takes its entries out through here (listing_changes.h), on the active page.
    void removeEntriesFromListing(const FileEntryList &entries, const ListingRemovalOptions &options = {});

    static bool isManagedProfile(const StorageProfile &profile);
    static bool crossDeviceSyncEnabledOrDefault(const StorageProfile &profile);

    // The error a failed load shows, mapped as the pages expect (network flag, hosted-session and
    // MFA messages, the expired share link). mfaRequired is set for the hosted MFA message.
    static DisplayError mapLoadError(std::exception_ptr failure, const StorageProfile &profile, bool hasShareId,
        bool *mfaRequired = nullptr);

Q_SIGNALS:
    void changed();
    // The app-wide loading indicator of the root screen (not the operations' overlay).
    void loadingIndicatorChanged(bool shown);
    // A route the controller asks the router to open ("/mfa/verify").
    void navigationRequested(const QString &route);
    // The single loading overlay of entry operations: shown (or its text replaced), and hidden.
    void overlayShown(const QString &text);
    void overlayHidden();
    void toastRequested(const QString &text, halvane::ToastKind kind, int durationMs);
    // Listing changes made here that the account's other devices are told about: an entry made
    // or changed by an operation (new folder, copy, move, rename, restore), entries removed.
    void entryAdded(const halvane::FileEntryPtr &entry);
    void entriesRemoved(const halvane::FileEntryList &entries);
    // The sync tasks whose paths hold the entry's path are due (the sync manager runs them);
    // onlyMirroring skips copy and move tasks.
    void syncTasksAffected(const halvane::FileEntryPtr &entry, bool onlyMirroring);

private:
    struct LoadRequest;
    QFuture<ListingPageResult> startSource(const LoadRequest &request);
    void applyResult(const LoadRequest &request, ListingPageResult result);
    void finishLoad(const LoadRequest &request);
    void deliverLoad(const LoadRequest &request, QFuture<ListingPageResult> done);
    const ListingLoadState &stateOf(const ListingContext &context) const;
    bool hideDotFiles() const;
    StorageProfile profile() const;
    std::optional<StorageProfile> profileOrToast(ToastKind kind);
    QFuture<bool> versionAction(const QList<ObjectVersionInfo> &versions, bool restore);
    QFuture<bool> runProfileOperation(ToastKind noProfileKind, const QString &overlay,
        std::function<void(const StorageProfile &, StorageOperations &)> work, std::function<void()> onSuccess,
        std::function<ToastKind(std::exception_ptr)> failureKind = {});
    std::function<void()> takeOutOfListing(const FileEntryList &entries);

    BrowserServices m_services;
    std::optional<CancelToken> m_loadCancelToken;
    QStringList m_selectedKeys;
    bool m_selectionMode = false;
    FolderCache m_folderCache;
    bool m_isLoading = false;
    bool m_indexMode = false;
    std::optional<QString> m_currentShareData;
    QDateTime m_lastChangeTime;
    QString m_currentLoadId;
    ListingContext m_activeListing;
    ListingContext m_lastLoaded;
    QList<std::weak_ptr<ListingPageSource>> m_openListings;
    EntryClipboard *m_clipboard = nullptr;
    EmptyFileCreator m_emptyFileCreator;
};

// The delete confirmation's text and whether it offers "Hard delete" (S3 profiles that may keep
// versions).
QString deleteConfirmMessage(const StorageProfile &profile, bool several);
bool offersHardDelete(const StorageProfile &profile);
// 12 characters of the rclone job groups' alphabet.
QString rcloneJobGroup();

} // namespace halvane
