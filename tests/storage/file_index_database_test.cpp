/*
 * Tests the index of stored entries: the SQL clauses built for a listing, and the SQLite file that
 * rows are written to and pages are read from. Most tests insert rows through a FileIndexDatabase,
 * wait for the future, and then check a queried page or look into the file with sqlite(). The
 * clause builders are also called directly, which shows a wrong clause without a database. Tests
 * on the fixture start with a new index, while the others set up their own folder, file or
 * in-memory table.
 */
#include "storage/file_index_database.h"
#include "storage/storage_error.h"

#include "storage_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace halvane;
using namespace halvane::test;

namespace {

// Name and declared type of each column in table order, the form in which tableColumns() reports
// them.
const QStringList kIndexColumns { "id text", "name text", "filePath text", "parent_id text", "type text",
    "etag text", "file_size integer", "is_folder tinyint unsigned", "updated_at text" };

EntryRow entry(const QString &id, const QString &parent, const QString &type = "file", qint64 size = 1)
{
    // The id doubles as the path, and the name is its last part that is not empty: "docs/a.txt"
    // gives "a.txt".
    EntryRow row;
    row.id = id;
    row.name = id.section('/', -1, -1, QString::SectionSkipEmpty);
    row.filePath = id;
    row.parentId = parent;
    row.type = type;
    row.fileSize = size;
    row.etag = "etag-" + id;
    // The 6 milliseconds are there so that a store which cuts times to whole seconds fails when
    // the row is read back.
    row.updatedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    return row;
}

ListingPageQuery query(
    const QVariantMap &own = {}, const QString &orderBy = "name", const QString &orderDir = "asc")
{
    // The third argument stays 1 even for tests that fetch page 2; they pass that number to
    // queryEntries() itself.
    return listingPageQuery(orderBy, orderDir, 1, own);
}

QStringList names(const EntryPage &page)
{
    // Keeps the order of the page, so comparing the result checks the sorting as well as the
    // content.
    QStringList out;
    for (const EntryRow &row : page.entries)
        out.append(row.name.value_or("<none>"));
    return out;
}

class FileIndexTest : public ::testing::Test
{
protected:
    // Has to stay above index, since members are initialised in the order of their declaration and
    // index is opened in this folder.
    QString supportDir = makeTempDir("support");
    std::shared_ptr<FileIndexDatabase> index = FileIndexDatabase::open(supportDir, "c3RvcmFnZS1pZA==");
    // The storage id serves unchanged as the folder name. The file name has to match the one
    // FileIndexDatabase uses, because the tests open the file by this path.
    QString path() const { return supportDir + "/c3RvcmFnZS1pZA==/file-entries-2.sql"; }
};

} // namespace

TEST_F(FileIndexTest, ANewFileHasTheEntriesTableAtVersion2)
{
    index->worker()->opened().waitForFinished();
    EXPECT_EQ(tableColumns(path(), "entries"), kIndexColumns);
    EXPECT_EQ(userVersion(path()), 2);
    // Each line of output joins the "notnull" and "pk" flags of one column. "01" is id, the
    // primary key without a NOT NULL rule; the four "10" lines are required columns outside the
    // key.
    EXPECT_EQ(sqlite(path(),
                  "select \"notnull\" || pk from pragma_table_info('entries') where name in "
                  "('id','name','filePath','type','is_folder') order by cid;"),
        "01\n10\n10\n10\n10");
}

