// The file index's speed: inserting and paging 100,000 rows, a rebuild from 100,000 listed keys,
// one 1000-row page of a 100,000-row folder, and a name search over 1,000,000 rows. The rebuild,
// the page and the search are each printed beside the sqlite3 command-line tool running the same
// statements (the same rows in the same transactions) on the database file, when it is installed.
// Usage: index_bench [--keep DIR] [rows] [searchRows]
//   --keep DIR: the database is made in DIR and left there.
#include "browser/file_index_model.h"
#include "storage/file_index_database.h"
#include "storage/listing_query.h"
#include "storage/profile_database_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace halvane;

namespace {

EntryRow photoRow(int i, const QString &folder)
{
    EntryRow row;
    row.id = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 7, 10, QLatin1Char('0'));
    row.name = row.id.section(QLatin1Char('/'), -1);
    row.filePath = row.id;
    row.parentId = folder;
    row.type = QStringLiteral("image");
    row.etag = QString::number(qHash(row.id), 16);
    row.fileSize = 1000 + i;
    row.updatedAt = QDateTime::currentDateTimeUtc();
    return row;
}

// The median of a few runs, in milliseconds.
template <typename Fn> double medianMs(int runs, Fn fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void insertInBatches(FileIndexDatabase &index, int total, const QString &folder)
{
    QList<EntryRow> batch;
    QFuture<void> writing = QtFuture::makeReadyFuture();
    for (int i = 0; i < total; ++i) {
        batch.append(photoRow(i, folder));
        if (batch.size() == FileIndexModel::kBatchSize || i == total - 1) {
            writing.waitForFinished();
            writing = index.insertEntryRows(batch);
            batch.clear();
        }
    }
    writing.waitForFinished();
}

// A value as an SQL literal, for the statements handed to sqlite3.
QString sqlLiteral(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The statement with each '?' replaced by its argument.
QString inlined(const QString &sql, const QVariantList &args)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?') && next < args.size())
            out += sqlLiteral(args.at(next++));
        else
            out += c;
    }
    return out;
}

// The statements of one page of the index (and its count on page 1), as queryEntries runs them.
QString pageStatements(const ListingPageQuery &query, int page)
{
    SqlClause where = entriesWhereClause(query, false, NameFilterStyle::NamesRequired);
    const QString search = query.value(QStringLiteral("query")).toString();
    if (search.size() >= 3) {
        where.text += QStringLiteral(" and rowid in (SELECT rowid FROM entries_names WHERE name LIKE ?)");
        where.args.append(QLatin1Char('%') + search + QLatin1Char('%'));
    }
    QString sql = inlined(QStringLiteral("SELECT * FROM entries WHERE ") + where.text
            + QStringLiteral(" ORDER BY ") + entriesOrderClause(query, true)
            + QStringLiteral(" LIMIT %1 OFFSET %2;\n")
                  .arg(kEntriesPageSize)
                  .arg(qint64(page - 1) * kEntriesPageSize),
        where.args);
    if (page == 1)
        sql += inlined(
            QStringLiteral("SELECT COUNT(*) FROM entries where ") + where.text + QStringLiteral(";\n"),
            where.args);
    return sql;
}

// Milliseconds sqlite3 takes for `script` on the file, its start and the opening of the file left
// out: the median of three runs, less the median of three runs of an empty script. -1 without it.
double sqliteMs(const QString &file, const QString &script)
{
    static const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        return -1;
    const auto run = [&](const QString &body) {
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            process.start(tool, { QStringLiteral("-batch"), file });
            process.write(QStringLiteral("PRAGMA synchronous=NORMAL;\n").toUtf8() + body.toUtf8());
            process.closeWriteChannel();
            process.waitForFinished(-1);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        return times[1];
    };
    return std::max(0.0, run(script) - run(QString()));
}

