// The properties dialog, the entry action sheet, Objects delete and the folder picker dialog.
#include "shell/entryactions/ui/entry_properties_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Fills the properties by hand, so the dialog is tested without a profile or a request. Encryption
// info is offered only for a non-folder in an encrypted profile. The headers text stays unset,
// which is why the dialog must have no headers label.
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
    // The folder belongs to an encrypted profile and still gets no encryption button, only the
    // stats button. The plain image gets neither, and the file with an encrypted name gets the
    // encryption button and the tag.
    for (const Case &c : { Case { "folder", true, false, true, false },
             Case { "image", false, false, false, false }, Case { "file", true, true, false, true } }) {
        EntryPropertiesDialog dialog(propertiesOf(QString::fromLatin1(c.type), c.encrypted, c.nameEncrypted));
        EXPECT_EQ(dialog.statsButton() != nullptr, c.stats) << c.type;
        EXPECT_EQ(dialog.encryptionButton() != nullptr, c.encryption) << c.type;
        EXPECT_EQ(dialog.encryptedNameTag() != nullptr, c.nameEncrypted) << c.type;
        EXPECT_EQ(dialog.headersLabel(), nullptr);
    }
    // A wide window is capped at 450; one of 400 gives 360, so the dialog stays narrower than its
    // window.
    EXPECT_EQ(EntryPropertiesDialog::dialogWidth(1280), 450);
    EXPECT_EQ(EntryPropertiesDialog::dialogWidth(400), 360);
}

TEST(EntryPropertiesDialog, EncryptionButtonAsksAgainWithTheHead)
{
    EntryProperties props = propertiesOf(QStringLiteral("file"), true, false);
    // A recognisable size, so the test can tell that the signal hands back the object data the
    // dialog was opened with.
    props.head = S3ObjectStat { 42, QStringLiteral("e"), {}, {} };
    EntryPropertiesDialog dialog(props);
    EXPECT_EQ(dialog.encryptionButton()->toolTip(), QStringLiteral("Get encryption info"));
    QSignalSpy asked(&dialog, &EntryPropertiesDialog::encryptionInfoRequested);
    dialog.encryptionButton()->click();
    // Must hold before first() is called below, which is not allowed on an empty list.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<EntryProperties>().head->size, 42);

    // Once the info is there, the same button remains and offers to load it again.
    props.hasEncryptionInfo = true;
    EntryPropertiesDialog again(props);
    EXPECT_EQ(again.encryptionButton()->toolTip(), QStringLiteral("Refresh"));
}

} // namespace

#include "shell/entryactions/ui/entry_actions_sheet.h"