TEST(FileIndex, AVersion1FileGainsTheEtagColumn)
{
    const QString supportDir = makeTempDir("support");
    const QString dir = supportDir + "/old-profile";
    QDir().mkpath(dir);
    // The file name already ends in 2 although user_version is 1. The stored version decides about
    // the upgrade, not the name.
    sqlite(dir + "/file-entries-2.sql",
        "create table entries (id text primary key, name text not null, filePath text not null, parent_id "
        "text, "
        "type text not null, file_size integer, is_folder tinyint unsigned not null, updated_at text); "
        "insert into entries values ('a.txt', 'a.txt', 'a.txt', null, 'text', 3, 0, null); PRAGMA "
        "user_version = 1;");
    auto index = FileIndexDatabase::open(supportDir, "old-profile");
    const EntryPage page = await(index->queryEntries(1, false, query()));
    // The old row has to survive the upgrade. Its etag is empty because an added column holds null
    // in existing rows.
    ASSERT_EQ(page.entries.size(), 1);
    EXPECT_FALSE(page.entries[0].etag);
    // ALTER TABLE puts a new column at the end, so etag comes last here but sixth in a new file.
    // Code that reads rows has to find columns by name, not by position.
    QStringList upgraded { "id text", "name text", "filePath text", "parent_id text", "type text",
        "file_size integer", "is_folder tinyint unsigned", "updated_at text", "etag text" };
    EXPECT_EQ(tableColumns(dir + "/file-entries-2.sql", "entries"), upgraded);
    EXPECT_EQ(userVersion(dir + "/file-entries-2.sql"), 2);
}

TEST(FileIndexQuery, WhereClausesAndTheirArguments)
{
    struct Case
    {
        // A missing folderId and a null one both list the root. A "query" looks in all folders
        // even when a folder is given, and a "type" does so when none is given; "1=1" then stands
        // in for the folder condition, so that the rest can still begin with "and".
        QVariantMap own;
        // Drops names that begin with a dot through the extra pattern ".%". The ".blank" entries
        // are left out with either setting.
        bool hideDotFiles;
        QString where;
        // Bound by position, so the order has to follow the "?" marks in the text. A "query" is
        // escaped and wrapped, so "50%_x" becomes "%50\%\_x%", while a "name" pattern such as
        // "IMG%" keeps its wildcard.
        QVariantList args;
    };
    const QList<Case> cases {
        { {}, false, "parent_id is null and name not like ?", { ".blank" } },
        { { { "folderId", QVariant() } }, false, "parent_id is null and name not like ?", { ".blank" } },
        { { { "folderId", "docs" } }, false, "parent_id = ? and name not like ?", { "docs", ".blank" } },
        { { { "folderId", "docs" } }, true, "parent_id = ? and name not like ? and name not like ?",
            { "docs", ".%", ".blank" } },
        // A search ignores the folder.
        { { { "folderId", "docs" }, { "query", "50%_x" } }, true,
            "1=1  and name like ? escape '\\' and name not like ? and name not like ?",
            { "%50\\%\\_x%", ".%", ".blank" } },
        { { { "type", "image" } }, false, "1=1  and type = ? and name not like ?", { "image", ".blank" } },
        { { { "folderId", "docs" }, { "name", "IMG%" } }, false,
            "parent_id = ? and name like ? escape '\\' and name not like ?", { "docs", "IMG%", ".blank" } },
    };
    for (const Case &c : cases) {
        const SqlClause clause
            = entriesWhereClause(query(c.own), c.hideDotFiles, NameFilterStyle::NamesRequired);
        EXPECT_EQ(clause.text, c.where);
        EXPECT_EQ(clause.args, c.args) << c.where.toStdString();
    }
}

