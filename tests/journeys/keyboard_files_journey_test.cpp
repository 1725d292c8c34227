// Journey 6: journey 2 by keyboard alone, from the first screen: Tab to a control and Space to
// press it, the arrows in lists and menus, Enter opens, F2 renames, Delete deletes, the Menu key
// and Shift+F10 open the focused row's actions, Alt+Left and Backspace go back. No pointer event
// reaches the application. awscli checks each step, cmp the bytes.
#include "journey_app.h"
#include "journey_keys.h"
#include "journey_steps_files.h"

#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

struct PointerPresses : QObject
{
    PointerPresses() { qApp->installEventFilter(this); }
    ~PointerPresses() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ++count;
        return false;
    }
    int count = 0;
};

// The listing has the keyboard: Tab leads to it where it does not have it already.
bool focusListing()
{
    return focusedName() == QLatin1String("Entries") || tabTo(QStringLiteral("Entries"));
}

// The focused row's actions by the key given, then the item by Tab and Space.
bool rowAction(
    JourneyApp &app, const QString &row, int key, Qt::KeyboardModifiers modifiers, const QString &action)
{
    if (!focusListing() || !arrowToRow(row))
        return false;
    pressKey(key, modifiers);
    if (!app.waitFor([&] { return shownDialog(row); })) {
        ADD_FAILURE() << "no action sheet for " << row.toStdString() << ": "
                      << describeShownWindows().toStdString();
        return false;
    }
    if (!tabTo(action))
        return false;
    pressKey(Qt::Key_Space);
    return app.waitFor([&] { return !shownDialog(row); });
}

} // namespace

