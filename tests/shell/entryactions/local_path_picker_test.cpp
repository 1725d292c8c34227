// The local picker's order, size texts, selection rules and page over temporary folders.
#include "shell/entryactions/local_path_picker.h"
#include "shell/entryactions/ui/local_path_picker_page.h"

#include "browser/browser_test_util.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace halvane;
using test::waitFor;

namespace {

// Creates a file of the given size and modification time, with its parent folders. The time is set
// before the QFile goes out of scope, because setFileTime() needs an open file. A failed
// ASSERT_TRUE leaves only this helper and not the calling test, and it compiles only because the
// function returns void.
void touch(const QString &path, qint64 size, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// A listing without entries gives an empty list, so a failed listing shows up as a wrong count
// instead of reading an empty optional.
QStringList namesOf(const LocalDirectoryListing &listing)
{
    QStringList names;
    for (const QFileInfo &entry : listing.entries.value_or(QList<QFileInfo>()))
        names.append(entry.fileName());
    return names;
}

// Local sizes use steps of 1024 with one decimal, unlike the steps of 1000 in the properties
// texts: 1536 / 1024 gives "1.5 KB". TB is the largest unit, so 5 * 1024 TB stays "5120.0 TB". The
// cast on the first factor makes the whole product 64-bit; as int it would overflow.
TEST(LocalPicker, SizeTexts)
{
    const QList<std::pair<qint64, QString>> cases { { 512, QStringLiteral("512.0 B") },
        { 1536, QStringLiteral("1.5 KB") }, { 1024 * 1024, QStringLiteral("1.0 MB") },
        { qint64(5) * 1024 * 1024 * 1024 * 1024 * 1024, QStringLiteral("5120.0 TB") } };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatLocalFileSize(bytes), text) << bytes;
}

TEST(LocalPicker, SpecialFoldersFirstThenFoldersThenFilesNewestFirst)
{
    const QString dir = test::makeTempDir(QStringLiteral("order"));
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    QDir(dir).mkpath(QStringLiteral("zeta"));
    QDir(dir).mkpath(QStringLiteral("DCIM"));
    touch(dir + QStringLiteral("/old.txt"), 10, base);
    touch(dir + QStringLiteral("/new.txt"), 10, base.addDays(2));
    // A plain file with the name of a special folder. It is expected in the leading group, so the
    // name decides there and not the kind of entry.
    touch(dir + QStringLiteral("/music"), 10, base);
    const LocalDirectoryListing listing = listLocalDirectory(dir);
    const QStringList names = namesOf(listing);
    ASSERT_EQ(names.size(), 5);
    // Compared as a set, because the order within the special group is left open here.
    EXPECT_EQ(QSet<QString>(names.begin(), names.begin() + 2),
        (QSet<QString> { QStringLiteral("DCIM"), QStringLiteral("music") }));
    // The folder "zeta" comes before the files whatever its age; "new.txt" is dated two days after
    // "old.txt" and so precedes it.
    EXPECT_EQ(names.mid(2),
        (QStringList { QStringLiteral("zeta"), QStringLiteral("new.txt"), QStringLiteral("old.txt") }));
    EXPECT_EQ(localFolderClass(dir + QStringLiteral("/DCIM")), QStringLiteral("photos"));
    EXPECT_EQ(
        listLocalDirectory(dir + QStringLiteral("/nope")).error, QStringLiteral("Directory does not exist"));
}

// Each case starts with a fresh picker and toggles one path. Selection mode must be on exactly
// when that toggle was accepted, so a refused entry leaves no trace.
TEST(LocalPicker, SelectionRules)
{
    struct Case
    {
        const char *name;
        LocalPickerSettings settings;
        bool isDirectory;
        bool toggles;
    };
    // After the start path, the three flags allow directories, several picks and files, in this
    // order. A directory is toggled only if directories and several picks are both allowed; a
    // single directory is taken with the page's button instead.
    const QList<Case> cases {
        { "single directory pick selects nothing", { std::nullopt, true, false, false }, true, false },
        { "single file pick", { std::nullopt, false, false, true }, false, true },
        { "several files", { std::nullopt, false, true, true }, false, true },
        { "directories only refuse files", { std::nullopt, true, true, false }, false, false },
        { "several directories", { std::nullopt, true, true, false }, true, true },
        { "files only refuse directories", { std::nullopt, false, true, true }, true, false },
        { "nothing to pick a directory from", { std::nullopt, false, true, false }, true, false },
    };
    for (const Case &c : cases) {
        LocalPathPicker picker(c.settings, {});
        EXPECT_EQ(picker.toggle(QStringLiteral("/x/a"), c.isDirectory), c.toggles) << c.name;
        EXPECT_EQ(picker.selectionMode(), c.toggles) << c.name;
    }

    // With single picks, toggling a second path replaces the first, so "/x/b" alone remains.
    LocalPathPicker single({ std::nullopt, false, false, true }, {});
    EXPECT_EQ(single.tapAction(false), LocalPathPicker::TapAction::toggle);
    single.toggle(QStringLiteral("/x/a"), false);
    single.toggle(QStringLiteral("/x/b"), false);
    EXPECT_EQ(single.selectedPaths(), QStringList { QStringLiteral("/x/b") });

    // With several picks, toggling a path again removes it: a, b, a leaves b. Removing the last
    // path also ends selection mode.
    LocalPathPicker several({ std::nullopt, false, true, true }, {});
    several.toggle(QStringLiteral("/x/a"), false);
    several.toggle(QStringLiteral("/x/b"), false);
    several.toggle(QStringLiteral("/x/a"), false);
    EXPECT_EQ(several.selectedPaths(), QStringList { QStringLiteral("/x/b") });
    several.toggle(QStringLiteral("/x/b"), false);
    EXPECT_FALSE(several.selectionMode());
}

TEST(LocalPickerPage, BrowsesBackUpAndClosesWithTheDirectory)
{
    const QString root = test::makeTempDir(QStringLiteral("pickroot"));
    QDir(root).mkpath(QStringLiteral("a/b"));
    // The outer optional tells whether the page has called back at all, the inner one whether it
    // gave paths. Closing without a pick is thus distinct from not having closed. It is declared
    // before the page, whose callback refers to it.
    std::optional<std::optional<QStringList>> result;
    LocalPathPickerPage page(
        LocalPickerRequest { QVariantMap { { QStringLiteral("startPath"), root + QStringLiteral("/a/b") },
                                 { QStringLiteral("allowPickingDirectory"), true } },
            [&](const std::optional<QStringList> &paths) { result = paths; } },
        { { root, QStringLiteral("Home") } });
    // The folder is listed in the background, so label and rows are valid only once isListing() is
    // false and events have been processed.
    while (page.picker()->isListing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("No files inside"));
    QStringList crumbs;
    for (QToolButton *chip : page.breadcrumbBar()->findChildren<QToolButton *>())
        crumbs.append(chip->text());
    // The root appears under its given label instead of its path, followed by one chip for each
    // folder down to the start path.
    EXPECT_EQ(crumbs, (QStringList { QStringLiteral("Home"), QStringLiteral("a"), QStringLiteral("b") }));

    // Goes up one folder, from "a/b" to "a", and must not close the page, since the root isn't
    // reached yet.
    page.back();
    EXPECT_EQ(page.picker()->currentPath(), root + QStringLiteral("/a"));
    EXPECT_FALSE(result.has_value());
    while (page.picker()->isListing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A single directory pick selects no row; the button gives the folder shown.
    page.secondActionOnRow(0);
    EXPECT_TRUE(page.picker()->selectedPaths().isEmpty());
    // The page itself is never shown, so isVisible() would be false here; isVisibleTo() asks
    // whether the button would show along with the page.
    ASSERT_TRUE(page.useDirectoryButton()->isVisibleTo(&page));
    page.useDirectoryButton()->click();
    ASSERT_TRUE(result.has_value());
    // The result is the folder on display, "a", and not the row "b" inside it.
    EXPECT_EQ(*result, QStringList { root + QStringLiteral("/a") });
}

// Without a start path the page opens at the first root. There is no folder to go up to, so back()
// calls back with an empty inner optional.
TEST(LocalPickerPage, BackAtTheRootClosesWithNothing)
{
    const QString root = test::makeTempDir(QStringLiteral("pickback"));
    std::optional<std::optional<QStringList>> result;
    LocalPathPickerPage page(
        LocalPickerRequest { QVariantMap { { QStringLiteral("allowPickingFile"), true } },
            [&](const std::optional<QStringList> &paths) { result = paths; } },
        { { root, QStringLiteral("Home") } });
    // The path is set by the constructor already; this test doesn't wait for the listing.
    EXPECT_EQ(page.picker()->currentPath(), root);
    page.back();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

} // namespace
