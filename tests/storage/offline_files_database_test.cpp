/*
 * Runs the offline-files store on real files in a temporary directory and checks the outcome from
 * outside, by reading the database through the sqlite helper and looking for copies on disk. The
 * fixture opens the database, inserts rows made by file() and folder(), and writes the copies. A
 * copy is named after the etag of its entry, so entries with one etag share one copy, and the
 * removal tests turn on that link. Database calls return futures, which must finish before a test
 * looks at the results.
 */
#include "core/logging/logger.h"
#include "storage/offline_files_database.h"
#include "storage/storage_error.h"

#include "storage_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>

using namespace halvane;
using namespace halvane::test;

namespace {

EntryRow file(const QString &id, const QString &parent, const QString &etag)
{
    EntryRow entry;
    entry.id = id;
    // The last path segment becomes the name, so "docs/a.pdf" gives "a.pdf".
    entry.name = id.section('/', -1);
    entry.filePath = id;
    entry.parentId = parent;
    entry.type = "file";
    entry.etag = etag;
    entry.fileSize = 4;
    return entry;
}

EntryRow folder(const QString &id, const QString &parent)
{
    EntryRow entry = file(id, parent, QString());
    // A folder has no etag at all, not an empty one, so it names no copy.
    entry.etag.reset();
    entry.type = "folder";
    return entry;
}

class OfflineFilesTest : public ::testing::Test
{
protected:
    OfflineFilesTest() { QDir().mkpath(hooks.offlineDir); }
    QString path() const { return supportDir + "/profile/offline_files.2.sql"; }
    // Makes the local copy of a content.
    QString copy(const QString &cacheId)
    {
        const QString copyPath = hooks.offlineDir + "/" + cacheId;
        writeFile(copyPath, "data");
        return copyPath;
    }
    void insert(const QList<EntryRow> &entries)
    {
        // Awaited one by one, so rows arrive in list order and a later duplicate meets the earlier
        // one.
        for (const EntryRow &entry : entries)
            await(database->insertOfflineEntry(entry));
    }

    // Declared first because the two members below build their paths from it; the constructor body
    // then finds hooks.offlineDir already set.
    QString supportDir = makeTempDir("support");
    std::shared_ptr<OfflineFilesDatabase> database = OfflineFilesDatabase::open(supportDir, "profile");
    OfflineRemovalHooks hooks { {}, supportDir + "/offline", {} };
};

// Collects warnings of the logger "instance" while it lives.
class WarningCollector
{
public:
    // The subscription is the last member, so the mutex and the list already exist when the first
    // record can arrive. The lock covers records logged on another thread while a test reads
    // messages().
    WarningCollector()
        : m_subscription(Logger::subscribe([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            if (record.loggerName == "instance")
                m_messages.append(record.message);
        }))
    { }
    ~WarningCollector() { Logger::unsubscribe(m_subscription); }
    QStringList messages()
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

private:
    QMutex m_mutex;
    QStringList m_messages;
    int m_subscription;
};

} // namespace

