/*
 * Pins the text and number forms in which enumerations are stored, so that a rename or reordering
 * in the code shows up as a failure. Small templates walk the members of an enumeration and turn
 * them into names, which are compared with literal lists and then parsed back to members. The
 * remaining tests cover what those walks cannot: refused names, the printable form, the stored
 * position of a backup selection and the order of precedence between account types. The tests
 * share no state and can run in any order.
 */
#include "core/settings/shared_enums.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace halvane;

namespace {

// E appears in no parameter, so callers must name it explicitly. The list keeps the order in which
// enumMembers yields the members, which makes a comparison with it sensitive to order as well as
// spelling.
template <typename E> QStringList namesOf()
{
    QStringList names;
    for (const E member : enumMembers<E>())
        names.append(enumToName(member));
    return names;
}

// Two members that shared a name would fail here, since the lookup can return only one of them.
// The printable form in the message tells which member broke.
template <typename E> void expectRoundTrips()
{
    for (const E member : enumMembers<E>())
        EXPECT_EQ(enumFromName<E>(enumToName(member)), member) << enumPrintable(member).toStdString();
}

// The separator is a comma followed by one space. Where a list is spread over several adjacent
// literals, each piece but the last must therefore end in ", ", or two names merge into one:
// "move, delete, " followed by "restoreVersion, " works because of those trailing spaces.
QStringList split(const char *names)
{
    return QString::fromLatin1(names).split(QStringLiteral(", "));
}

} // namespace

// Stored names and declaration order are part of the data: they must match the published table.
TEST(SharedEnums, MembersAreNamedAndOrderedAsStored)
{
    // List equality covers length, order and spelling, so adding a member to an enumeration fails
    // here until the literal is extended too.
    EXPECT_EQ(namesOf<AccessType>(), split("read, write, read_write"));
    EXPECT_EQ(namesOf<AccountType>(), split("external_s3, managed, rclone"));
    // With a single member there is no separator to find, and split returns the whole text as its
    // one entry.
    EXPECT_EQ(namesOf<MenuPosition>(), split("aboutSection"));
    EXPECT_EQ(namesOf<DriveContextAction>(),
        split("open, preview, previewAsText, playMultiple, shareableLink, rename, move, delete, "
              "restoreVersion, "
              "deleteForever, deleteVersionsForever, remove, download, downloadZip, showVersions, "
              "toggleOffline, showInfo"));
    EXPECT_EQ(namesOf<VersionType>(), split("only_latest, all_except_latest"));
    EXPECT_EQ(namesOf<EntrySortColumn>(), split("name, fileSize, type, updatedAt"));
    EXPECT_EQ(namesOf<EntrySortDirection>(), split("asc, desc"));
    EXPECT_EQ(namesOf<TransferDirection>(), split("upload, download"));
    EXPECT_EQ(namesOf<FileListMode>(), split("list, grid, compact_list"));
    EXPECT_EQ(namesOf<SvgFileTypeThumbSize>(), split("tiny, small, big"));
    EXPECT_EQ(namesOf<ThemeModeCustom>(), split("system, light, dark, black"));
    EXPECT_EQ(
        namesOf<VersionContextAction>(), split("open, preview, previewAsText, download, delete, restore"));
    EXPECT_EQ(namesOf<BackupProgressEnum>(), split("idle, inProgress"));
    EXPECT_EQ(namesOf<BackupSelection>(), split("none, select, exclude"));
    EXPECT_EQ(namesOf<VFSCacheMode>(), split("off, minimal, writes, full"));
    EXPECT_EQ(namesOf<NotificationAction>(), split("sync, media_backup, transfers"));
    EXPECT_EQ(namesOf<MenuProfileExternalActions>(),
        split("open_doc_s3, open_doc_rclone, delete_profile_s3, delete_profile_rclone, "
              "import_configuration_s3, import_configuration_rclone, export_configuration_s3, "
              "export_configuration_rclone, manage_accounts"));
    EXPECT_EQ(namesOf<HeaderMenu>(), split("nothing"));
    EXPECT_EQ(namesOf<MenuProfileItem>(), split("sessions, buckets, apikeys"));
    EXPECT_EQ(namesOf<S3ExternalProfileItem>(), split("set_custom_name, import_bucket"));
    EXPECT_EQ(namesOf<RcloneProfileItem>(), split("rename_config, ini_export"));
    EXPECT_EQ(namesOf<SyncModeRclone>(), split("copy, sync, move, bisync"));
    EXPECT_EQ(namesOf<EntryOperationKind>(), split("move, copy, sync, rename, upload"));
    EXPECT_EQ(namesOf<FileTransferType>(), split("download, upload, backup, offline, zip"));
    EXPECT_EQ(namesOf<TransferQueueStatus>(),
        split("queued, waiting, inProgress, completed, error, canceled, stopped"));
}

