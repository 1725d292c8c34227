/*
 * Defines what each kind of listing page starts with: its texts, icon, sort order, allowed actions
 * and the folder or share it lists. Each constructor passes its kind to the base, calls init() for
 * the common values and then changes what differs. The kind stays fixed, and the base's predicates
 * group pages by it.
 */
#include "browser/listing_page_source.h"

#include "browser/file_entry.h"

namespace halvane {

namespace {

const QString kFilesTitle = QStringLiteral("Files");
const QString kDropHint = QStringLiteral("Drag&drop or use + to add files here");

// A folder opened without a name is titled "Files", like the root.
QString folderTitle(const QString &name)
{
    return name.isEmpty() ? kFilesTitle : name;
}

} // namespace

QList<DriveContextAction> defaultAllowedActions()
{
    using A = DriveContextAction;
    // Each page gets its own copy, so a constructor can replace the list without affecting other
    // pages.
    return { A::open, A::preview, A::previewAsText, A::playMultiple, A::shareableLink, A::toggleOffline, A::rename,
        A::move, A::download, A::downloadZip, A::showVersions, A::delete_, A::showInfo };
}

ListingPageSource::ListingPageSource(ListingKind kind)
    : m_kind(kind)
{ }

ListingPageSource::~ListingPageSource() = default;

// Overwrites the icon asset and the allowed actions, so constructors must call it before setting
// their own. Sort order and query parameters keep their member defaults, which means by name,
// ascending.
void ListingPageSource::init(const QString &titleText, const QString &empty, const QString &emptyHeading)
{
    title = titleText;
    emptyText = empty;
    emptyTitle = emptyHeading;
    iconAsset = QString::fromLatin1(kFolderFileAsset);
    allowedActions = defaultAllowedActions();
}

QString ListingPageSource::folderKey() const
{
    // Pages without a folder give the empty key, under which the folder cache keeps the root.
    return folder ? folder->id : QString();
}

bool ListingPageSource::isFolderLike() const
{
    // Only these three kinds are collections. A kind added to the enum counts as folder-like
    // unless it is listed here.
    switch (m_kind) {
    case ListingKind::trash:
    case ListingKind::recent:
    case ListingKind::search:
        return false;
    default:
        return true;
    }
}

bool ListingPageSource::isOffline() const
{
    return m_kind == ListingKind::offline || m_kind == ListingKind::offlineFolder;
}

bool ListingPageSource::isShareData() const
{
    // Covers a share's root page and the folders inside it. No kind satisfies both this and
    // isShareId().
    return m_kind == ListingKind::sharedLink || m_kind == ListingKind::sharedLinkFolder;
}

bool ListingPageSource::isShareId() const
{
    return m_kind == ListingKind::shareId || m_kind == ListingKind::shareIdFolder;
}

bool ListingPageSource::isCollection() const
{
    return !isFolderLike();
}

RootPageSource::RootPageSource()
    : ListingPageSource(ListingKind::root)
{
    init(kFilesTitle, kDropHint, QStringLiteral("It's pretty empty !"));
}

OfflinePageSource::OfflinePageSource()
    : ListingPageSource(ListingKind::offline)
{
    init(QStringLiteral("Offline"), QStringLiteral("Save a file or folder for offline use from its menu."),
        QStringLiteral("You have no offline files or folders"));
}

TrashPageSource::TrashPageSource()
    : ListingPageSource(ListingKind::trash)
{
    init(QStringLiteral("Trash"), QStringLiteral("There are no files or folders in your trash currently."),
        QStringLiteral("Trash is empty"));
    // The glyph is used instead of the asset, so the asset set by init() is cleared.
    iconAsset.reset();
    icon = QStringLiteral("delete");
    // Newest first, by the time of the last update.
    sortColumn = EntrySortColumn::updatedAt;
    sortDirection = EntrySortDirection::desc;
    using A = DriveContextAction;
    // Replaces the default list completely: opening, downloading and renaming are not offered
    // here.
    allowedActions = { A::restoreVersion, A::deleteForever, A::deleteVersionsForever, A::showVersions };
}

RecentPageSource::RecentPageSource()
    : ListingPageSource(ListingKind::recent)
{
    init(QStringLiteral("Recent"), QStringLiteral("There are no files or folders uploaded currently."),
        QStringLiteral("No recent entries"));
    // Only the sort differs from the defaults; the folder asset and the default actions stay.
    sortColumn = EntrySortColumn::updatedAt;
    sortDirection = EntrySortDirection::desc;
}

SearchPageSource::SearchPageSource()
    : ListingPageSource(ListingKind::search)
{
    init(QStringLiteral("Search results"),
        QStringLiteral(
            "Try another search with different query or file type or try rebuilding the search index"),
        QStringLiteral("No matches found."));
    // Shows a glyph like the trash, but keeps the default actions and the sort by name.
    iconAsset.reset();
    icon = QStringLiteral("search");
}

FolderPageSource::FolderPageSource(std::shared_ptr<FileEntry> folderEntry, const QString &folderName)
    : ListingPageSource(ListingKind::folder)
{
    // The title comes from the name passed in, not from the entry: an entry that has a name still
    // shows "Files" when folderName is empty.
    init(folderTitle(folderName), kDropHint, QStringLiteral("This folder is empty"));
    folder = std::move(folderEntry);
}

OfflineFolderPageSource::OfflineFolderPageSource(std::shared_ptr<FileEntry> folderEntry, const QString &folderName)
    : ListingPageSource(ListingKind::offlineFolder)
{
    init(folderTitle(folderName), QString(), QStringLiteral("This offline folder is empty."));
    folder = std::move(folderEntry);
}

SharedLinkPageSource::SharedLinkPageSource(const QString &shareData, const QString &fragment)
    : ListingPageSource(ListingKind::sharedLink)
{
    init(kFilesTitle, QString(), QStringLiteral("Missing shared files"));
    // No folder is set, so folderKey() is empty and the page stands for the share's root.
    shareRef = shareData;
    shareFragment = fragment;
}

SharedLinkFolderPageSource::SharedLinkFolderPageSource(const QString &shareData, const QString &fragment,
    std::shared_ptr<FileEntry> folderEntry, const QString &folderName)
    : ListingPageSource(ListingKind::sharedLinkFolder)
{
    init(folderTitle(folderName), QString(), QStringLiteral("This folder is empty"));
    // Nothing is taken over from the share's root page: the caller passes the same share data and
    // fragment again for each folder, so the page can load on its own.
    shareRef = shareData;
    shareFragment = fragment;
    folder = std::move(folderEntry);
}

ShareIdPageSource::ShareIdPageSource(const QString &shareId, const QString &fragment)
    : ListingPageSource(ListingKind::shareId)
{
    init(kFilesTitle, QString(), QStringLiteral("Missing shared files"));
    // The same field holds share data on the other share pages and an id here; isShareId() and
    // isShareData() tell which one it is.
    shareRef = shareId;
    shareFragment = fragment;
}

ShareIdFolderPageSource::ShareIdFolderPageSource(const QString &shareId, const QString &fragment,
    std::shared_ptr<FileEntry> folderEntry, const QString &folderName)
    : ListingPageSource(ListingKind::shareIdFolder)
{
    init(folderTitle(folderName), QString(), QStringLiteral("This folder is empty"));
    shareRef = shareId;
    shareFragment = fragment;
    // With the folder set, folderKey() returns its id, while shareRef still names the share as a
    // whole.
    folder = std::move(folderEntry);
}

} // namespace halvane