namespace {

// The profile is an S3 one without encryption keys, and the expected list fixes both the set of
// tiles and their order. The sheet is never shown; choose() alone sets the result.
TEST(EntryActionsSheet, FolderOnS3OffersWhatRunsHere)
{
    StorageProfile profile(
        QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://h"));
    auto folder = makeFileEntry();
    folder->id = QStringLiteral("photos/");
    folder->name = QStringLiteral("photos");
    folder->type = QStringLiteral("folder");
    const RootPageSource page;
    const auto actions = entryActionsFor({ folder }, profile, page).result();
    EntryActionsSheet sheet({ folder }, actions);
    EXPECT_EQ(sheet.tileLabels(),
        (QStringList { QStringLiteral("Rename"), QStringLiteral("Move / Copy"), QStringLiteral("Delete"),
            QStringLiteral("Properties") }));
    sheet.choose(DriveContextAction::rename);
    EXPECT_EQ(sheet.chosen(), DriveContextAction::rename);
}

// One entry is titled by its name, several by their number. The number is the length of the list,
// so the same entry given twice counts as 2. The message likewise switches from singular to
// plural.
TEST(EntryActionsSheet, ObjectsDeleteTexts)
{
    auto a = makeFileEntry();
    a->id = QStringLiteral("a.txt");
    a->name = QStringLiteral("a.txt");
    EXPECT_EQ(DeleteAllVersionsDialog::titleFor({ a }), QStringLiteral("a.txt"));
    EXPECT_EQ(DeleteAllVersionsDialog::titleFor({ a, a }), QStringLiteral("Objects delete (2)"));
    EXPECT_TRUE(DeleteAllVersionsDialog::messageFor(1).startsWith(
        QStringLiteral("This will delete all versions of this object permanently.\n\nWARNING: ")));
    EXPECT_TRUE(DeleteAllVersionsDialog::messageFor(3).contains(QStringLiteral("selected objects")));
}

} // namespace

#include "shell/entryactions/ui/remote_folder_picker_dialog.h"
#include "shell/ui/feedback/confirm_dialog.h"

#include <QCoreApplication>
#include <QTreeView>

namespace {

// Processes events until the condition holds, for at most 500 rounds of up to about 10 ms each. It
// gives up silently, so a caller has to check the outcome itself before relying on it.
void settle(const std::function<bool()> &done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(RemoteFolderPickerDialog, ConfirmedNodeGivesItsRclonePath)
{
    // Both services answer with finished futures, so the dialog runs without rclone. The model
    // still hands results over through the event loop, hence the waits below.
    FolderTreeServices services;
    // A visible marker: had the path been built from this name, the final comparison with
    // "box:photos/2024" would fail.
    services.ensureRemote
        = [](const StorageProfile &) { return QtFuture::makeReadyFuture(QStringLiteral("unused:")); };
    // Gives one folder per level: the empty directory holds "photos", and "photos" holds
    // "photos/2024". This would go on without end, so the test relies on folders being listed only
    // when they are expanded.
    services.listFolders = [](const QString &remote, const QString &directory) {
        QList<FileEntryPtr> folders;
        if (remote == QLatin1String("box")) {
            auto entry = makeFileEntry();
            entry->id = directory.isEmpty() ? QStringLiteral("photos") : directory + QStringLiteral("/2024");
            entry->filePath = entry->id;
            entry->name = entry->id.section(QLatin1Char('/'), -1);
            entry->type = QStringLiteral("folder");
            folders.append(entry);
        }
        return QtFuture::makeReadyFuture(folders);
    };
    StorageProfile box;
    box.rcloneRemoteName = QStringLiteral("box");
    RemoteFolderPickerDialog dialog(QStringLiteral("Select source path"), services);
    dialog.setProfiles({ box });
    const QModelIndex root = dialog.model()->index(0, 0);
    // Expanding the row in the view is what starts the listing, and the child index can be taken
    // only after its row has arrived.
    dialog.tree()->expand(root);
    settle([&] { return dialog.model()->rowCount(root) == 1; });
    const QModelIndex photos = dialog.model()->index(0, 0, root);
    dialog.tree()->expand(photos);
    settle([&] { return dialog.model()->rowCount(photos) == 1; });
    const QModelIndex year = dialog.model()->index(0, 0, photos);

    // Cancelling the confirmation picks nothing; confirming closes with the path.
    dialog.confirmSelection(year);
    settle([] { return openConfirmDialog() != nullptr; });
    ASSERT_TRUE(openConfirmDialog());
    EXPECT_EQ(openConfirmDialog()->titleText(), QStringLiteral("Confirm selection"));
    EXPECT_EQ(openConfirmDialog()->confirmButton()->text(), QStringLiteral("Select"));
    EXPECT_EQ(openConfirmDialog()->messageText(), QStringLiteral("Would you like to select this path?"));
    openConfirmDialog()->reject();
    // The first confirmation has to be gone before the next one is asked for, or the wait below
    // would find the old dialog and click in that.
    settle([] { return openConfirmDialog() == nullptr; });
    EXPECT_FALSE(dialog.selection());

    // This time the future is kept, because the selection is set only when the confirmed pick has
    // finished.
    const QFuture<void> confirmed = dialog.confirmSelection(year);
    settle([] { return openConfirmDialog() != nullptr; });
    ASSERT_TRUE(openConfirmDialog());
    openConfirmDialog()->confirmButton()->click();
    settle([&] { return confirmed.isFinished(); });
    ASSERT_TRUE(dialog.selection());
    EXPECT_EQ(dialog.selection()->path, QStringLiteral("box:photos/2024"));
    EXPECT_EQ(dialog.selection()->profile.rcloneRemoteName, QStringLiteral("box"));
}

} // namespace

namespace {

// "Properties" of a folder gathers at once (no request); the page is closed before the gathered
// texts come back, for the page itself and for a page that outlives it.
TEST(EntryPropertiesDialog, ThePageGoingAwayWhileLoadingRemovesTheOverlay)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto folder = makeFileEntry();
    folder->id = QStringLiteral("docs");
    folder->name = QStringLiteral("docs");
    folder->type = QStringLiteral("folder");
    StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:1"));
    // One pass deletes the page while its texts are being gathered, the other keeps it. The
    // overlay must vanish in both.
    for (const bool pageGoes : { true, false }) {
        SCOPED_TRACE(pageGoes);
        auto *page = new QWidget(&window);
        page->resize(window.size());
        page->show();
        (void)showLoadingOverlay({ .context = &window });
        hideLoadingOverlay();
        buildEntryPropertiesText(page, profile, folder);
        // No events have run since the call, so the result can't have been delivered yet and the
        // delete below falls into the middle of loading.
        EXPECT_TRUE(loadingOverlayShown());
        if (pageGoes)
            delete page;
        EXPECT_TRUE(QTest::qWaitFor([] { return !loadingOverlayShown(); }, 10000));
        // A dialog opens only over a page still there.
        EXPECT_EQ(window.findChild<EntryPropertiesDialog *>() != nullptr, !pageGoes);
        // The dialogs are removed before the page, while the pointers just found are valid, and so
        // that none is left in the window.
        qDeleteAll(window.findChildren<EntryPropertiesDialog *>());
        if (!pageGoes)
            delete page;
    }
}

} // namespace