TEST(FileIndexQuery, OnlyTheSortChoicesReachTheOrderClause)
{
    // Folders come first in both directions, because "is_folder desc" stands in front of the
    // chosen column. With the flag false, as in the updatedAt case, COLLATE NOCASE is left out.
    EXPECT_EQ(entriesOrderClause(query({}, "name", "asc"), true), "is_folder desc, name COLLATE NOCASE asc");
    EXPECT_EQ(entriesOrderClause(query({}, "fileSize", "desc"), true),
        "is_folder desc, file_size COLLATE NOCASE desc");
    EXPECT_EQ(entriesOrderClause(query({}, "updatedAt", "asc"), false), "is_folder desc, updated_at asc");
    EXPECT_EQ(entriesOrderClause(query({}, "type", "asc"), true), "is_folder desc, type COLLATE NOCASE asc");
    // A column or direction cannot be bound as a value and becomes part of the SQL, so only exact
    // matches pass. Even real columns such as "id" and "etag", or "ASC" in capitals, are refused.
    for (const auto &[by, dir] : QList<std::pair<QString, QString>> { { "id", "asc" }, { "is_folder", "asc" },
             { "name; drop table entries", "asc" }, { "etag", "asc" }, { "name", "ASC" },
             { "name", "asc; drop table entries" }, { "", "asc" } }) {
        EXPECT_THROW(entriesOrderClause(query({}, by, dir), true), StorageError)
            << by.toStdString() << " " << dir.toStdString();
    }
    // There is no default sort: a query without "orderBy" is refused like a wrong one.
    ListingPageQuery missing = query();
    missing.remove("orderBy");
    EXPECT_THROW(entriesOrderClause(missing, true), StorageError);
    EXPECT_EQ(toSnakeCase("fileSize"), "file_size");
    // The space and the capital after it give one underscore between them, not two.
    EXPECT_EQ(toSnakeCase("Updated At"), "updated_at");
    EXPECT_EQ(toSnakeCase("a-b.c/d\\e"), "a_b_c_d_e");
}

TEST_F(FileIndexTest, ARefusedSortFailsTheQueryAndLeavesTheTable)
{
    await(index->insertEntryRows({ entry("a.txt", "") }));
    // The refusal arrives through the returned future and is not thrown by the call. The count
    // below shows that the "delete" in the text did not run.
    EXPECT_TRUE(failureOf(index->queryEntries(1, false, query({}, "name desc; delete from entries", "asc")))
                    .contains("sort column"));
    EXPECT_EQ(sqlite(path(), "select count(*) from entries;"), "1");
}

TEST_F(FileIndexTest, PagesHold1000Rows)
{
    // The sizes sit at the edges: an empty folder still has one page, exactly 1000 rows must not
    // open an empty second page, and 1001 rows put a single row on it.
    for (int total : { 0, 1000, 1001 }) {
        QList<EntryRow> rows;
        // Padding the number to five digits makes the sort by name follow i, so the row left over
        // for page 2 is i = 1000, "01000.txt".
        for (int i = 0; i < total; ++i)
            rows.append(entry(QStringLiteral("docs/%1.txt").arg(i, 5, 10, QLatin1Char('0')), "docs"));
        await(index->replaceAllEntries(rows));
        const EntryPage first = await(index->queryEntries(1, false, query({ { "folderId", "docs" } })));
        EXPECT_EQ(first.entries.size(), qMin(total, 1000)) << total;
        EXPECT_EQ(first.lastPage, total > 1000 ? 2 : 1) << total;
        EXPECT_EQ(first.currentPage, 1);
        if (total == 1001) {
            const EntryPage second = await(index->queryEntries(2, false, query({ { "folderId", "docs" } })));
            ASSERT_EQ(second.entries.size(), 1);
            EXPECT_EQ(second.entries[0].id, "docs/01000.txt");
            EXPECT_EQ(second.currentPage, 2);
        }
    }
}

TEST_F(FileIndexTest, AChangedObjectReplacesItsStaleRow)
{
    await(index->insertEntryRows({ entry("docs/a.txt", "docs", "file", 10) }));
    EntryRow changed = entry("docs/a.txt", "docs", "file", 99);
    changed.etag = "new-etag";
    changed.updatedAt = QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10), Qt::UTC);
    await(index->insertEntryRows({ changed }));
    // The id is the same, so the second insert leaves one row with the new size, etag and time.
    // Times are stored as UTC text, with the milliseconds written even when they are zero.
    EXPECT_EQ(sqlite(path(), "select count(*), file_size, etag, updated_at from entries;"),
        "1|99|new-etag|2025-06-07T08:09:10.000Z");
}

