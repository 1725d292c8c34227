// Inserts 100,000 rows into a fresh file index and pages through them, printing rows per second.
// Usage: index_bench [rows]
#include "storage/file_index_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace halvane;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    if (!dir.isValid() || total <= 0)
        return 2;

    QList<EntryRow> rows;
    rows.reserve(total);
    for (int i = 0; i < total; ++i) {
        EntryRow row;
        row.id = QStringLiteral("photos/2024/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        row.name = row.id.section(QLatin1Char('/'), -1);
        row.filePath = row.id;
        row.parentId = QStringLiteral("photos/2024");
        row.type = QStringLiteral("image");
        row.etag = QString::number(qHash(row.id), 16);
        row.fileSize = 1000 + i;
        row.updatedAt = QDateTime::currentDateTimeUtc();
        rows.append(row);
    }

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

    std::printf("insert: %d rows in %.3f s, %.0f rows/s\n", total, insertSeconds, total / insertSeconds);
    std::printf("paging: %lld rows in %d pages in %.3f s, %.0f rows/s\n", static_cast<long long>(read),
        lastPage, pageSeconds, double(read) / pageSeconds);
    return read == total ? 0 : 1;
}
