// Listings, entry operations and the index rebuild of rclone profiles through the bridge, checked
// with the rclone command line over the daemon's configuration.
#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "browser_test_util.h"
#include "core/settings/preferences_store.h"
#include "rclone/rclone_test_remotes.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using test::waitFor;

namespace {

// The remote name is the only field set here; the others keep their defaults.
StorageProfile rcloneProfile(const QString &remote)
{
    StorageProfile profile;
    profile.rcloneRemoteName = remote;
    return profile;
}

// Folders get a trailing slash, the form in which rclone lsf prints directories, so both lists can
// be compared directly.
QStringList namesOf(const QList<std::shared_ptr<FileEntry>> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names.append(entry->displayName() + (entry->isFolder() ? QStringLiteral("/") : QString()));
    return names;
}

// An empty key makes the root folder, with empty id, path and name; the move below uses it as its
// target.
FileEntryPtr entryOf(const QString &key, bool folder = false)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->filePath = key;
    entry->name = key.section(QLatin1Char('/'), -1);
    entry->type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    return entry;
}

// `rclone lsf` of one folder, dot names left out, sorted.
QStringList lsf(const QString &path)
{
    // lsf prints one name per line, so the text after the last newline is an empty part that has
    // to be skipped.
    QStringList names = QString::fromUtf8(test::daemonCli().run({ QStringLiteral("lsf"), path }).out)
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(RcloneProfile, FoldersListAsRcloneListsThem)
{
    const QString folder = test::makeFolderRemote(QStringLiteral("plainlist"));
    // The names tell natural order from character order: compared by character, B10.txt would come
    // before B9.txt and both before a.txt.
    for (const char *path : { "a.txt", "B10.txt", "B9.txt", "docs/readme.md", "docs/.git/config", ".hidden" })
        test::writeFile(folder + QLatin1Char('/') + QLatin1String(path), "x");
    test::TestBrowser browser(rcloneProfile(QStringLiteral("plainlist")));
    auto root = std::make_shared<RootPageSource>();
    waitFor(browser.controller.startBrowsing(root));
    ASSERT_FALSE(browser.controller.lastError()) << browser.controller.lastError()->shownText().toStdString();
    EXPECT_EQ(namesOf(root->visibleEntries),
        (QStringList { QStringLiteral("docs/"), QStringLiteral("a.txt"), QStringLiteral("B9.txt"),
            QStringLiteral("B10.txt") }));
    // Both sides are sorted, so this compares which names are shown; their order was checked just
    // above.
    EXPECT_EQ(sorted(namesOf(root->visibleEntries)), lsf(QStringLiteral("plainlist:")));
    EXPECT_EQ(root->visibleEntries.at(1)->type, QStringLiteral("text"));

    auto docs = std::make_shared<FolderPageSource>(entryOf(QStringLiteral("docs"), true));
    waitFor(browser.controller.startBrowsing(docs));
    // docs also holds .git/config, and its dot folder must not show.
    EXPECT_EQ(namesOf(docs->visibleEntries), QStringList { QStringLiteral("readme.md") });
    EXPECT_EQ(docs->visibleEntries.first()->parent_id, QStringLiteral("docs"));
}

TEST(RcloneProfile, CryptRemotesListPlainNames)
{
    test::makeCryptRemote(QStringLiteral("secretlist"), QStringLiteral("pw"));
    // The files go in through the crypt remote, not into the storage beneath it, so they pass
    // rclone's crypt layer on the way in and the listing has to come back through the same layer.
    for (const char *path : { "plain name.txt", "folder/inner.pdf" })
        test::daemonCli().run({ QStringLiteral("rcat"), QStringLiteral("secretlist:") + QLatin1String(path) });
    test::TestBrowser browser(rcloneProfile(QStringLiteral("secretlist")));
    auto root = std::make_shared<RootPageSource>();
    waitFor(browser.controller.startBrowsing(root));
    ASSERT_FALSE(browser.controller.lastError());
    EXPECT_EQ(sorted(namesOf(root->visibleEntries)), lsf(QStringLiteral("secretlist:")));
    EXPECT_EQ(namesOf(root->visibleEntries), (QStringList { QStringLiteral("folder/"), QStringLiteral("plain name.txt") }));
}

TEST(RcloneProfile, EntryOperationsGoThroughTheBridge)
{
    const QString folder = test::makeFolderRemote(QStringLiteral("opsremote"));
    for (const char *path : { "docs/a.txt", "docs/keep.txt", "tree/one.txt", "tree/sub/two.txt", "gone.txt" })
        test::writeFile(folder + QLatin1Char('/') + QLatin1String(path), "x");
    const StorageProfile profile = rcloneProfile(QStringLiteral("opsremote"));
    test::TestBrowser browser(profile);
    QSignalSpy toasts(&browser.controller, &BrowserController::toastRequested);
    QSignalSpy overlays(&browser.controller, &BrowserController::overlayShown);
    QSignalSpy hidden(&browser.controller, &BrowserController::overlayHidden);
    auto root = std::make_shared<RootPageSource>();
    browser.controller.setActiveListing(root);

    waitFor(browser.controller.copyMoveRenameEntries(
        EntryOperationKind::move, { entryOf(QStringLiteral("docs/a.txt")) }, entryOf(QString(), true)));
    // The copy must come before the rename below: it takes tree into docs as docs/tree, and the
    // later rename changes only the source folder to forest.
    waitFor(browser.controller.copyMoveRenameEntries(
        EntryOperationKind::copy, { entryOf(QStringLiteral("tree"), true) }, entryOf(QStringLiteral("docs"), true)));
    // An existing entry makes the dialog a rename. The spaces and the trailing slash in the typed
    // name are dropped, giving the id forest.
    const FileEntryPtr renamed
        = waitFor(browser.controller.submitNameDialog(profile, entryOf(QStringLiteral("tree"), true), {}, " forest/ "));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->id, QStringLiteral("forest"));
    // Without an entry the dialog creates a folder, in the parent given as the next argument.
    const FileEntryPtr created = waitFor(browser.controller.submitNameDialog(profile, nullptr, QStringLiteral("docs"),
        QStringLiteral("new")));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, QStringLiteral("docs/new"));
    // A name that is a path is refused before rclone sees it.
    EXPECT_FALSE(waitFor(browser.controller.submitNameDialog(profile, nullptr, QString(), QStringLiteral("a/../b"))));
    EXPECT_TRUE(waitFor(browser.controller.removeEntriesAction({ entryOf(QStringLiteral("gone.txt")) })));

    // The full listing proves absences too: docs/a.txt, tree and gone.txt are no longer there, and
    // the refused name left nothing behind.
    const QStringList paths = test::daemonCli().listPaths(QStringLiteral("opsremote:"));
    EXPECT_EQ(paths,
        (QStringList { QStringLiteral("a.txt"), QStringLiteral("docs"), QStringLiteral("docs/keep.txt"),
            QStringLiteral("docs/new"), QStringLiteral("docs/tree"), QStringLiteral("docs/tree/one.txt"),
            QStringLiteral("docs/tree/sub"), QStringLiteral("docs/tree/sub/two.txt"), QStringLiteral("forest"),
            QStringLiteral("forest/one.txt"), QStringLiteral("forest/sub"), QStringLiteral("forest/sub/two.txt") }));

    // A delete that fails says so and never claims the entries were removed.
    toasts.clear();
    EXPECT_FALSE(waitFor(browser.controller.removeEntriesAction({ entryOf(QStringLiteral("no-such-file.txt")) })));
    // The assertion stops the test on any other count, so first() below never runs on an empty
    // list.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_FALSE(toasts.first().first().toString().startsWith(QStringLiteral("Removed")));
    // Equal counts mean that an overlay was hidden for each one shown, the failed delete included.
    EXPECT_EQ(overlays.size(), hidden.size());
}

