/*
 * Checks which actions a selection of entries, or one version of a file, is offered. Each table
 * row names entry types, a kind of profile and a kind of page; small builders turn these into real
 * objects, which are reduced to a set of values and then used to filter the page's own actions.
 * The result must equal the row's list exactly, order included. No storage is contacted, so a new
 * rule needs only a new row. Versions have a separate rule and a plain test at the end.
 */
#include "browser/entry_action_rules.h"
#include "browser/listing_page_source.h"
#include "core/settings/enum_labels.h"
#include "profiles/storage_profile.h"

#include <gtest/gtest.h>

using namespace halvane;
using A = DriveContextAction;

namespace {

// The profile variants that the rules tell apart. With none, the rule gets a null profile pointer,
// not an empty profile.
enum class Profile {
    none,
    s3,
    s3Versioned,
    s3Unversioned,
    s3Encrypted,
    rclone,
    hosted,
    hostedEncryptedV1,
    hostedEncryptedV2
};

// Starts from a plain S3 profile and changes only the fields that define the variant. s3 and none
// fall through to the default and leave supportVersioning as constructed, which is the "never
// tested" state of the trash rows.
StorageProfile makeProfile(Profile kind)
{
    StorageProfile p(QStringLiteral("bucket"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("http://127.0.0.1:1"));
    switch (kind) {
    case Profile::s3Versioned:
        p.supportVersioning = true;
        break;
    case Profile::s3Unversioned:
        p.supportVersioning = false;
        break;
    case Profile::s3Encrypted:
        p.encryptionKey = QStringLiteral("key");
        break;
    case Profile::rclone:
        p.rcloneRemoteName = QStringLiteral("box");
        break;
    case Profile::hosted:
        p.managedUserId = QStringLiteral("u1");
        break;
    case Profile::hostedEncryptedV1:
        p.managedUserId = QStringLiteral("u1");
        p.encryptionKey = QStringLiteral("key");
        break;
    // Differs from V1 only in v2CipherEnabled. That one field decides whether the table expects
    // shareableLink for a hosted encrypted profile.
    case Profile::hostedEncryptedV2:
        p.managedUserId = QStringLiteral("u1");
        p.encryptionKey = QStringLiteral("key");
        p.v2CipherEnabled = true;
        break;
    default:
        break;
    }
    return p;
}

// Makes one entry per type, with distinct ids counted from 0: "file" and "folder" give "e0" and
// "e1/".
FileEntryList entriesOfTypes(const QStringList &types)
{
    FileEntryList list;
    int n = 0;
    for (const QString &type : types) {
        auto entry = makeFileEntry();
        // The type has to be set before the id, because isFolder() decides whether the id gets its
        // trailing slash.
        entry->type = type;
        entry->id = QStringLiteral("e%1").arg(n++) + (entry->isFolder() ? QStringLiteral("/") : QString());
        list.append(entry);
    }
    return list;
}

// Builds the real page source, since its allowedActions are the starting set that the rule
// narrows. Kinds without a case of their own get the root page, and the test passes on
// page->kind(), not the kind written in the row.
std::unique_ptr<ListingPageSource> pageOf(ListingKind kind)
{
    switch (kind) {
    case ListingKind::trash:
        return std::make_unique<TrashPageSource>();
    case ListingKind::offline:
        return std::make_unique<OfflinePageSource>();
    case ListingKind::sharedLink:
        return std::make_unique<SharedLinkPageSource>(QStringLiteral("d"), QStringLiteral("f"));
    case ListingKind::shareId:
        return std::make_unique<ShareIdPageSource>(QStringLiteral("id"), QStringLiteral("f"));
    default:
        return std::make_unique<RootPageSource>();
    }
}

// One table row. Rows are filled by position, so the field order is part of the table, and a new
// field belongs at the end with a default. To set rcloneShareFlag a row must also write out
// hidePreview, as "rclone without public links" does with false, false.
struct Case
{
    const char *name;
    QStringList types;
    Profile profile;
    ListingKind page;
    QList<A> expected;
    bool hidePreview = false;
    bool rcloneShareFlag = true;
};

class EntryActionRuleTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(EntryActionRuleTest, OffersExactlyTheseActions)
{
    const Case &c = GetParam();
    const StorageProfile profile = makeProfile(c.profile);
    const auto page = pageOf(c.page);
    // Images, audio and text preview; plain files do not.
    const auto previewable = [](const FileEntry &e) {
        // The test brings its own preview check, so the expected lists do not depend on which
        // formats the application can show.
        return e.type == QLatin1String("image") || e.type == QLatin1String("audio")
            || e.type == QLatin1String("text");
    };
    // Two steps: the selection, profile, page kind and switches are first reduced to plain values,
    // and allowedEntryActions() then sees only these and the page's actions.
    const auto values
        = entryActionSheetValues(entriesOfTypes(c.types), c.profile == Profile::none ? nullptr : &profile,
            page->kind(), c.hidePreview, c.rcloneShareFlag, previewable);
    // List equality checks the order too, so moving an action in a page's list breaks rows even if
    // the same actions are offered. The row name is printed because the test's own name is just a
    // number.
    EXPECT_EQ(allowedEntryActions(page->allowedActions, values), c.expected) << c.name;
}

// Many rows come in pairs that differ in one input. Two audio files offer playMultiple on plain S3
// but not with an encryption key, and only unversioned trash offers deleteForever. When a rule
// changes, look for the partner row as well. Tests are named by row index, as the descriptive
// names contain spaces, which GoogleTest does not accept in test names; inserting a row in the
// middle therefore renumbers all the later ones.
INSTANTIATE_TEST_SUITE_P(Table, EntryActionRuleTest,
    ::testing::Values(Case { "one folder on S3", QStringList { QStringLiteral("folder") }, Profile::s3, ListingKind::folder,
                          { A::shareableLink, A::rename, A::move, A::downloadZip, A::delete_, A::showInfo } },
        Case { "one image on S3", QStringList { QStringLiteral("image") }, Profile::s3, ListingKind::root,
            { A::open, A::preview, A::shareableLink, A::rename, A::move, A::download, A::showVersions,
                A::delete_, A::showInfo } },
        Case { "one plain file on S3", QStringList { QStringLiteral("file") }, Profile::s3, ListingKind::root,
            { A::open, A::previewAsText, A::shareableLink, A::rename, A::move, A::download, A::showVersions,
                A::delete_, A::showInfo } },
        Case { "two audio files unencrypted", QStringList { QStringLiteral("audio"), QStringLiteral("audio") }, Profile::s3, ListingKind::root,
            { A::playMultiple, A::shareableLink, A::move, A::download, A::downloadZip, A::delete_ } },
        Case { "two audio files encrypted", QStringList { QStringLiteral("audio"), QStringLiteral("audio") }, Profile::s3Encrypted, ListingKind::root,
            { A::shareableLink, A::move, A::download, A::downloadZip, A::delete_ } },
        Case { "audio and image no play", QStringList { QStringLiteral("audio"), QStringLiteral("image") }, Profile::none, ListingKind::root,
            { A::shareableLink, A::move, A::download, A::downloadZip, A::delete_ } },
        Case { "rclone without public links", QStringList { QStringLiteral("image") }, Profile::rclone, ListingKind::root,
            { A::open, A::rename, A::move, A::download, A::delete_ }, false, false },
        Case { "rclone with public links", QStringList { QStringLiteral("image") }, Profile::rclone, ListingKind::root,
            { A::open, A::shareableLink, A::rename, A::move, A::download, A::delete_ } },
        Case { "rclone single folder has properties", QStringList { QStringLiteral("folder") }, Profile::rclone, ListingKind::folder,
            { A::shareableLink, A::rename, A::move, A::downloadZip, A::delete_, A::showInfo } },
        // A share link of an rclone remote is for one entry only.
        Case { "rclone two audio no play", QStringList { QStringLiteral("audio"), QStringLiteral("audio") }, Profile::rclone, ListingKind::root,
            { A::move, A::download, A::downloadZip, A::delete_ } },
        Case { "rclone file and folder no share", QStringList { QStringLiteral("file"), QStringLiteral("folder") }, Profile::rclone, ListingKind::root,
            { A::move, A::downloadZip, A::delete_ } },
        Case { "file and folder", QStringList { QStringLiteral("file"), QStringLiteral("folder") }, Profile::s3, ListingKind::root,
            { A::shareableLink, A::move, A::downloadZip, A::delete_ } },
        Case { "hosted encrypted V1 no share", QStringList { QStringLiteral("file") }, Profile::hostedEncryptedV1, ListingKind::root,
            { A::open, A::previewAsText, A::rename, A::move, A::download, A::showVersions, A::delete_,
                A::showInfo } },
        Case { "hosted encrypted V2 shares", QStringList { QStringLiteral("file"), QStringLiteral("file") }, Profile::hostedEncryptedV2,
            ListingKind::root, { A::shareableLink, A::move, A::download, A::downloadZip, A::delete_ } },
        Case { "shared link page", QStringList { QStringLiteral("image") }, Profile::none, ListingKind::sharedLink,
            { A::open, A::preview, A::download } },
        Case { "share id page two files", QStringList { QStringLiteral("image"), QStringLiteral("file") }, Profile::hosted, ListingKind::shareId,
            { A::download, A::downloadZip } },
        Case { "unversioned trash", QStringList { QStringLiteral("file") }, Profile::s3Unversioned, ListingKind::trash,
            { A::restoreVersion, A::deleteForever, A::deleteVersionsForever, A::showVersions } },
        // Versioning never tested counts as versioned, as the trash rows count it.
        Case { "never tested trash", QStringList { QStringLiteral("file") }, Profile::s3, ListingKind::trash,
            { A::restoreVersion, A::deleteVersionsForever, A::showVersions } },
        Case { "versioned trash", QStringList { QStringLiteral("file") }, Profile::s3Versioned, ListingKind::trash,
            { A::restoreVersion, A::deleteVersionsForever, A::showVersions } },
        Case { "hosted trash two files", QStringList { QStringLiteral("file"), QStringLiteral("file") }, Profile::hosted, ListingKind::trash,
            { A::restoreVersion, A::deleteVersionsForever } },
        Case { "offline page never toggles", QStringList { QStringLiteral("image") }, Profile::s3, ListingKind::offline,
            { A::open, A::preview, A::download } },
        Case { "media player hides previews", QStringList { QStringLiteral("image") }, Profile::s3, ListingKind::root,
            { A::open, A::shareableLink, A::rename, A::move, A::download, A::showVersions, A::delete_,
                A::showInfo },
            true }),
    [](const ::testing::TestParamInfo<Case> &info) { return std::to_string(info.index); });

// Each call sets only the fields that matter and leaves the others at their defaults, so a changed
// default in the values struct can alter these results.
TEST(VersionActionRule, DeleteMarkerOffersOnlyDelete)
{
    using V = VersionContextAction;
    // A delete marker wins over everything else: previewable and entryTypeIsFile are both set, and
    // still only delete_ is left.
    EXPECT_EQ(allowedVersionActions({ .isDeleteMarker = true, .previewable = true, .entryTypeIsFile = true }),
        QList<V> { V::delete_ });
    // The latest version is not offered restore; the two calls below leave isLatest unset and do
    // get it.
    EXPECT_EQ(allowedVersionActions({ .isLatest = true, .previewable = true }),
        (QList<V> { V::open, V::preview, V::download, V::delete_ }));
    // Compared with the next call, only hidePreviewActions differs, and it removes previewAsText
    // while open and download stay.
    EXPECT_EQ(allowedVersionActions({ .entryTypeIsFile = true, .hidePreviewActions = true }),
        (QList<V> { V::open, V::download, V::delete_, V::restore }));
    EXPECT_EQ(allowedVersionActions({ .entryTypeIsFile = true }),
        (QList<V> { V::open, V::previewAsText, V::download, V::delete_, V::restore }));
}

} // namespace
