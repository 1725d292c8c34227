// The name dialog and the delete confirmation, offscreen; the name dialog's submit against s3rver.
#include "browser/ui/delete_confirm_dialog.h"
#include "browser/ui/name_dialog.h"
#include "browser/browser_test_util.h"
#include "support/s3rver_peer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using test::waitFor;

namespace {

// Returns a new profile on each call, so that a case can change one field without affecting the
// others.
StorageProfile s3Profile()
{
    return StorageProfile(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
}

} // namespace

TEST(DeleteConfirmDialog, TextsAndHardDeleteFollowTheProfile)
{
    // The four profiles reach different branches: versioning switched off, a managed user whose
    // text states versioning as a fact, an rclone remote, and the plain S3 profile whose text says
    // "if".
    StorageProfile unversioned = s3Profile();
    unversioned.supportVersioning = false;
    StorageProfile hosted = s3Profile();
    hosted.managedUserId = QStringLiteral("u");
    StorageProfile rclone;
    rclone.rcloneRemoteName = QStringLiteral("r");
    // The note belongs to the hard delete button: it ends the message in exactly those cases that
    // offer the button. Texts are compared character by character, line breaks included.
    const QString note = QStringLiteral(
        "\n\nNote: Hard delete removes object's latest version only.\nPrevious versions (if exist) will remain untouched.");
    struct Case
    {
        StorageProfile profile;
        // One or more than one: it switches the wording between "object" and "objects".
        qsizetype count;
        QString message;
        bool hardDelete;
    };
    const Case cases[] = {
        { s3Profile(), 1,
            QStringLiteral("Are you sure you want to delete selected object?\nIf your bucket have versioning enabled, your "
                           "object will be versioned.")
                + note,
            true },
        { hosted, 2,
            QStringLiteral("Are you sure you want to delete selected objects?\n\nYour objects will be versioned.\nUse "
                           "hard delete if you would like to remove them completely.")
                + note,
            true },
        { unversioned, 2, QStringLiteral("Are you sure you want to delete selected objects?"), false },
        { rclone, 1, QStringLiteral("Are you sure you want to delete selected object?"), false },
    };
    for (const Case &c : cases) {
        DeleteConfirmDialog dialog(c.profile, c.count);
        EXPECT_EQ(dialog.messageLabel()->text(), c.message);
        // The accessor returns null where the profile allows no hard delete, so a caller has to
        // check it before use.
        EXPECT_EQ(dialog.hardDeleteButton() != nullptr, c.hardDelete);
    }
    // Clicking the button also closes the dialog as accepted. The result alone doesn't say which
    // delete was meant; choice() does.
    DeleteConfirmDialog dialog(s3Profile(), 1);
    QTest::mouseClick(dialog.hardDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.choice(), DeleteConfirmDialog::Choice::hardDelete);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(NameDialog, TitlesAndAFailedSubmitThatStaysOpen)
{
    // The first argument tells renaming from creating, the second a folder from a file.
    EXPECT_EQ(NameDialog::titleFor(false, true), QStringLiteral("Create folder"));
    EXPECT_EQ(NameDialog::titleFor(true, true), QStringLiteral("Rename folder"));
    EXPECT_EQ(NameDialog::titleFor(true, false), QStringLiteral("Rename file"));

    test::TestBrowser browser(s3Profile());
    QSignalSpy toasts(&browser.controller, &BrowserController::toastRequested);
    // A null entry means create, and true asks for a folder; the last argument is the parent key,
    // empty for the bucket's root.
    NameDialog dialog(browser.controller, s3Profile(), nullptr, true, QString());
    EXPECT_EQ(dialog.submitButton()->text(), QStringLiteral("Create"));
    dialog.show();
    QSignalSpy finished(&dialog, &NameDialog::submitFinished);
    // Spaces and slashes only, so trimming leaves no name. Return in the field submits just as the
    // button does.
    QTest::keyClicks(dialog.nameField(), QStringLiteral(" // "));
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    // The outcome arrives through the event loop, so events are processed until submitFinished has
    // been recorded. The spy has to exist before the key press for that.
    while (finished.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The signal's first argument is the success flag. On failure the dialog stays open with the
    // text still there to correct, and exactly one toast explains why.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first().toString(), QStringLiteral("Name must not be empty"));
    EXPECT_EQ(toasts.first().at(2).toInt(), 8000);
}

TEST(NameDialog, ASubmittedFolderClosesTheDialogWithIt)
{
    // A successful submit really writes the folder, so this test needs a peer and a profile that
    // points to it.
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("dialog"));
    StorageProfile profile = test::peerProfile(peer.access(), bucket);
    test::TestBrowser browser(profile);
    NameDialog dialog(browser.controller, profile, nullptr, true, QStringLiteral("docs"));
    dialog.show();
    QSignalSpy finished(&dialog, &NameDialog::submitFinished);
    QTest::keyClicks(dialog.nameField(), QStringLiteral("reports"));
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    // Checked before any event is processed: the click itself disables the button, so a second
    // click can't start another submit while the first is under way.
    EXPECT_FALSE(dialog.submitButton()->isEnabled());
    while (finished.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Asserted before the pointer is used. The new key joins the parent and the typed name: "docs"
    // and "reports" give "docs/reports".
    ASSERT_TRUE(dialog.createdEntry());
    EXPECT_EQ(dialog.createdEntry()->id, QStringLiteral("docs/reports"));

    // Runs only when the variable names a directory, and then writes pictures of both dialogs for
    // viewing; it makes no expectations. Passing the entry just created turns the name dialog into
    // its rename form.
    if (const QByteArray dir = qgetenv("HALVANE_DIALOG_PNG_DIR"); !dir.isEmpty()) {
        NameDialog rename(browser.controller, profile, dialog.createdEntry(), true, QString());
        rename.show();
        rename.grab().save(QString::fromUtf8(dir) + QStringLiteral("/name_dialog.png"));
        DeleteConfirmDialog remove(profile, 2);
        remove.show();
        remove.grab().save(QString::fromUtf8(dir) + QStringLiteral("/delete_dialog.png"));
    }
}