// The enumerations are listed by hand here and in the test above, so a new one needs a line in
// both places.
TEST(SharedEnums, EveryMemberRoundTripsThroughItsName)
{
    expectRoundTrips<AccessType>();
    expectRoundTrips<AccountType>();
    expectRoundTrips<MenuPosition>();
    expectRoundTrips<DriveContextAction>();
    expectRoundTrips<VersionType>();
    expectRoundTrips<EntrySortColumn>();
    expectRoundTrips<EntrySortDirection>();
    expectRoundTrips<TransferDirection>();
    expectRoundTrips<FileListMode>();
    expectRoundTrips<SvgFileTypeThumbSize>();
    expectRoundTrips<ThemeModeCustom>();
    expectRoundTrips<VersionContextAction>();
    expectRoundTrips<BackupProgressEnum>();
    expectRoundTrips<BackupSelection>();
    expectRoundTrips<VFSCacheMode>();
    expectRoundTrips<NotificationAction>();
    expectRoundTrips<MenuProfileExternalActions>();
    expectRoundTrips<HeaderMenu>();
    expectRoundTrips<MenuProfileItem>();
    expectRoundTrips<S3ExternalProfileItem>();
    expectRoundTrips<RcloneProfileItem>();
    expectRoundTrips<SyncModeRclone>();
    expectRoundTrips<EntryOperationKind>();
    expectRoundTrips<FileTransferType>();
    expectRoundTrips<TransferQueueStatus>();
}

TEST(SharedEnums, UnknownNamesAreRefused)
{
    // Matching is exact. The entries differ from real names in letter case, separator, spelling
    // style, leading space or an added enumeration prefix, and none of these is normalised away.
    const QStringList refused
        = { QStringLiteral("Grid"), QStringLiteral("compact-list"), QStringLiteral("compactList"),
              QStringLiteral(""), QStringLiteral(" list"), QStringLiteral("FileListMode.grid") };
    for (const QString &name : refused)
        EXPECT_THROW(enumFromName<FileListMode>(name), UnknownEnumNameError) << name.toStdString();

    try {
        enumFromName<ThemeModeCustom>(QStringLiteral("Dark"));
        // Reached only if the call above returned. FAIL records a failure and leaves the test
        // without throwing, so the handler below does not catch it.
        FAIL() << "an unknown name must raise";
    } catch (const UnknownEnumNameError &error) {
        // The message has to carry both the enumeration and the refused text, since the stored
        // value alone would not tell which setting was being parsed.
        EXPECT_TRUE(error.message().contains(QLatin1String("ThemeModeCustom")));
        EXPECT_TRUE(error.message().contains(QLatin1String("Dark")));
    }
    // The C++ spelling of a keyword member is not its stored name.
    EXPECT_THROW(enumFromName<DriveContextAction>(QStringLiteral("delete_")), UnknownEnumNameError);
    EXPECT_EQ(enumFromName<DriveContextAction>(QStringLiteral("delete")), DriveContextAction::delete_);
}

TEST(SharedEnums, PrintableFormIsEnumerationDotMember)
{
    EXPECT_EQ(enumPrintable(FileListMode::grid), QStringLiteral("FileListMode.grid"));
    EXPECT_EQ(enumPrintable(FileListMode::compact_list), QStringLiteral("FileListMode.compact_list"));
    EXPECT_EQ(enumPrintable(VFSCacheMode::full), QStringLiteral("VFSCacheMode.full"));
    // The printed prefix is not always the C++ type name: EntryOperationKind prints as
    // EntryOperationType, and TransferDirection as OperationType. It therefore cannot be derived
    // from the type's identifier.
    EXPECT_EQ(enumPrintable(EntryOperationKind::copy), QStringLiteral("EntryOperationType.copy"));
    EXPECT_EQ(enumPrintable(TransferDirection::upload), QStringLiteral("OperationType.upload"));
}

TEST(SharedEnums, BackupSelectionIsStoredAsPositionWithOutOfRangeAsNone)
{
    EXPECT_EQ(backupSelectionPosition(BackupSelection::none), 0);
    EXPECT_EQ(backupSelectionPosition(BackupSelection::select), 1);
    EXPECT_EQ(backupSelectionPosition(BackupSelection::exclude), 2);
    // Positions 0 to 2 are the valid ones. The first position past the end, 3, a negative one and
    // 2^40, which does not fit in 32 bits, must all give none instead of throwing.
    const std::pair<qint64, BackupSelection> cases[] = {
        { 0, BackupSelection::none },
        { 1, BackupSelection::select },
        { 2, BackupSelection::exclude },
        { 3, BackupSelection::none },
        { 7, BackupSelection::none },
        { -1, BackupSelection::none },
        { qint64(1) << 40, BackupSelection::none },
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(backupSelectionFromPosition(stored), expected) << stored;
}

TEST(SharedEnums, AccountTypePrefersRcloneThenHosted)
{
    // The first argument decides alone when it is true, whatever the second says. The second
    // matters only after that, and external_s3 is what remains when both are false.
    EXPECT_EQ(accountTypeFrom(true, true), AccountType::rclone);
    EXPECT_EQ(accountTypeFrom(true, false), AccountType::rclone);
    EXPECT_EQ(accountTypeFrom(false, true), AccountType::managed);
    EXPECT_EQ(accountTypeFrom(false, false), AccountType::external_s3);
}