TEST(Journeys, FilesOnAVersionedBucketByKeyboardAlone)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = createVersionedBucket(peer, QStringLiteral("keys"));
    const QString local = makeLocalFile(QStringLiteral("report.bin"), 150 * 1024);
    const QString downloads = makeTempDir(QStringLiteral("downloads"));

    JourneyApp app;
    // Proof that no pointer was used: every press of a mouse button on the way is counted.
    PointerPresses pointer;
    ASSERT_TRUE(connectS3ByKeyboard(app, peer, bucket));

    // Every control the keyboard meets has a name a screen reader can say.
    const QStringList stops = tabRound();
    for (const QString &stop : stops)
        EXPECT_FALSE(stop.endsWith(QLatin1String("\"\""))) << stops.join(QStringLiteral(", ")).toStdString();

    // A new folder: Tab to the "+", Space, the menu by the arrows, the name and Enter.
    ASSERT_TRUE(tabTo(QStringLiteral("Upload or create file/folder")));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(chooseMenuItemByKeys(QStringLiteral("New folder")));
    ASSERT_TRUE(app.waitFor([] { return shownDialog(QStringLiteral("Create folder")); }));
    typeKeys(QStringLiteral("docs"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([] { return !shownDialog(QStringLiteral("Create folder")); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs") }));
    ASSERT_TRUE(waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank") }));

    // A file through the file dialog: its path pasted into the name field, Enter.
    ASSERT_TRUE(tabTo(QStringLiteral("Upload or create file/folder")));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(chooseMenuItemByKeys(QStringLiteral("Upload files")));
    ASSERT_TRUE(app.waitFor([] { return shownDialog(QStringLiteral("Upload files")); }));
    pasteKeys(local);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([] { return !shownDialog(QStringLiteral("Upload files")); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs"), QStringLiteral("report.bin") }));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("report.bin") }));
    EXPECT_TRUE(sameFiles(local, awsDownload(peer, bucket, QStringLiteral("report.bin"))));

    // F2 renames the focused row.
    ASSERT_TRUE(focusListing());
    ASSERT_TRUE(arrowToRow(QStringLiteral("report.bin")));
    pressKey(Qt::Key_F2);
    ASSERT_TRUE(app.waitFor([] { return shownDialog(QStringLiteral("Rename file")); }));
    pasteKeys(QStringLiteral("summary.bin"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([] { return !shownDialog(QStringLiteral("Rename file")); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs"), QStringLiteral("summary.bin") }));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("summary.bin") }));

    // The Menu key's sheet: "Move / Copy"; Enter opens the folder, "MOVE HERE" by Tab and Space.
    ASSERT_TRUE(rowAction(
        app, QStringLiteral("summary.bin"), Qt::Key_Menu, Qt::NoModifier, QStringLiteral("Move / Copy")));
    ASSERT_TRUE(app.waitFor([&] { return app.find<QWidget>(QStringLiteral("MOVE HERE"), 0) != nullptr; }));
    ASSERT_TRUE(focusListing());
    ASSERT_TRUE(arrowToRow(QStringLiteral("docs")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.location().startsWith(QLatin1String("/folder/")); }));
    ASSERT_TRUE(tabTo(QStringLiteral("MOVE HERE")));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(app.waitFor([&] { return !app.find<QWidget>(QStringLiteral("MOVE HERE"), 0); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("summary.bin") }));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("docs/summary.bin") }));

    // Alt+Left goes back to the root, which no longer shows the moved file.
    pressKey(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs") }));
    // The root has nowhere to go back to: no "Back" among its controls.
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("Back"), 0), nullptr) << describeShownWindows().toStdString();

    // Enter opens the folder again; Delete deletes the focused row, Enter confirms the dialog's
    // default "Delete" (a delete marker on a versioned bucket, not a hard delete).
    ASSERT_TRUE(focusListing());
    ASSERT_TRUE(arrowToRow(QStringLiteral("docs")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.location().startsWith(QLatin1String("/folder/")); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("summary.bin") }));
    // The opened folder's listing has the keyboard.
    EXPECT_TRUE(app.waitFor([] { return focusedName() == QLatin1String("Entries"); }))
        << focusedName().toStdString();
    ASSERT_TRUE(focusListing());
    ASSERT_TRUE(arrowToRow(QStringLiteral("summary.bin")));
    pressKey(Qt::Key_Delete);
    ASSERT_TRUE(app.waitFor([] { return shownDialog(QStringLiteral("Confirm deletion")); }));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([] { return !shownDialog(QStringLiteral("Confirm deletion")); }));
    ASSERT_TRUE(waitForListing(app, {}));
    ASSERT_TRUE(waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank") }));
    const QList<AwsVersion> versions = awsVersions(peer, bucket, QStringLiteral("docs/summary.bin"));
    EXPECT_TRUE(std::any_of(versions.begin(), versions.end(),
        [](const AwsVersion &version) { return version.deleteMarker && version.latest; }));
    EXPECT_EQ(std::count_if(versions.begin(), versions.end(),
                  [](const AwsVersion &version) { return !version.deleteMarker; }),
        1);

    // Backspace goes back; the bottom bar's tabs are one stop for Tab, the arrows go from tab to
    // tab ("Files", "Recent", "Trash"); Shift+F10 opens the row's actions in the trash.
    pressKey(Qt::Key_Backspace);
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }));
    ASSERT_TRUE(tabTo(QStringLiteral("Files")));
    ASSERT_TRUE(arrowToTab(QStringLiteral("Trash")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/trash"); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("summary.bin") }));
    ASSERT_TRUE(rowAction(
        app, QStringLiteral("summary.bin"), Qt::Key_F10, Qt::ShiftModifier, QStringLiteral("Restore")));
    EXPECT_TRUE(waitForListing(app, {}));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("docs/summary.bin") }));
    EXPECT_TRUE(sameFiles(local, awsDownload(peer, bucket, QStringLiteral("docs/summary.bin"))));

    // Back to the files, into the folder, "Download" from the Menu key's sheet into a local
    // folder pasted into the file dialog.
    ASSERT_TRUE(tabTo(QStringLiteral("Trash")));
    ASSERT_TRUE(arrowToTab(QStringLiteral("Files"), true));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }));
    ASSERT_TRUE(focusListing());
    ASSERT_TRUE(arrowToRow(QStringLiteral("docs")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("summary.bin") }));
    ASSERT_TRUE(rowAction(
        app, QStringLiteral("summary.bin"), Qt::Key_Menu, Qt::NoModifier, QStringLiteral("Download")));
    ASSERT_TRUE(app.waitFor([] { return shownDialog(QStringLiteral("Choose folder")); }));
    pasteKeys(downloads);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([] { return !shownDialog(QStringLiteral("Choose folder")); }));
    const QString downloaded = downloads + QStringLiteral("/summary.bin");
    ASSERT_TRUE(app.waitFor([&] { return QFileInfo(downloaded).size() == QFileInfo(local).size(); }));
    EXPECT_TRUE(sameFiles(local, downloaded));
    EXPECT_EQ(pointer.count, 0);
}
