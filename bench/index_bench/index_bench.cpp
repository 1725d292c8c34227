// The file index's speed: inserting and paging 100,000 rows, a rebuild from 100,000 listed keys,
// one 1000-row page of a 100,000-row folder, and a name search over 1,000,000 rows.
// Usage: index_bench [rows] [searchRows]
#include "browser/file_index_model.h"
#include "storage/file_index_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int searchTotal = argc > 2 ? QByteArray(argv[2]).toInt() : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid() || total <= 0 || searchTotal <= 0)
        return 2;

    QList<EntryRow> rows;
    rows.reserve(total);
    for (int i = 0; i < total; ++i)
        rows.append(photoRow(i, QStringLiteral("photos/2024")));

    auto index = FileIndexDatabase::open(dir.path(), QStringLiteral("bench-profile"));
    index->worker()->opened().waitForFinished();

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
    FileIndexModel::S3RowBuilder builder(plainNames, [&](const EntryRow &row) {
        batch.append(row);
        ++rebuilt;
        if (batch.size() == FileIndexModel::kBatchSize) {
            writing.waitForFinished();
            writing = index->insertRebuildRows(batch);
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

    // A middle page of one 100,000-row folder.
    index->clearEntries().waitForFinished();
    insertInBatches(*index, total, QStringLiteral("photos/2024"));
    const int middle = std::max(1, total / FileIndexModel::kBatchSize / 2);
    const double pageMs = medianMs(9, [&] { index->queryEntries(middle, false, query).waitForFinished(); });

    // A name search over a million rows in a hundred folders.
    index->clearEntries().waitForFinished();
    for (int folder = 0; folder < 100; ++folder)
        insertInBatches(*index, searchTotal / 100, QStringLiteral("archive/%1").arg(folder));
    const ListingPageQuery search = listingPageQuery(
        QStringLiteral("name"), QStringLiteral("asc"), 1, { { QStringLiteral("query"), QStringLiteral("_0004") } });
    qsizetype found = 0;
    const double searchMs = medianMs(5, [&] { found = index->queryEntries(1, false, search).result().entries.size(); });

    std::printf("insert: %d rows in %.3f s, %.0f rows/s\n", total, insertSeconds, total / insertSeconds);
    std::printf("paging: %lld rows in %d pages in %.3f s, %.0f rows/s\n", static_cast<long long>(read),
        lastPage, pageSeconds, double(read) / pageSeconds);
    std::printf("rebuild: %.0f rows/s\n", double(rebuilt) / rebuildSeconds);
    std::printf("page: %.1f ms\n", pageMs);
    std::printf("search: %.1f ms\n", searchMs);
    return read == total && found > 0 ? 0 : 1;
}