void printBeside(const char *what, double ours, double sqlite, const char *unit = "ms")
{
    if (sqlite < 0)
        std::printf("%s: %.1f %s (sqlite3 not installed)\n", what, ours, unit);
    else
        std::printf("%s: %.1f %s, sqlite3 %.1f %s: %.2fx of sqlite3's time\n", what, ours, unit, sqlite, unit,
            sqlite > 0 ? ours / sqlite : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString keep;
    if (args.size() >= 2 && args.first() == QLatin1String("--keep")) {
        keep = args.at(1);
        args = args.mid(2);
    }
    const int total = args.size() > 0 ? args.at(0).toInt() : 100000;
    const int searchTotal = args.size() > 1 ? args.at(1).toInt() : 1000000;
    QTemporaryDir temporary;
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    const QString supportDir = keep.isEmpty() ? temporary.path() : QDir(keep).absolutePath();
    if ((keep.isEmpty() && !temporary.isValid()) || total <= 0 || searchTotal <= 0)
        return 2;

    QList<EntryRow> rows;
    rows.reserve(total);
    for (int i = 0; i < total; ++i)
        rows.append(photoRow(i, QStringLiteral("photos/2024")));

    auto index = FileIndexDatabase::open(supportDir, QStringLiteral("bench-profile"));
    index->worker()->opened().waitForFinished();
    const QString file = profileDatabaseDir(supportDir, QStringLiteral("bench-profile")) + QLatin1Char('/')
        + QLatin1String(FileIndexDatabase::kFileName);

    QElapsedTimer timer;
    timer.start();
    index->insertEntryRows(rows).waitForFinished();
    const double insertSeconds = double(timer.nsecsElapsed()) / 1e9;

    const ListingPageQuery query = listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1,
        { { QStringLiteral("folderId"), QStringLiteral("photos/2024") } });
    timer.restart();
    qint64 read = 0;
    int lastPage = 1;
    for (int page = 1; page <= lastPage; ++page) {
        const EntryPage result = index->queryEntries(page, false, query).result();
        read += result.entries.size();
        lastPage = result.lastPage;
    }
    const double pageSeconds = double(timer.nsecsElapsed()) / 1e9;

    // The rebuild as the model runs it, from listed keys (the server's listing time left out):
    // rows built from the keys with their folders, written in batches into the new table, swapped in.
    const EntryNameDecoder plainNames;
    timer.restart();
    index->beginRebuild().waitForFinished();
    QList<EntryRow> batch;
    QFuture<void> writing = QtFuture::makeReadyFuture();
    qint64 rebuilt = 0;
    QList<QList<EntryRow>> batches; // for sqlite3's turn, after the clock
    FileIndexModel::S3RowBuilder builder(plainNames, [&](const EntryRow &row) {
        batch.append(row);
        ++rebuilt;
        if (batch.size() == FileIndexModel::kBatchSize) {
            writing.waitForFinished();
            writing = index->insertRebuildRows(batch);
            batches.append(batch);
            batch.clear();
        }
    });
    const QDateTime modified = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < total; ++i)
        builder.addObject(QStringLiteral("photos/%1/IMG_%2.jpg").arg(i % 100).arg(i, 7, 10, QLatin1Char('0')),
            1000 + i, modified, QStringLiteral("0123456789abcdef0123456789abcdef"));
    builder.finish();
    writing.waitForFinished();
    index->insertRebuildRows(batch).waitForFinished();
    index->commitRebuild().waitForFinished();
    const double rebuildSeconds = double(timer.nsecsElapsed()) / 1e9;
    batches.append(batch);

    // sqlite3's rebuild: the same table, the same rows in the same transactions (one upsert text
    // per row, as a script has no prepared statement), the same swap with the index's own
    // indexes and triggers as stored.
    QString rebuildScript;
    {
        const QString table = QStringLiteral("entries_rebuild");
        QString create = QString::fromLatin1(FileIndexDatabase::kCreateStatement);
        create.replace(QStringLiteral("entries ("), table + QStringLiteral(" ("));
        rebuildScript
            = QStringLiteral("DROP TABLE IF EXISTS entries_rebuild;\n") + create + QStringLiteral(";\n");
        for (const QList<EntryRow> &rows : std::as_const(batches)) {
            if (rows.isEmpty())
                continue;
            rebuildScript += QStringLiteral("BEGIN;\n");
            for (const EntryRow &row : rows) {
                QVariantList values;
                for (const auto &field : row.indexRow())
                    values.append(field.second);
                rebuildScript
                    += inlined(QStringLiteral("INSERT INTO entries_rebuild (id, name, filePath, file_size, "
                                              "parent_id, updated_at, type, etag, is_folder) VALUES (?, ?, "
                                              "?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET name = "
                                              "excluded.name, filePath = excluded.filePath, file_size = "
                                              "excluded.file_size, parent_id = excluded.parent_id, "
                                              "updated_at = excluded.updated_at, type = excluded.type, "
                                              "etag = excluded.etag, is_folder = excluded.is_folder;\n"),
                        values);
            }
            rebuildScript += QStringLiteral("COMMIT;\n");
        }
    }
    rebuildScript
        += QStringLiteral("BEGIN;\nDROP TABLE entries;\nALTER TABLE entries_rebuild RENAME TO entries;\n");

    {
        // The indexes and triggers as stored, made again after the swap.
        QProcess schema;
        schema.start(QStringLiteral("sqlite3"),
            { QStringLiteral("-batch"), file,
                QStringLiteral("SELECT sql || ';' FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                               "tbl_name = 'entries' AND sql IS NOT NULL") });
        schema.waitForFinished(-1);
        rebuildScript += QString::fromUtf8(schema.readAllStandardOutput());
        rebuildScript
            += QStringLiteral("INSERT INTO entries_names (entries_names) VALUES ('rebuild');\nCOMMIT;\n");
    }
    const double sqliteRebuildMs = sqliteMs(file, rebuildScript);

    // A middle page of one 100,000-row folder.
    index->clearEntries().waitForFinished();
    insertInBatches(*index, total, QStringLiteral("photos/2024"));
    const int middle = std::max(1, total / FileIndexModel::kBatchSize / 2);
    const double pageMs = medianMs(9, [&] { index->queryEntries(middle, false, query).waitForFinished(); });
    // Ours counts the folder once for later pages; sqlite3 runs the page's statement alone.
    const double sqlitePageMs
        = sqliteMs(file, pageStatements(query, middle).section(QLatin1Char('\n'), 0, 0));

    // A name search over a million rows in a hundred folders.
    index->clearEntries().waitForFinished();
    for (int folder = 0; folder < 100; ++folder)
        insertInBatches(*index, searchTotal / 100, QStringLiteral("archive/%1").arg(folder));
    const ListingPageQuery search = listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1,
        { { QStringLiteral("query"), QStringLiteral("IMG_0004217") } });
    qsizetype found = 0;
    const double searchMs
        = medianMs(5, [&] { found = index->queryEntries(1, false, search).result().entries.size(); });
    const double sqliteSearchMs = sqliteMs(file, pageStatements(search, 1));

    std::printf("insert: %d rows in %.3f s, %.0f rows/s\n", total, insertSeconds, total / insertSeconds);
    std::printf("paging: %lld rows in %d pages in %.3f s, %.0f rows/s\n", static_cast<long long>(read),
        lastPage, pageSeconds, double(read) / pageSeconds);
    std::printf("rebuild: %.0f rows/s in %.0f ms\n", double(rebuilt) / rebuildSeconds, rebuildSeconds * 1e3);
    printBeside("rebuild", rebuildSeconds * 1e3, sqliteRebuildMs);
    printBeside("page", pageMs, sqlitePageMs);
    printBeside("search (page 1 and its count)", searchMs, sqliteSearchMs);
    if (!keep.isEmpty())
        std::printf("database kept: %s\n", qPrintable(file));
    return read == total && found > 0 ? 0 : 1;
}