TEST_F(OfflineFilesTest, ANewFileHasTheTableAtVersion2AndLogsNothing)
{
    WarningCollector warnings;
    // The sqlite helper reads the file next, so the table must be complete by then.
    database->worker()->opened().waitForFinished();
    EXPECT_EQ(tableColumns(path(), "entries"),
        QStringList({ "id text", "parent_id text", "type text", "etag text", "file_size integer", "name text",
            "filePath text", "is_folder tinyint unsigned", "created_at text", "updated_at text" }));
    EXPECT_EQ(sqlite(path(), "select group_concat(name) from pragma_table_info('entries') where pk > 0;"),
        "id,parent_id");
    EXPECT_EQ(userVersion(path()), 2);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// Writes a version 1 file before open() sees it, with one row whose parent_id is NULL. The root
// query must still return that row, and the two new columns stand last because SQLite appends
// columns added to an existing table.
TEST(OfflineFiles, AnOldFileGainsEtagAndFilePath)
{
    const QString supportDir = makeTempDir("support");
    QDir().mkpath(supportDir + "/old");
    const QString path = supportDir + "/old/offline_files.2.sql";
    sqlite(path,
        "create table entries (id text, parent_id text, type text not null, file_size integer, name text not "
        "null, "
        "is_folder tinyint unsigned not null, created_at text, updated_at text, primary key (id, "
        "parent_id)); "
        "insert into entries (id, type, name, is_folder) values ('a.txt', 'text', 'a.txt', 0); PRAGMA "
        "user_version = 1;");
    auto database = OfflineFilesDatabase::open(supportDir, "old");
    const EntryPage page = await(database->queryEntriesPage(listingPageQuery("name", "asc", 1)));
    ASSERT_EQ(page.entries.size(), 1);
    EXPECT_EQ(tableColumns(path, "entries"),
        QStringList({ "id text", "parent_id text", "type text", "file_size integer", "name text",
            "is_folder tinyint unsigned", "created_at text", "updated_at text", "etag text",
            "filePath text" }));
    EXPECT_EQ(userVersion(path), 2);
}

TEST_F(OfflineFilesTest, ACopySharedByTwoFoldersStaysUntilTheLastGoes)
{
    const EntryRow first = file("docs/a.pdf", "docs", "same");
    const EntryRow second = file("other/b.pdf", "other", "same");
    insert({ first, second });
    const QString shared = copy("same");
    // The second row still has the etag "same", so the copy must outlive this call.
    await(database->removeOfflineEntries({ first }, hooks));
    EXPECT_TRUE(QFile::exists(shared));
    await(database->removeOfflineEntries({ second }, hooks));
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_EQ(sqlite(path(), "select count(*) from entries;"), "0");
}

TEST_F(OfflineFilesTest, ACopyUsedByAnotherRowOfTheSameFolderOrTheRootIsKept)
{
    // The empty parent gives ids such as "/a.pdf". Both rows are gone at the end of a round, so
    // the next one starts with an empty table.
    for (const QString parent : { "docs", "" }) {
        const EntryRow first = file(parent + "/a.pdf", parent, "twin");
        const EntryRow second = file(parent + "/copy of a.pdf", parent, "twin");
        insert({ first, second });
        const QString shared = copy("twin");
        await(database->removeOfflineEntries({ first }, hooks));
        EXPECT_TRUE(QFile::exists(shared)) << parent.toStdString();
        await(database->removeOfflineEntries({ second }, hooks));
        EXPECT_FALSE(QFile::exists(shared)) << parent.toStdString();
    }
}

TEST_F(OfflineFilesTest, RemovingEveryUserAtOnceDeletesTheCopy)
{
    const EntryRow first = file("docs/a.pdf", "docs", "same");
    const EntryRow second = file("other/b.pdf", "other", "same");
    insert({ first, second });
    const QString shared = copy("same");
    // Rows leaving in the same call must not count as users of the copy, or each would keep it
    // alive for the other.
    const QList<EntryRow> removed = await(database->removeOfflineEntries({ first, second }, hooks));
    EXPECT_EQ(removed.size(), 2);
    EXPECT_FALSE(QFile::exists(shared));
}

// The neighbours "photos2" and "photos_x" catch a bare prefix match, which would remove them along
// with "photos". The expected order is the folder itself, its direct children, then the deeper
// file.
TEST_F(OfflineFilesTest, RemovingAFolderTakesEveryDepthButNotItsNamesakes)
{
    insert({ folder("photos", ""), file("photos/a.jpg", "photos", "pa"), folder("photos/2024", "photos"),
        file("photos/2024/b.jpg", "photos/2024", "pb"), file("photos2/c.jpg", "photos2", "pc"),
        file("photos_x/d.jpg", "photos_x", "pd") });
    const QString a = copy("pa");
    const QString b = copy("pb");
    const QString c = copy("pc");
    int resolved = 0;
    hooks.resolveNameAndType = [&resolved](EntryRow &) { ++resolved; };
    const QList<EntryRow> removed = await(database->removeOfflineEntries({ folder("photos", "") }, hooks));
    QStringList removedIds;
    for (const EntryRow &entry : removed)
        removedIds.append(entry.id);
    EXPECT_EQ(removedIds, QStringList({ "photos", "photos/2024", "photos/a.jpg", "photos/2024/b.jpg" }));
    // Four rows go but the hook runs three times, which fits the three rows found below the folder
    // that was passed in.
    EXPECT_EQ(resolved, 3);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(c));
    EXPECT_EQ(sqlite(path(), "select group_concat(id) from (select id from entries order by id);"),
        "photos2/c.jpg,photos_x/d.jpg");
}

