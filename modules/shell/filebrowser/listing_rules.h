#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "core/settings/shared_enums.h"
#include "crypto/encryption_config.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace halvane {

// Page kinds as the file-browser page groups them.
bool isRootPage(const ListingPageSource &page);
// Root and folder: the pages whose items take dragged entries.
bool isFilesPage(const ListingPageSource &page);
bool isSharePage(const ListingPageSource &page);
bool isSharedLinkPage(const ListingPageSource &page);

// Whether every entry may be moved into the folder: never onto its own parent, never a folder
// into itself or below itself, and only into a folder.
bool canMoveEntriesInto(const FileEntryList &entries, const FileEntry &target);
// The entries a drop moves: the dragged entry alone unless it is part of the selection, then the
// whole selection. An unselected entry dragged away from a selection moves on its own.
FileEntryList entriesForDrop(const FileEntryList &visible, const QStringList &selectedKeys, const FileEntryPtr &dragged);

// floor(windowWidth / 220), kept to 1…10.
int gridColumnsForWidth(int windowWidth);
// The list asks for its next page once a forward scroll reaches 90 % of its extent.
bool scrollReachesNextPage(int value, int maximum, bool forward);

// The view cycle list → compact list → grid → list.
FileListMode nextFileListMode(FileListMode mode);
QString viewModeTooltip(FileListMode current);

// "MMM dd yyyy", or "EEE, dd MMM yyyy HH:mm:ss" when long, in local time and en_US.
QString formatListingDate(const QDateTime &time, bool longFormat);
// The size a row shows. An object of a profile that encrypts content holds the header, a tag per
// block (and the V2 footer): its plain size follows from the object size, as rclone shows it, in
// the profile's cipher version, else in the other one; a size that fits neither stays as it is.
qint64 shownEntrySize(qint64 objectSize, const std::optional<EncryptionConfig> &contentEncryption);

// The row's details: date and decimal size with a middle dot between them; empty for folders'
// dates, the size alone when the entry has no time. contentEncryption: the listed objects are
// encrypted this way (the size shown is the plain one).
QString entryDetailsText(const FileEntry &entry, bool longDate,
    const std::optional<EncryptionConfig> &contentEncryption = std::nullopt);

// "assets/icons/<type>-file-custom.svg" names: powerPoint → power-point, unknown → default.
QString fileTypeAssetName(const std::optional<QString> &type);

// The crumbs that stay visible for a width: indices in path order, with -1 standing for "…".
// Three crumbs or fewer, or an expanded bar, show everything.
QList<int> visibleCrumbIndices(const QStringList &labels, int width, bool expanded,
    const std::function<int(const QString &)> &textWidth);

// "EmptyFolderView" texts in target mode.
QString targetModeEmptyMessage(bool uploadMode);

} // namespace halvane