TEST(RcloneProfile, IndexRowsAreTheRemotesFilesAndFolders)
{
    const QString folder = test::makeFolderRemote(QStringLiteral("indexremote"));
    for (const char *path : { "a.txt", "x/y/z.jpg", ".dot/hidden.txt", "x/.env" })
        test::writeFile(folder + QLatin1Char('/') + QLatin1String(path), "x");
    // The directory must outlive the index, which gets its path and a preferences file in it, so
    // it is declared first.
    QTemporaryDir dir;
    StorageOperations operations;
    const StorageProfile profile = rcloneProfile(QStringLiteral("indexremote"));
    FileIndexModel index(FileIndexModel::Services { &operations, [profile] { return profile; },
        PreferencesStore::open(dir.filePath(QStringLiteral("p.json"))), dir.path() });
    waitFor(index.rebuildFileIndex(false));
    ASSERT_FALSE(index.lastRebuildError()) << index.lastRebuildError()->toStdString();

    QStringList expected = test::daemonCli().listPaths(QStringLiteral("indexremote:"));
    // A dot at the start drops .dot and what lies in it; a dot after a slash drops x/.env. Left
    // are a.txt, x, x/y and x/y/z.jpg.
    expected.removeIf([](const QString &path) {
        return path.startsWith(QLatin1Char('.')) || path.contains(QStringLiteral("/."));
    });
    QStringList indexed;
    // A query returns the rows of one folder, so the folders are visited by name: the root gives
    // a.txt and x, x gives x/y, and x/y gives x/y/z.jpg. A new folder in the tree above needs its
    // own entry in this list.
    for (const QString &parent : { QString(), QStringLiteral("x"), QStringLiteral("x/y") }) {
        const ListingPageQuery query = listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1,
            parent.isEmpty() ? QVariantMap {} : QVariantMap { { QStringLiteral("folderId"), parent } });
        for (const EntryRow &row : waitFor(index.database(profile)->queryEntries(1, false, query)).entries)
            indexed.append(row.id);
    }
    // Rows arrive folder by folder, so they are sorted to match the path list, which is compared
    // in the order it came.
    indexed.sort();
    EXPECT_EQ(indexed, expected);
}
