/*
 * Checks the rules that decide what a listing row shows and offers: a picture or an icon, the
 * entry's directory, the upload of a thumbnail, and deletion for good in the trash. The rules are
 * called directly with a profile and a page source, so neither a server nor a widget is involved.
 * Tests start from s3Profile() and change the fields a rule depends on. A supportVersioning of
 * false matters in several of them, since it changes how the trash page is treated.
 */
#include "browser/entries/entry_completion.h"
#include "browser/entry_action_rules.h"
#include "shell/filebrowser/entry_row_rules.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

// Returned by value, so a test can alter its copy without touching another. Versioning is not set
// to false here, and the trash page therefore counts as versioned with this profile.
StorageProfile s3Profile()
{
    return StorageProfile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:1"));
}

TEST(EntryShowsPicture, FollowsTheThumbnailRules)
{
    StorageProfile plain = s3Profile();
    StorageProfile generationOff = s3Profile();
    generationOff.thumbnailsGenerationEnabled = false;
    StorageProfile unversioned = s3Profile();
    unversioned.supportVersioning = false;
    const auto folderPage
        = std::make_shared<FolderPageSource>(newFileEntry(QStringLiteral("a/"), QStringLiteral("a/"), true));
    const auto trash = std::make_shared<TrashPageSource>();
    const auto share = std::make_shared<ShareIdPageSource>(QStringLiteral("id"), QString());
    // One call of entryShowsPicture() with its expected answer; "what" is printed when the case
    // fails, since the loop has a single check for the whole table.
    struct Case
    {
        const char *what;
        const char *key;
        std::shared_ptr<ListingPageSource> page;
        std::optional<StorageProfile> profile;
        bool setting;
        bool picture;
    };
    // Cases are best read in pairs. "a/cat.jpg" on the folder page gives true with the setting on
    // and false with it off, yet on the share page it gives true with both the setting and the
    // profile's generation off. The upper-case HEIF key shows that the extension is matched
    // without regard to case, and that a share page does not lift the limit on file kinds.
    const Case cases[] = {
        { "jpeg on a folder page", "a/cat.jpg", folderPage, plain, true, true },
        { "pdf on a folder page", "a/report.pdf", folderPage, plain, true, true },
        { "svg is an image too", "a/logo.svg", folderPage, plain, true, true },
        { "setting off", "a/cat.jpg", folderPage, plain, false, false },
        { "profile generation off", "a/cat.jpg", folderPage, generationOff, true, false },
        { "share page ignores the setting and the profile", "a/cat.jpg", share, generationOff, false, true },
        { "heic keeps its icon", "a/photo.heic", folderPage, plain, true, false },
        { "heif keeps its icon", "a/photo.HEIF", share, plain, true, false },
        { "video keeps its icon", "a/clip.mp4", folderPage, plain, true, false },
        { "text has no picture", "a/notes.txt", folderPage, plain, true, false },
        { "versioned trash: never", "a/cat.jpg", trash, plain, true, false },
        { "unversioned trash: as elsewhere", "a/cat.jpg", trash, unversioned, true, true },
        { "no profile still asks (the loader shows an empty box)", "a/cat.jpg", folderPage, std::nullopt,
            true, true },
    };
    for (const auto &c : cases) {
        const auto entry = newFileEntry(QString::fromLatin1(c.key), QString::fromLatin1(c.key), false);
        EXPECT_EQ(entryShowsPicture(*entry, *c.page, c.profile, c.setting), c.picture) << c.what;
    }
    // A folder whose name ends in ".jpg" is still a folder and gets no picture.
    EXPECT_FALSE(
        entryShowsPicture(*newFileEntry(QStringLiteral("a/b.jpg/"), QStringLiteral("a/b.jpg/"), true),
            *folderPage, plain, true));
}

