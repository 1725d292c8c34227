/*
 * Checks the rules behind the file listing as plain function calls: entries, widths or stored
 * sizes go in, and a decision, index list or text comes out, with no widget created. The entry
 * tests build their input with the two helpers below and then set size or date on the entry where
 * the text depends on them. Most expectations sit at a limit, one value on either side of it, so a
 * changed threshold shows up at once. The encryption cases run a size forward through the size
 * formula and back through the listing.
 */
#include "browser/entries/entry_completion.h"
#include "crypto/content_format.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/format_byte_size.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

// The caller supplies the trailing slash that folder keys carry here; the empty key stands for the
// root.
FileEntryPtr folder(const QString &key)
{
    return newFileEntry(key, key, true);
}

FileEntryPtr file(const QString &key)
{
    return newFileEntry(key, key, false);
}

TEST(CanMoveEntriesInto, FollowsTheFolderRules)
{
    struct Case
    {
        const char *what;
        FileEntryList entries;
        FileEntryPtr target;
        bool allowed;
    };
    // The sibling row guards the subfolder check: "ab/" begins with "a" but not with "a/", so the
    // comparison has to include the slash. The last row shows that a drop is all or nothing, since
    // c/x.txt alone could go into "a/".
    const Case cases[] = {
        { "file into another folder", { file("a/x.txt") }, folder("b/"), true },
        { "file into its own parent", { file("a/x.txt") }, folder("a/"), false },
        { "root file to the root", { file("x.txt") }, folder(""), false },
        { "file onto a file", { file("a/x.txt") }, file("b/y.txt"), false },
        { "folder onto itself", { folder("a/") }, folder("a/"), false },
        { "folder into its subfolder", { folder("a/") }, folder("a/b/"), false },
        { "folder into its parent", { folder("a/b/") }, folder("a/"), false },
        { "folder into a sibling with a longer name", { folder("a/") }, folder("ab/"), true },
        { "folder to the root", { folder("a/b/") }, folder(""), true },
        { "one refused entry refuses all", { file("c/x.txt"), file("a/y.txt") }, folder("a/"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(canMoveEntriesInto(c.entries, *c.target), c.allowed) << c.what;
}

TEST(EntriesForDrop, AnUnselectedEntryMovesAlone)
{
    const FileEntryList visible = { file("a"), file("b"), file("c"), file("d") };
    // The dragged entry d is outside the selection, so the three selected ones stay behind.
    EXPECT_EQ(entriesForDrop(visible, { "a", "b", "c" }, visible.at(3)), FileEntryList { visible.at(3) });
    // Here the dragged entry is itself selected, so the whole selection goes along, in listing
    // order.
    EXPECT_EQ(entriesForDrop(visible, { "a", "c" }, visible.at(2)), (FileEntryList { visible.at(0), visible.at(2) }));
    EXPECT_EQ(entriesForDrop(visible, {}, visible.at(1)), FileEntryList { visible.at(1) });
}

TEST(GridColumns, FollowTheWindowWidthWithinOneToTen)
{
    // The values fit one column per 220 pixels: 219 gives 0 and is raised to 1, 440 gives 2, 2200
    // gives 10, and 5000 would give 22 but is held at 10.
    EXPECT_EQ(gridColumnsForWidth(219), 1);
    EXPECT_EQ(gridColumnsForWidth(440), 2);
    EXPECT_EQ(gridColumnsForWidth(2200), 10);
    EXPECT_EQ(gridColumnsForWidth(5000), 10);
}

TEST(Paging, StartsAtNinetyPercentOfForwardScrolls)
{
    // With an extent of 1000 the threshold is 900. The flag is the scroll direction, so 950 on the
    // way back loads nothing, and 1001 lies beyond the extent and is refused too.
    EXPECT_FALSE(scrollReachesNextPage(899, 1000, true));
    EXPECT_TRUE(scrollReachesNextPage(900, 1000, true));
    EXPECT_FALSE(scrollReachesNextPage(950, 1000, false));
    EXPECT_FALSE(scrollReachesNextPage(1001, 1000, true));
}

TEST(ViewCycle, GoesListCompactGrid)
{
    EXPECT_EQ(nextFileListMode(FileListMode::list), FileListMode::compact_list);
    EXPECT_EQ(nextFileListMode(FileListMode::compact_list), FileListMode::grid);
    EXPECT_EQ(nextFileListMode(FileListMode::grid), FileListMode::list);
    // The tooltip names the mode that the next click leads to, not the current one, so it has to
    // change together with the cycle above.
    EXPECT_EQ(viewModeTooltip(FileListMode::list), "View as compact list");
    EXPECT_EQ(viewModeTooltip(FileListMode::compact_list), "View as grid");
    EXPECT_EQ(viewModeTooltip(FileListMode::grid), "View as list");
}

TEST(Crumbs, TenCollapseToFirstEllipsisAndTheLastThatFit)
{
    QStringList labels;
    for (int i = 0; i < 10; ++i)
        labels.append(QStringLiteral("c%1").arg(i));
    // A fixed 10 pixels per character keeps the sums independent of the fonts installed. In the
    // results, -1 marks the place of the ellipsis, and middle crumbs are kept from the end
    // backwards.
    const auto width = [](const QString &text) { return int(text.size()) * 10; };
    // first 20+16, last 20+16, "…" 10+16 = 98; each middle crumb costs 20+16 + 10+16 = 62.
    EXPECT_EQ(visibleCrumbIndices(labels, 98 + 62 * 2, false, width), (QList<int> { 0, -1, 7, 8, 9 }));
    // Even when the minimum of 98 doesn't fit, the first crumb, the ellipsis and the last one
    // remain.
    EXPECT_EQ(visibleCrumbIndices(labels, 10, false, width), (QList<int> { 0, -1, 9 }));
    // With the flag set, the width is ignored and all ten come back.
    EXPECT_EQ(visibleCrumbIndices(labels, 10, true, width).size(), 10);
    EXPECT_EQ(visibleCrumbIndices(labels.mid(0, 3), 1, false, width), (QList<int> { 0, 1, 2 }));
    // Room for all eight middle crumbs means nothing is hidden, so the result has ten indices and
    // no -1.
    EXPECT_EQ(visibleCrumbIndices(labels, 98 + 62 * 8, false, width).size(), 10);
}

TEST(EntryDetails, DateDotAndDecimalSize)
{
    auto entry = file("a/report.pdf");
    // No date is set yet, so the text is the size alone, without the separating dot. Zero still
    // counts as a size to show.
    entry->file_size = 0;
    EXPECT_EQ(entryDetailsText(*entry, false), "0 B");
    entry->file_size = 1500;
    entry->updated_at = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    EXPECT_EQ(entryDetailsText(*entry, false), QStringLiteral("Mar 04 2026 \u00B7 1.50 KB"));
    // A whole number of kilobytes drops the decimals that 1500 bytes needed. The flag selects the
    // long date with weekday and seconds.
    entry->file_size = 2000;
    EXPECT_EQ(entryDetailsText(*entry, true), QStringLiteral("Wed, 04 Mar 2026 05:06:07 \u00B7 2 KB"));
    auto dir = folder("a/b/");
    // The folder gets a date on purpose: its details stay empty even so.
    dir->updated_at = entry->updated_at;
    EXPECT_EQ(entryDetailsText(*dir, false), "");
}

// Encrypted objects list with their plain size, from the object size as rclone computes it: a
// 74-byte file stored as 122 bytes (V1) or 198 bytes (V2) shows 74 B.
TEST(EntryDetails, EncryptedObjectsShowTheirPlainSize)
{
    EncryptionConfig v1;
    EncryptionConfig v2;
    v2.v2CipherEnabled = true;
    struct Case
    {
        qint64 plain;
        bool storedAsV2;
        std::optional<EncryptionConfig> profile;
    };
    // 65536 is the last plain size that fits one 64 KiB block and 65537 the first that needs a
    // second, so an error in counting blocks shows here.
    const Case cases[] = {
        { 74, false, v1 },
        { 74, true, v2 },
        { 0, false, v1 },
        { 0, true, v2 },
        { 65536, false, v1 },
        { 65537, true, v2 },
        { 1500000, false, v1 },
        // A size that only a V1 object can have, in a profile now writing V2.
        { 74, false, v2 },
    };
    for (const Case &c : cases) {
        const qint64 stored = encryptedSizeFromPlain(c.plain, c.storedAsV2);
        SCOPED_TRACE(QStringLiteral("%1 stored as %2 (V2 %3)")
                         .arg(c.plain)
                         .arg(stored)
                         .arg(c.storedAsV2)
                         .toStdString());
        EXPECT_EQ(shownEntrySize(stored, c.profile), c.plain);
        auto entry = file("a/secret.txt");
        entry->file_size = stored;
        EXPECT_EQ(entryDetailsText(*entry, false, c.profile), formatByteSize(c.plain));
    }
    // The loop only proves that the two size functions undo each other. These literals tie the
    // forward one to known sizes, so that both can't drift together unnoticed.
    EXPECT_EQ(encryptedSizeFromPlain(74, false), 122);
    EXPECT_EQ(encryptedSizeFromPlain(74, true), 198);
    // Unencrypted profiles, and sizes no encrypted object can have, stay as they are.
    EXPECT_EQ(shownEntrySize(122, std::nullopt), 122);
    EXPECT_EQ(shownEntrySize(20, v1), 20);
}

TEST(FileTypeIcons, AssetNames)
{
    // The capital inside the type name becomes a hyphen and a small letter in the asset name.
    EXPECT_EQ(fileTypeAssetName(QStringLiteral("powerPoint")), "power-point-file-custom.svg");
    EXPECT_EQ(fileTypeAssetName(QStringLiteral("folder")), "folder-file-custom.svg");
    EXPECT_EQ(fileTypeAssetName(QStringLiteral("file")), "default-file-custom.svg");
    EXPECT_EQ(fileTypeAssetName(std::nullopt), "default-file-custom.svg");
}

} // namespace
} // namespace halvane
