// What the properties dialog offers for folders, pictures and encrypted files.
#include "entryactions/ui/entry_properties_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Derives the flags from the type, as a real entry would need them to agree: a folder offers no
// encryption info even in an encrypted profile. No head is set, so a test that needs one adds it.
EntryProperties propertiesOf(const QString &type, bool encryptedProfile, bool nameEncrypted)
{
    auto entry = makeFileEntry();
    entry->id = QStringLiteral("k");
    entry->name = QStringLiteral("n");
    entry->type = type;
    EntryProperties props;
    props.entry = entry;
    props.isFolder = type == QLatin1String("folder");
    props.isImage = type == QLatin1String("image");
    props.offersEncryptionInfo = !props.isFolder && encryptedProfile;
    props.nameEncrypted = nameEncrypted;
    props.title
        = (props.isFolder ? QStringLiteral("Folder: ") : QStringLiteral("File: ")) + QStringLiteral("n");
    props.propertiesText = QStringLiteral("ETag: x\n");
    return props;
}

TEST(EntryPropertiesDialog, OffersTheActionsThatFitTheEntry)
{
    struct Case
    {
        const char *type;
        bool encrypted;
        bool nameEncrypted;
        bool stats, encryption;
    };
    // The folder row has an encrypted profile and still expects no encryption button; the file row
    // expects that button but no stats.
    for (const Case &c : { Case { "folder", true, false, true, false },
             Case { "image", false, false, false, false }, Case { "file", true, true, false, true } }) {
        EntryPropertiesDialog dialog(propertiesOf(QString::fromLatin1(c.type), c.encrypted, c.nameEncrypted));
        EXPECT_EQ(dialog.statsButton() != nullptr, c.stats) << c.type;
        EXPECT_EQ(dialog.encryptionButton() != nullptr, c.encryption) << c.type;
        EXPECT_EQ(dialog.encryptedNameTag() != nullptr, c.nameEncrypted) << c.type;
        // The properties carry no head here, so there are no headers to show.
        EXPECT_EQ(dialog.headersLabel(), nullptr);
    }
    // The width stops at 450 on a wide window and shrinks with a narrow one: 400 gives 360.
    EXPECT_EQ(EntryPropertiesDialog::dialogWidth(1280), 450);
    EXPECT_EQ(EntryPropertiesDialog::dialogWidth(400), 360);
}

TEST(EntryPropertiesDialog, EncryptionButtonAsksAgainWithTheHead)
{
    EntryProperties props = propertiesOf(QStringLiteral("file"), true, false);
    // The size of 42 serves as a mark: finding it in the signal's argument proves that the head
    // travels with the request.
    props.head = S3ObjectStat { 42, QStringLiteral("e"), {}, {} };
    EntryPropertiesDialog dialog(props);
    EXPECT_EQ(dialog.encryptionButton()->toolTip(), QStringLiteral("Get encryption info"));
    QSignalSpy asked(&dialog, &EntryPropertiesDialog::encryptionInfoRequested);
    dialog.encryptionButton()->click();
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<EntryProperties>().head->size, 42);

    // The first dialog was built before this change, so a second one is needed to see the other
    // tooltip.
    props.hasEncryptionInfo = true;
    EntryPropertiesDialog again(props);
    EXPECT_EQ(again.encryptionButton()->toolTip(), QStringLiteral("Refresh"));
}

} // namespace

#include "entryactions/ui/entry_actions_sheet.h"

namespace {

TEST(EntryActionsSheet, FolderOnS3OffersWhatRunsHere)
{
    StorageProfile profile(
        QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://h"));
    auto folder = makeFileEntry();
    folder->id = QStringLiteral("photos/");
    folder->name = QStringLiteral("photos");
    folder->type = QStringLiteral("folder");
    const RootPageSource page;
    // result() blocks until the actions are ready.
    const auto actions = entryActionsFor({ folder }, profile, page).result();
    EntryActionsSheet sheet({ folder }, actions);
    // The whole list is compared, so an extra action or a different order fails as well.
    EXPECT_EQ(sheet.tileLabels(),
        (QStringList { QStringLiteral("Rename"), QStringLiteral("Move / Copy"), QStringLiteral("Delete"),
            QStringLiteral("Properties") }));
    // The choice is made without showing the sheet, so the test needs no user input or nested
    // event loop.
    sheet.choose(DriveContextAction::rename);
    EXPECT_EQ(sheet.chosen(), DriveContextAction::rename);
}

TEST(EntryActionsSheet, ObjectsDeleteTexts)
{
    auto a = makeFileEntry();
    a->id = QStringLiteral("a.txt");
    a->name = QStringLiteral("a.txt");
    EXPECT_EQ(DeleteAllVersionsDialog::titleFor({ a }), QStringLiteral("a.txt"));
    // One entry is titled by its name, several by their count. The same entry given twice counts
    // as two, so duplicates are not merged.
    EXPECT_EQ(DeleteAllVersionsDialog::titleFor({ a, a }), QStringLiteral("Objects delete (2)"));
    // Checks the start alone, so the wording after "WARNING: " can change freely. One object gets
    // the singular text, three the plural.
    EXPECT_TRUE(DeleteAllVersionsDialog::messageFor(1).startsWith(
        QStringLiteral("This will delete all versions of this object permanently.\n\nWARNING: ")));
    EXPECT_TRUE(DeleteAllVersionsDialog::messageFor(3).contains(QStringLiteral("selected objects")));
}

} // namespace
