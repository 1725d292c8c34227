// zip_bench [TOTAL_MB] [FILES]: writes FILES local files of TOTAL_MB in all, archives them the
// way "Download (zip)" does (from files, into a temporary renamed into place) and reports the
// peak memory, which should stay flat whatever the archive's size.
#include "transfers/archive/zip_archive_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace halvane;

namespace {

long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 totalMb = args.size() > 1 ? args.at(1).toLongLong() : 1024;
    const int files = args.size() > 2 ? args.at(2).toInt() : 16;
    QTemporaryDir work;
    const QString src = work.filePath(QStringLiteral("src"));
    const QString out = work.filePath(QStringLiteral("Downloads"));
    QDir().mkpath(src);
    QDir().mkpath(out);

    // Incompressible content, written in 1 MiB blocks.
    QByteArray block(1 << 20, Qt::Uninitialized);
    const qint64 perFile = totalMb / files;
    for (int i = 0; i < files; ++i) {
        QFile f(src + QStringLiteral("/%1").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 mb = 0; mb < perFile; ++mb) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block);
        }
    }
    const long before = peakRssKb();
    QElapsedTimer timer;
    timer.start();
    ZipArchiveFile archive(out);
    for (int i = 0; i < files; ++i)
        archive.addFile(QStringLiteral("folder/file %1.bin").arg(i), src + QStringLiteral("/%1").arg(i));
    const QString path = archive.commit(QStringLiteral("download_bench.zip"));
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("archive: %s, %lld MB in %d files, %.1f s\n", qPrintable(path), perFile * files, files, seconds);
    std::printf("peak memory before archiving: %ld MB, after: %ld MB\n", before / 1024, peakRssKb() / 1024);
    return 0;
}
