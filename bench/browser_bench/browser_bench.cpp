// Loads one folder page by page through BrowserController, as the folder page does, and prints
// each name (folders with a trailing "/"), then the time to the first page, the total time and
// the peak memory per entry.
// Usage: browser_bench --endpoint URL --access-key K --secret-key S --bucket B [--password PW] list PREFIX
#include "browser/browser_controller.h"
#include "browser/storage_operations.h"
#include "crypto/encryption_config.h"
#include "profiles/endpoint_parser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

using namespace halvane;

namespace {

// Resident set size now, from /proc, in bytes.
qint64 currentRss()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

qint64 peakRss()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

void waitFor(const QFuture<void> &future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int usage()
{
    std::fprintf(stderr,
        "usage: browser_bench --endpoint URL --access-key K --secret-key S --bucket B [--password PW] list PREFIX\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QMap<QString, QString> options;
    QStringList command;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg.startsWith(QLatin1String("--")) && !args.isEmpty())
            options.insert(arg.mid(2), args.takeFirst());
        else
            command.append(arg);
    }
    if (command.size() != 2 || command.first() != QLatin1String("list") || !options.contains(QStringLiteral("endpoint"))
        || !options.contains(QStringLiteral("bucket")))
        return usage();

    StorageProfile profile(options.value(QStringLiteral("bucket")), options.value(QStringLiteral("access-key")),
        options.value(QStringLiteral("secret-key")), options.value(QStringLiteral("endpoint")));
    profile = parseEndpointIntoProfile(profile);
    profile.region = options.value(QStringLiteral("region"), QStringLiteral("us-east-1"));
    if (options.contains(QStringLiteral("password"))) {
        const EncryptionPasswordFields fields
            = encryptionPasswordFields(options.value(QStringLiteral("password"))).result();
        profile.encryptionKey = fields.encryptionKey;
        profile.rcloneDerivedKey = fields.rcloneDerivedKey;
        profile.filepathEncryptionEnabled = true;
    }

    StorageOperations operations;
    BrowserController controller(
        BrowserServices { &operations, nullptr, nullptr, {}, [] { return false; }, [profile] { return profile; } });
    QString prefix = command.at(1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    auto folder = makeFileEntry();
    folder->id = EntryNameDecoder(profile).encrypt(prefix);
    folder->type = QStringLiteral("folder");
    ListingContext page = prefix.isEmpty() ? ListingContext(std::make_shared<RootPageSource>())
                                           : ListingContext(std::make_shared<FolderPageSource>(folder));

    const qint64 baseline = currentRss();
    QElapsedTimer timer;
    timer.start();
    waitFor(controller.startBrowsing(page));
    const double firstPageMs = double(timer.nsecsElapsed()) / 1e6;
    while (!controller.lastError() && controller.cursor().hasNext.value_or(false))
        waitFor(controller.loadNextPage(page));
    const double totalMs = double(timer.nsecsElapsed()) / 1e6;
    if (controller.lastError()) {
        std::fprintf(stderr, "%s\n", qPrintable(controller.lastError()->shownText()));
        return 1;
    }
    const qsizetype count = page->visibleEntries.size();
    const double perEntry = count ? double(std::max<qint64>(0, peakRss() - baseline)) / double(count) : 0;
    QByteArray out;
    for (const auto &entry : std::as_const(page->visibleEntries)) {
        out += entry->displayName().toUtf8();
        if (entry->isFolder())
            out += '/';
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::printf("first page: %.1f ms, total: %.1f ms, entries: %lld, peak memory per entry: %.0f bytes\n", firstPageMs,
        totalMs, static_cast<long long>(count), perEntry);
    return 0;
}
