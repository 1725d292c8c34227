/*
 * Pins the texts, action lists, edge sizes and routes that the enum helpers return, and the filter
 * that decides whether a file version is kept. The helpers are called directly with enum values,
 * so the tests need no fixture and no order of calls.
 */
#include "core/settings/enum_labels.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(EnumLabels, OperationTextsFollowTheMemberName)
{
    EXPECT_EQ(operationProgressText(EntryOperationKind::move), QStringLiteral("Moving..."));
    EXPECT_EQ(operationProgressText(EntryOperationKind::copy), QStringLiteral("Copying..."));
    EXPECT_EQ(operationProgressText(EntryOperationKind::rename), QStringLiteral("Renaming..."));
    // Kinds without a progress text give an empty string instead of a general label, so a caller
    // has to expect one.
    EXPECT_TRUE(operationProgressText(EntryOperationKind::sync).isEmpty());
    EXPECT_TRUE(operationProgressText(EntryOperationKind::upload).isEmpty());
    EXPECT_EQ(operationRefusalText(EntryOperationKind::move),
        QStringLiteral("You can't move an entry to this location."));
    EXPECT_EQ(operationRefusalText(EntryOperationKind::rename),
        QStringLiteral("You can't rename an entry to this location."));
}

TEST(EnumLabels, ListingActionSetsKeepTheirOrder)
{
    using A = DriveContextAction;
    // QList equality compares order as well as content, so moving an action fails the test even
    // when the set stays the same.
    const QList<A> expected
        = { A::open, A::preview, A::previewAsText, A::playMultiple, A::shareableLink, A::toggleOffline,
              A::rename, A::move, A::download, A::downloadZip, A::showVersions, A::delete_, A::showInfo };
    EXPECT_EQ(defaultListingActions(), expected);
    EXPECT_EQ(trashListingActions(),
        (QList<A> { A::restoreVersion, A::deleteForever, A::deleteVersionsForever, A::showVersions }));
    EXPECT_EQ(driveContextActionLabel(A::toggleOffline, false), QStringLiteral("Make available offline"));
    EXPECT_EQ(driveContextActionLabel(A::toggleOffline, true), QStringLiteral("Available offline"));
    EXPECT_EQ(driveContextActionLabel(A::remove), QStringLiteral("Remove"));
}

TEST(EnumLabels, VersionTypeFilter)
{
    struct Case
    {
        VersionType type;
        bool isLatest;
        const char *key;
        bool kept;
    };
    // The last two rows carry flags that would keep a file: only_latest with true,
    // all_except_latest with false. The trailing slash of the key alone turns both results to
    // false.
    const Case cases[] = {
        { VersionType::only_latest, true, "a.txt", true },
        { VersionType::only_latest, false, "a.txt", false },
        { VersionType::all_except_latest, true, "a.txt", false },
        { VersionType::all_except_latest, false, "a.txt", true },
        { VersionType::only_latest, true, "folder/", false },
        { VersionType::all_except_latest, false, "folder/", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(versionTypeKeeps(c.type, c.isLatest, QString::fromLatin1(c.key)), c.kept) << c.key;
}

TEST(EnumLabels, ThumbEdgesAndRoutes)
{
    EXPECT_EQ(thumbEdge(SvgFileTypeThumbSize::tiny), 17);
    EXPECT_EQ(thumbEdge(SvgFileTypeThumbSize::small), 26);
    EXPECT_EQ(thumbEdge(SvgFileTypeThumbSize::big), 74);
    // An edge passed by the caller replaces the one that belongs to the size: big gives 74, but 40
    // when 40 is passed.
    EXPECT_EQ(thumbEdge(SvgFileTypeThumbSize::big, 40), 40);
    EXPECT_EQ(notificationActionRoute(NotificationAction::sync), QStringLiteral("/sync"));
    EXPECT_EQ(notificationActionRoute(NotificationAction::media_backup), QStringLiteral("/backupController"));
    // An action without a route gives an empty optional, not an empty path.
    EXPECT_FALSE(notificationActionRoute(NotificationAction::transfers).has_value());
    EXPECT_EQ(menuProfileItemRoute(MenuProfileItem::apikeys), QStringLiteral("/s3keys"));
}