// Two conditions must both hold: the profile saves thumbnails remotely, and the page lists the
// profile's own bucket. The root page passes until saving is turned off; the offline and the two
// share pages are refused although saving is not turned off.
TEST(ThumbnailUpload, OnlyFromTheProfilesOwnPages)
{
    StorageProfile saveOff = s3Profile();
    saveOff.thumbnailRemoteSave = false;
    const RootPageSource root;
    EXPECT_TRUE(thumbnailUploadAllowed(s3Profile(), root));
    EXPECT_FALSE(thumbnailUploadAllowed(saveOff, root));
    EXPECT_FALSE(thumbnailUploadAllowed(s3Profile(), OfflinePageSource()));
    EXPECT_FALSE(thumbnailUploadAllowed(s3Profile(), ShareIdPageSource(QStringLiteral("id"), QString())));
    EXPECT_FALSE(
        thumbnailUploadAllowed(s3Profile(), SharedLinkPageSource(QStringLiteral("data"), QString())));
}

// The trash rows and the action sheet count a bucket as versioned the same way: only a failed
// versioning check makes it unversioned ("Delete forever" offered, rows without directories).
TEST(VersionedTrash, RowsAndActionSheetAgree)
{
    const TrashPageSource trash;
    for (const std::optional<bool> tested : { std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false) }) {
        SCOPED_TRACE(tested ? (*tested ? "versioned" : "unversioned") : "never tested");
        StorageProfile profile = s3Profile();
        profile.supportVersioning = tested;
        const bool rowsVersioned = isVersionedTrashPage(trash, profile);
        // Comparing the optional itself handles all three states: empty and true both differ from
        // false and give true, and only a stored false gives false. Reading the value with * would
        // be undefined for the empty one.
        EXPECT_EQ(rowsVersioned, tested != false);
        const EntryActionSheetValues sheet = entryActionSheetValues(
            { newFileEntry(QStringLiteral("a.txt"), QStringLiteral("a.txt"), false) }, &profile, ListingKind::trash,
            false, true, {});
        EXPECT_EQ(sheet.unversioned, !rowsVersioned);
        // The flag on the sheet is followed through to the offered actions, so the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(allowedEntryActions(trash.allowedActions, sheet).contains(DriveContextAction::deleteForever), !rowsVersioned);
    }
}

TEST(EntryDirectory, ShownOnSearchRecentAndVersionedTrash)
{
    StorageProfile unversioned = s3Profile();
    unversioned.supportVersioning = false;
    // Copied from the unversioned profile, so the managed user id alone makes the difference: the
    // trash shows directories again in spite of the failed versioning check.
    StorageProfile hosted = unversioned;
    hosted.managedUserId = QStringLiteral("user");
    EXPECT_TRUE(showsEntryDirectory(SearchPageSource(), s3Profile()));
    EXPECT_TRUE(showsEntryDirectory(RecentPageSource(), s3Profile()));
    EXPECT_TRUE(showsEntryDirectory(TrashPageSource(), s3Profile()));
    EXPECT_TRUE(showsEntryDirectory(TrashPageSource(), hosted));
    EXPECT_FALSE(showsEntryDirectory(TrashPageSource(), unversioned));
    EXPECT_FALSE(showsEntryDirectory(RootPageSource(), s3Profile()));

    // The text is the key up to its last slash, without that slash.
    EXPECT_EQ(entryDirectoryText(
                  *newFileEntry(QStringLiteral("docs/2026/a.pdf"), QStringLiteral("docs/2026/a.pdf"), false)),
        QStringLiteral("docs/2026"));
    // A folder's own trailing slash does not count: "docs/old/" gives its parent "docs", not
    // "docs/old".
    EXPECT_EQ(
        entryDirectoryText(*newFileEntry(QStringLiteral("docs/old/"), QStringLiteral("docs/old/"), true)),
        QStringLiteral("docs"));
    // An entry at the top level has no directory, and the text is empty.
    EXPECT_EQ(entryDirectoryText(*newFileEntry(QStringLiteral("top.txt"), QStringLiteral("top.txt"), false)),
        QString());
}

} // namespace
} // namespace halvane
