/*
 * Small stateless rules shared by the listing views: what sort of page is shown, which drops are
 * allowed, and how dates, sizes, icons and breadcrumbs appear. The functions take their input as
 * arguments and hand back a value, so callers must ask again when the page, width or mode changes.
 * Text widths come in through a callback, which leaves font measuring to the caller.
 */
#include "shell/filebrowser/listing_rules.h"

#include "browser/entries/entry_paths.h"
#include "crypto/content_format.h"
#include "crypto/crypto_error.h"
#include "shell/format_byte_size.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace halvane {

bool isRootPage(const ListingPageSource &page)
{
    const auto kind = page.kind();
    return kind == ListingKind::root || kind == ListingKind::shareId || kind == ListingKind::sharedLink;
}

bool isFilesPage(const ListingPageSource &page)
{
    return page.kind() == ListingKind::root || page.kind() == ListingKind::folder;
}

bool isSharedLinkPage(const ListingPageSource &page)
{
    return page.kind() == ListingKind::sharedLink || page.kind() == ListingKind::sharedLinkFolder;
}

bool isSharePage(const ListingPageSource &page)
{
    return isSharedLinkPage(page) || page.kind() == ListingKind::shareId || page.kind() == ListingKind::shareIdFolder;
}

namespace {

QString withSlash(const QString &key)
{
    return key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
}

QString parentOfKey(const QString &key)
{
    QString trimmed = key;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString dir = posixDirname(trimmed);
    return dir == QStringLiteral(".") ? QString() : dir;
}

QString withoutSlash(QString key)
{
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

} // namespace

// One unsuitable entry refuses the whole drop; an empty list passes for any folder target.
bool canMoveEntriesInto(const FileEntryList &entries, const FileEntry &target)
{
    if (!target.isFolder())
        return false;
    const QString targetKey = target.id;
    return std::all_of(entries.begin(), entries.end(), [&](const FileEntryPtr &entry) {
        // Slashes are stripped on both sides, since folder keys may end in one. Dropping "a/b.txt"
        // on "a/" compares "a" with "a" and is refused, as the entry is already there.
        if (withoutSlash(parentOfKey(entry->id)) == withoutSlash(targetKey))
            return false;
        if (!entry->isFolder())
            return true;
        // Keeps a folder out of itself and its own subfolders: "a/" can't go into "a/b/". The
        // closing slash matters, because without it "a" would also match its sibling "ab/".
        return !withSlash(targetKey).startsWith(withSlash(entry->id));
    });
}

// Dragging an unselected entry moves that entry alone and ignores the selection. Otherwise the
// selected entries move in the order shown, and selected keys that are not among the visible
// entries are left out.
FileEntryList entriesForDrop(const FileEntryList &visible, const QStringList &selectedKeys, const FileEntryPtr &dragged)
{
    if (selectedKeys.isEmpty() || !selectedKeys.contains(dragged->id))
        return { dragged };
    FileEntryList moved;
    const QSet<QString> keys(selectedKeys.begin(), selectedKeys.end());
    for (const auto &entry : visible)
        if (keys.contains(entry->id))
            moved.append(entry);
    return moved;
}

int gridColumnsForWidth(int windowWidth)
{
    // Integer division gives one column per full 220 pixels: 1000 gives 4, 200 gives 0 raised to
    // 1, and 2500 gives 11 cut to 10.
    return std::clamp(windowWidth / 220, 1, 10);
}

bool scrollReachesNextPage(int value, int maximum, bool forward)
{
    if (!forward || value < 0 || value > maximum)
        return false;
    // With a maximum of 1000 the next page is due from 900 on. A list too short to scroll has
    // value and maximum 0 and passes as well when the direction is forward.
    return double(value) >= 0.9 * double(maximum);
}

FileListMode nextFileListMode(FileListMode mode)
{
    // Cycles list, compact list, grid and back to list. viewModeTooltip names the mode this
    // returns, so the two switches must change together.
    switch (mode) {
    case FileListMode::list:
        return FileListMode::compact_list;
    case FileListMode::compact_list:
        return FileListMode::grid;
    case FileListMode::grid:
        break;
    }
    return FileListMode::list;
}

QString viewModeTooltip(FileListMode current)
{
    switch (current) {
    case FileListMode::list:
        return QStringLiteral("View as compact list");
    case FileListMode::compact_list:
        return QStringLiteral("View as grid");
    case FileListMode::grid:
        break;
    }
    return QStringLiteral("View as list");
}

QString formatListingDate(const QDateTime &time, bool longFormat)
{
    // A fixed locale keeps month and day names English whatever the system language; the time
    // itself is converted to the local zone.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time.toLocalTime(),
        longFormat ? QStringLiteral("ddd, dd MMM yyyy HH:mm:ss") : QStringLiteral("MMM dd yyyy"));
}

