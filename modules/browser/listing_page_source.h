#pragma once

#include "browser/file_entry.h"
#include "core/settings/shared_enums.h"
#include "profiles/display_error.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace halvane {

// The kinds of listing page. A page's kind is the exact type of its source; no kind derives
// from another, the shared fields sit in the common base.
enum class ListingKind {
    root,
    folder,
    offline,
    offlineFolder,
    trash,
    recent,
    search,
    sharedLink,
    sharedLinkFolder,
    shareId,
    shareIdFolder,
};

inline constexpr char kFolderFileAsset[] = "folder-file-custom.svg";

// open, preview, previewAsText, playMultiple, shareableLink, toggleOffline, rename, move,
// download, downloadZip, showVersions, delete, showInfo.
QList<DriveContextAction> defaultAllowedActions();

// A page's own paging and loading: each page pages, fails and is reloaded on its own, so going
// back to a page finds it as it was left.
struct ListingLoadState
{
    ListingCursor cursor = newListingCursorOnPage1();
    // The latest delete markers seen by a trash listing.
    ObjectVersionMap latestDeleteMarkers;
    // The id of the page's newest load.
    QString loadId;
    bool loading = false;
    // A load of another page cancelled this one's, or a change elsewhere made its entries stale:
    // it loads again when shown.
    bool stale = false;
    std::optional<DisplayError> lastError;
};

// What one listing page shows: title, empty state, sort, allowed actions, the folder listed,
// the extra load parameters and the entries visible now.
class ListingPageSource
{
public:
    virtual ~ListingPageSource();
    ListingPageSource(const ListingPageSource &) = delete;
    ListingPageSource &operator=(const ListingPageSource &) = delete;

    ListingKind kind() const { return m_kind; }

    QString title;
    QMap<QString, std::optional<QString>> queryParameters;
    EntrySortColumn sortColumn = EntrySortColumn::name;
    EntrySortDirection sortDirection = EntrySortDirection::asc;
    std::shared_ptr<FileEntry> folder;
    std::optional<QString> iconAsset;
    // Name of an icon glyph used instead of the asset ("delete" for the trash, "search").
    std::optional<QString> icon;
    QString emptyText;
    QString emptyTitle;
    QList<DriveContextAction> allowedActions;
    QList<std::shared_ptr<FileEntry>> visibleEntries;
    // Share kinds only: the share data ("/s/") or share id ("/link/"), and the location's
    // fragment, which carries the share's key material.
    QString shareRef;
    QString shareFragment;
    ListingLoadState load;
    // The folder key a folder-like page lists (empty at a root).
    QString folderKey() const;

    // root, folder, offline, offline folder and the four share kinds: their loads fill the
    // folder cache.
    bool isFolderLike() const;
    bool isOffline() const;
    bool isShareData() const;
    bool isShareId() const;
    bool isCollection() const;

protected:
    explicit ListingPageSource(ListingKind kind);
    // Sets the fields with the defaults: the folder asset, the default actions, an empty query map.
    void init(const QString &title, const QString &emptyText, const QString &emptyTitle);

private:
    ListingKind m_kind;
};

#define HALVANE_LISTING_KIND(Name) \
    class Name final : public ListingPageSource \
    { \
    public: \
        Name(); \
    };
HALVANE_LISTING_KIND(RootPageSource)
HALVANE_LISTING_KIND(OfflinePageSource)
HALVANE_LISTING_KIND(TrashPageSource)
HALVANE_LISTING_KIND(RecentPageSource)
HALVANE_LISTING_KIND(SearchPageSource)
#undef HALVANE_LISTING_KIND

class FolderPageSource final : public ListingPageSource
{
public:
    // The name is the folder's, when it has one; folder routes make it without.
    explicit FolderPageSource(std::shared_ptr<FileEntry> folder, const QString &folderName = {});
};

class OfflineFolderPageSource final : public ListingPageSource
{
public:
    explicit OfflineFolderPageSource(std::shared_ptr<FileEntry> folder, const QString &folderName = {});
};

class SharedLinkPageSource final : public ListingPageSource
{
public:
    SharedLinkPageSource(const QString &shareData, const QString &fragment);
};

class SharedLinkFolderPageSource final : public ListingPageSource
{
public:
    SharedLinkFolderPageSource(const QString &shareData, const QString &fragment,
        std::shared_ptr<FileEntry> folder, const QString &folderName = {});
};

class ShareIdPageSource final : public ListingPageSource
{
public:
    ShareIdPageSource(const QString &shareId, const QString &fragment);
};

class ShareIdFolderPageSource final : public ListingPageSource
{
public:
    ShareIdFolderPageSource(const QString &shareId, const QString &fragment, std::shared_ptr<FileEntry> folder,
        const QString &folderName = {});
};

} // namespace halvane