// Each key yields two arguments: the folder as an exact parent, and a pattern for parents further
// down. The trailing slash of "a_b/" is dropped, and its underscore is escaped because a bare one
// matches any character in LIKE, so "a_b/%" would also take "axb/c".
TEST_F(OfflineFilesTest, FolderKeysMatchAtASlashBoundaryWithWildcardsLiteral)
{
    const SqlClause clause = OfflineFilesDatabase::belowFoldersClause({ "a_b/", "c" });
    EXPECT_EQ(clause.text,
        "(parent_id = ? or parent_id like ? escape '\\') or (parent_id = ? or parent_id like ? escape '\\')");
    EXPECT_EQ(clause.args, QVariantList({ "a_b", "a\\_b/%", "c", "c/%" }));
}

TEST_F(OfflineFilesTest, PagesOfAFolderAndNoHiddenFilter)
{
    QList<EntryRow> entries;
    // Padding to four digits makes name order equal number order. With 1000 rows to a page, page 2
    // starts at "big/1000" and holds the remaining 500.
    for (int i = 0; i < 1500; ++i)
        entries.append(
            file(QStringLiteral("big/%1").arg(i, 4, 10, QLatin1Char('0')), "big", QString::number(i)));
    insert(entries);
    const EntryPage second
        = await(database->queryEntriesPage(listingPageQuery("name", "asc", 2, { { "folderId", "big" } }), 2));
    ASSERT_EQ(second.entries.size(), 500);
    EXPECT_EQ(second.entries.first().id, "big/1000");
    EXPECT_EQ(second.lastPage, 2);
    EXPECT_EQ(second.currentPage, 2);
    // Without a page number the whole listing comes back and currentPage stays unset.
    const EntryPage all
        = await(database->queryEntriesPage(listingPageQuery("name", "asc", 1, { { "folderId", "big" } })));
    EXPECT_EQ(all.entries.size(), 1500);
    EXPECT_FALSE(all.currentPage);

    // Both names stay visible in this table, whereas the share table filters them.
    insert({ file(".hidden", "", "h"), file(".blank", "", "b") });
    const EntryPage root = await(database->queryEntriesPage(listingPageQuery("name", "asc", 1), 1));
    ASSERT_EQ(root.entries.size(), 2);
    EXPECT_EQ(root.entries[0].name, ".blank");
    EXPECT_TRUE(failureOf(database->queryEntriesPage(listingPageQuery("name", "sideways", 1), 1))
                    .contains("direction"));
}

// The second row replaces the first, leaving etag "2", while the same id under "inside" is a row
// of its own. SQLite treats NULLs in a key as distinct, so root rows with a NULL parent_id would
// not clash through the key alone.
TEST_F(OfflineFilesTest, ARootEntryIsKeptOnce)
{
    insert({ file("a.txt", "", "1"), file("a.txt", "", "2"), file("a.txt", "inside", "3") });
    EXPECT_EQ(
        sqlite(path(), "select group_concat(etag) from (select etag from entries order by etag);"), "2,3");
}

TEST_F(OfflineFilesTest, ACopyNameThatIsNoPlainFileNameDeletesNothing)
{
    const QString outside = supportDir + "/precious.txt";
    writeFile(outside, "keep me");
    // Joined to the offline directory, this etag would lead one level up to precious.txt. The row
    // must still go, with a warning in the log and the file left alone.
    const EntryRow hostile = file("x.txt", "", "../precious.txt");
    insert({ hostile });
    WarningCollector warnings;
    await(database->removeOfflineEntries({ hostile }, hooks));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(sqlite(path(), "select count(*) from entries;"), "0");
    EXPECT_FALSE(warnings.messages().isEmpty());
}