qint64 shownEntrySize(qint64 objectSize, const std::optional<EncryptionConfig> &contentEncryption)
{
    if (!contentEncryption)
        return objectSize;
    // Tries the format the configuration names first, then the other one, as a size that doesn't
    // fit a format raises CryptoError. If both refuse, the stored object size is shown unchanged.
    for (const bool v2 : { contentEncryption->v2CipherEnabled, !contentEncryption->v2CipherEnabled }) {
        try {
            return plainSizeFromEncrypted(objectSize, v2);
        } catch (const CryptoError &) { }
    }
    return objectSize;
}

QString entryDetailsText(
    const FileEntry &entry, bool longDate, const std::optional<EncryptionConfig> &contentEncryption)
{
    QString text;
    // Folders show no date, and neither does a missing or invalid one. The separator below is
    // added only after a date, so a size can stand alone.
    if (!entry.isFolder() && entry.updated_at && entry.updated_at->isValid())
        text = formatListingDate(*entry.updated_at, longDate);
    if (entry.file_size) {
        if (!text.isEmpty())
            text += QStringLiteral(" \u00B7 ");
        text += formatByteSize(
            entry.isFolder() ? *entry.file_size : shownEntrySize(*entry.file_size, contentEncryption));
    }
    return text;
}

QString fileTypeAssetName(const std::optional<QString> &type)
{
    static const QStringList known = { QStringLiteral("folder"), QStringLiteral("pdf"), QStringLiteral("image"),
        QStringLiteral("word"), QStringLiteral("text"), QStringLiteral("spreadsheet"), QStringLiteral("powerPoint"),
        QStringLiteral("audio"), QStringLiteral("video"), QStringLiteral("archive"), QStringLiteral("markdown") };
    // An unset or unlisted type falls back to "default". Capitals then become a dash and a small
    // letter, so "powerPoint" gives "power-point-file-custom.svg".
    const QString name = type && known.contains(*type) ? *type : QStringLiteral("default");
    QString dashed;
    for (const QChar c : name) {
        if (c.isUpper() && !dashed.isEmpty())
            dashed += QLatin1Char('-');
        dashed += c.toLower();
    }
    return dashed + QStringLiteral("-file-custom.svg");
}

QList<int> visibleCrumbIndices(const QStringList &labels, int width, bool expanded,
    const std::function<int(const QString &)> &textWidth)
{
    const int n = int(labels.size());
    QList<int> all;
    for (int i = 0; i < n; ++i)
        all.append(i);
    // Lists this short are shown whole, which also means an empty list never reaches
    // labels.first() below.
    if (expanded || n < 4)
        return all;
    // First label, last label and the ellipsis are paid for up front, even if nothing ends up
    // hidden. With five labels 50 wide, an ellipsis of 10 and a separator of 5, this starts at 158
    // and each middle label adds 87. A width of 350 takes two of them (332) but not the third
    // (419), giving 0, -1, 2, 3, 4.
    int used = textWidth(labels.first()) + 16 + textWidth(labels.last()) + 16 + textWidth(QStringLiteral("\u2026")) + 16;
    const int separator = textWidth(QStringLiteral("\u203A")) + 16;
    QList<int> middle;
    // Walks from the right so that the crumbs nearest the current folder survive. It stops at the
    // first that doesn't fit, which keeps the shown run unbroken.
    for (int j = n - 2; j >= 1; --j) {
        used += textWidth(labels.at(j)) + 16 + separator;
        if (used > width)
            break;
        middle.prepend(j);
    }
    QList<int> shown { 0 };
    // The -1 is no label index: it marks the place of the hidden crumbs, and callers must test for
    // it before indexing.
    if (middle.size() < n - 2)
        shown.append(-1);
    shown += middle;
    shown.append(n - 1);
    return shown;
}

QString targetModeEmptyMessage(bool uploadMode)
{
    return uploadMode ? QStringLiteral("Use upload button to confirm upload location")
                      : QStringLiteral("Use buttons bellow to move or copy files here");
}

} // namespace halvane