TEST_F(FileIndexTest, AnEmptyParentIsStoredAsNullAndListedAtTheRoot)
{
    await(index->insertEntryRows(
        { entry("top.txt", ""), entry("docs", "", "folder"), entry("docs/in.txt", "docs") }));
    // "top.txt" and "docs" were given an empty parent. The root listing asks for "parent_id is
    // null", so a stored empty text would hide them.
    EXPECT_EQ(sqlite(path(), "select count(*) from entries where parent_id is null;"), "2");
    const EntryPage root = await(index->queryEntries(1, false, query()));
    EXPECT_EQ(names(root), QStringList({ "docs", "top.txt" }));
    // The null in the file reads back as an empty text, the value the row was given.
    EXPECT_EQ(root.entries[1].parentId, "");
    EXPECT_EQ(root.entries[1].etag, "etag-top.txt");
    EXPECT_EQ(root.entries[1].updatedAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
}

TEST_F(FileIndexTest, SearchFindsEveryFolderAndMatchesWildcardsLiterally)
{
    // "axb.txt" would match "a_b" if "_" still stood for any character, and "100 percent.txt"
    // would match "100%" in the same way. They are here to be left out.
    await(index->insertEntryRows(
        { entry("a/100% real.txt", "a"), entry("b/100 percent.txt", "b"), entry("c/a_b.txt", "c"),
            entry("c/axb.txt", "c"), entry("c/.blank", "c"), entry("c/.hidden_a_b", "c") }));
    EXPECT_EQ(names(await(index->queryEntries(1, false, query({ { "query", "100%" } })))),
        QStringList({ "100% real.txt" }));
    EXPECT_EQ(names(await(index->queryEntries(1, false, query({ { "query", "a_b" } })))),
        QStringList({ ".hidden_a_b", "a_b.txt" }));
    // The second argument hides dot files, which takes ".hidden_a_b" out of the result above.
    EXPECT_EQ(names(await(index->queryEntries(1, true, query({ { "query", "a_b" } })))),
        QStringList({ "a_b.txt" }));
    EXPECT_EQ(names(await(index->queryEntries(1, false, query({ { "folderId", "c" } })))),
        QStringList({ ".hidden_a_b", "a_b.txt", "axb.txt" }));
}

TEST_F(FileIndexTest, SortingBySizeKeepsFoldersFirst)
{
    // The folder has size 0 and would come last by descending size if folders were not put first.
    // entry() sets no folder flag, so its place rests on the type "folder". "Mid" has a capital
    // because a sort that respects case would put it before "big".
    await(index->insertEntryRows({ entry("small", "", "file", 1), entry("big", "", "file", 500),
        entry("dir", "", "folder", 0), entry("Mid", "", "file", 50) }));
    EXPECT_EQ(names(await(index->queryEntries(1, false, query({}, "fileSize", "desc")))),
        QStringList({ "dir", "big", "Mid", "small" }));
    EXPECT_EQ(names(await(index->queryEntries(1, false, query({}, "fileSize", "asc")))),
        QStringList({ "dir", "small", "Mid", "big" }));
    EXPECT_EQ(names(await(index->queryEntries(1, false, query({}, "name", "asc")))),
        QStringList({ "dir", "big", "Mid", "small" }));
}

TEST_F(FileIndexTest, DeleteAndAFailedRebuildThatKeepsTheOldIndex)
{
    await(index->insertEntryRows({ entry("a", ""), entry("b", "") }));
    await(index->deleteEntryRow("a"));
    EXPECT_EQ(sqlite(path(), "select group_concat(id) from entries;"), "b");
    EntryRow nameless = entry("c", "");
    nameless.name.reset(); // "name" is required
    // The valid row "d" comes first, so the rebuild fails when it is already under way. Finding
    // only "b" afterwards shows that "d" was not kept and the old row was not lost.
    EXPECT_FALSE(failureOf(index->replaceAllEntries({ entry("d", ""), nameless })).isEmpty());
    EXPECT_EQ(sqlite(path(), "select group_concat(id) from entries;"), "b");
    await(index->clearEntries());
    EXPECT_EQ(sqlite(path(), "select count(*) from entries;"), "0");
}

TEST(FileIndexStore, KeepsTheCurrentProfilesIndexAndSwitches)
{
    FileIndexStore store(makeTempDir("support"));
    auto first = store.fileEntriesDatabase("profile-one");
    EXPECT_EQ(store.fileEntriesDatabase("profile-one"), first);
    auto second = store.fileEntriesDatabase("profile-two");
    // first is still held here, so the second index cannot have been given the same address by
    // chance.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->storageId(), "profile-two");
}

TEST(FileIndexStore, StorageIdsStayInsideTheSupportFolder)
{
    const QString supportDir = makeTempDir("support");
    // The id becomes part of a path, so ids that climb out with "..", an empty id and one with a
    // backslash are refused. The exception comes from open() itself, not from a future.
    for (const QString id : { "../escape", "a/../../b", "", "a\\b" })
        EXPECT_THROW(FileIndexDatabase::open(supportDir, id), StorageError) << id.toStdString();
    // base64 ids may hold "/" anywhere, also first.
    auto index = FileIndexDatabase::open(supportDir, "/ab+/cd=");
    index->worker()->opened().waitForFinished();
    // The leading "/" does not make the path absolute: the id is still placed below the support
    // folder, and each "/" in it starts a subfolder.
    EXPECT_TRUE(QFile::exists(supportDir + "/ab+/cd=/file-entries-2.sql"));
}

TEST_F(FileIndexTest, StoredIndexesGainTheListingAndSearchIndexes)
{
    index->worker()->opened().waitForFinished();
    // The name pattern leaves out the index that SQLite makes by itself for the text primary key,
    // whose name begins with "sqlite_".
    EXPECT_EQ(sqlite(path(),
                  "select name from sqlite_master where type = 'index' and tbl_name = 'entries' "
                  "and name like 'entries_%' order by name;"),
        "entries_name\nentries_parent_order");
}

TEST_F(FileIndexTest, LaterPagesSeeRowsWrittenSinceTheCount)
{
    QList<EntryRow> rows;
    for (int i = 0; i < 1500; ++i)
        rows.append(entry(QString("f/%1").arg(i), "f"));
    index->insertEntryRows(rows).waitForFinished();
    const ListingPageQuery folder = query({ { "folderId", "f" } });
    // 1500 rows fill one page of 1000 and half of a second. This query gives the index a chance to
    // remember that count.
    EXPECT_EQ(index->queryEntries(2, false, folder).result().lastPage, 2);
    rows.clear();
    // The numbers go on from 1500, so these rows are added and do not replace earlier ones.
    for (int i = 1500; i < 2100; ++i)
        rows.append(entry(QString("f/%1").arg(i), "f"));
    index->insertEntryRows(rows).waitForFinished();
    const EntryPage page = index->queryEntries(2, false, folder).result();
    // 2100 rows need three pages. A count kept from the first query would still give 2 here.
    EXPECT_EQ(page.lastPage, 3);
    EXPECT_EQ(page.totalCount, 2100);
}

TEST_F(FileIndexTest, ARebuildReplacesTheIndexOnlyWhenCommitted)
{
    index->insertEntryRows({ entry("old.txt", "") }).waitForFinished();
    index->beginRebuild().waitForFinished();
    index->insertRebuildRows({ entry("new.txt", "") }).waitForFinished();
    // The new row waits in a separate table until the commit, so listings go on showing the old
    // index during a rebuild.
    EXPECT_EQ(names(index->queryEntries(1, false, query()).result()), QStringList { "old.txt" });
    index->abandonRebuild().waitForFinished();
    EXPECT_EQ(names(index->queryEntries(1, false, query()).result()), QStringList { "old.txt" });
    // A rebuild can start again after one was given up, and the commit then replaces the whole
    // table, so "old.txt" is gone.
    index->beginRebuild().waitForFinished();
    index->insertRebuildRows({ entry("new.txt", "") }).waitForFinished();
    index->commitRebuild().waitForFinished();
    EXPECT_EQ(names(index->queryEntries(1, false, query()).result()), QStringList { "new.txt" });
    // The commit leaves no "entries_rebuild" table behind that could get in the way of the next
    // rebuild.
    EXPECT_EQ(sqlite(path(), "select count(*) from sqlite_master where name = 'entries_rebuild';"), "0");
    // The name search index follows the swapped-in table, and a quote in the text is no query syntax.
    index->insertEntryRows({ entry("say \"hi\".txt", "") }).waitForFinished();
    EXPECT_EQ(names(index->queryEntries(1, false, query({ { "query", "new" } })).result()),
        QStringList { "new.txt" });
    EXPECT_EQ(names(index->queryEntries(1, false, query({ { "query", "\"hi\"" } })).result()),
        QStringList { "say \"hi\".txt" });
    // Letter case does not matter in the search, so "OLD" would find "old.txt" if the replaced row
    // were still searchable.
    EXPECT_EQ(names(index->queryEntries(1, false, query({ { "query", "OLD" } })).result()), QStringList {});
}

TEST(EntryRowReading, AQueryRowReadsAsItsMapDoesWithoutAMap)
{
    const QString connection = QStringLiteral("entry-row-reading");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        // The columns have no types, so SQLite keeps each value as the kind it was inserted with:
        // 12 stays a number and 'big' a text.
        execSql(db,
            "create table t (id, name, filePath, file_size, parent_id, created_at, updated_at, type, etag, "
            "share_cek, extra)");
        // Full, sparse, a wrong kind of size, a bad date, a bad base64 key, no id.
        const QStringList inserts {
            "insert into t values ('a/b', 'b', 'a/b', 12, 'a', '2024-01-02T03:04:05.006Z', "
            "'2024-01-02T03:04:05.123456Z', 'file', 'e1', 'AAEC', 1)",
            "insert into t (id) values ('only')",
            "insert into t (id, file_size) values ('x', 'big')",
            "insert into t (id, updated_at) values ('y', 'yesterday')",
            "insert into t (id, share_cek) values ('z', '@@')",
            "insert into t (name) values ('nameless')",
        };
        for (const QString &insert : inserts)
            execSql(db, insert);
        // Both selects sort by rowid, so row n of the maps and row n of the query come from the
        // same insert.
        const QList<QVariantMap> maps = selectRows(db, "select * from t order by rowid");
        QSqlQuery query = execSql(db, "select * from t order by rowid");
        // The column positions are looked up once from the record and then used for all rows.
        const EntryRowColumns columns(query.record());
        int row = 0;
        while (query.next()) {
            SCOPED_TRACE(inserts.at(row).toStdString());
            // Both stay empty when their reader throws, so the comparison also demands that the
            // two readers refuse the same rows.
            std::optional<EntryRow> fromMap;
            std::optional<EntryRow> fromQuery;
            try {
                fromMap = EntryRow::fromMap(maps.at(row));
            } catch (const StorageError &) { }
            try {
                fromQuery = EntryRow::fromQuery(query, columns);
            } catch (const StorageError &) { }
            EXPECT_EQ(fromQuery, fromMap);
            ++row;
        }
        // Without this check the test would pass even if the query returned no rows.
        EXPECT_EQ(row, inserts.size());
        // The loop would also pass if both readers were wrong in the same way, so one value is
        // compared with what was inserted.
        EXPECT_EQ(EntryRow::fromMap(maps.at(0)).fileSize, 12);
    }
    // Runs after the inner block because the connection may only be removed once the database and
    // query objects that use it are gone.
    QSqlDatabase::removeDatabase(connection);
}
