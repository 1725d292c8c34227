// Loads one folder page by page through BrowserController, as the folder page does, and prints
// each name (folders with a trailing "/"), then the time to the first page, the total time and
// the peak memory per entry.
// Usage: browser_bench --endpoint URL --access-key K --secret-key S --bucket B [--password PW] list PREFIX
//        browser_bench --endpoint URL ... stages PREFIX
//        browser_bench view N
//        browser_bench pages N
// "pages N" lists a folder of N objects (a few sub-folders among them) served page by page from
// 127.0.0.1 and prints the UI thread's CPU time for the first and the last pages: the work the
// window does per page must not grow with what is already loaded.
// "stages PREFIX" loads the folder's first page several times and prints where the time goes:
// signing, the request (the server's share), parsing the reply, making the entries (names
// decrypted, sorted) and the controller's own work on the UI thread.
// "view N" fills the file-browser page with N entries offscreen, scrolls it from top to bottom in
// the list, compact list and grid layouts, and prints the slowest frame and the memory per row.
#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entry_clipboard.h"
#include "browser/operations/storage_operations.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "crypto/encryption_config.h"
#include "profiles/endpoint_parser.h"
#include "s3/replies/s3_listing.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "shell/filebrowser/ui/file_browser_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QScrollBar>
#include <QTemporaryDir>

#include <httplib.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <thread>

using namespace halvane;

namespace {

// Resident set size now, from /proc, in bytes.
qint64 currentRss()
{
    // The first fields of statm are the total and the resident size, both counted in pages rather
    // than bytes. If the file cannot be opened the result is 0.
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident set, turned into bytes at 4096 bytes a page: 2,500 pages
    // give 10,240,000.
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

// Highest resident size the process has had so far, which never goes down again. Linux reports it
// in KiB, hence the factor 1024. Callers subtract an earlier currentRss() and clamp at 0, as the
// two figures come from different kernel counters.
qint64 peakRss()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Runs the event loop until the future is done: the thread sleeps in between, so its CPU time is
// the work it did.
void waitFor(const QFuture<void> &future)
{
    // A future that is already done needs no event loop, so the call costs next to nothing.
    if (future.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // Connected before setFuture(), so that the finished signal of a quick future cannot come
    // before anyone listens.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // Checked again because the future may have finished in the meantime. If it finishes after
    // this check, the watcher's event waits in this thread's queue and exec() delivers it, so the
    // loop still ends.
    if (!future.isFinished())
        loop.exec();
}

// CPU time of the calling thread only: work on worker or server threads is not in it, nor is the
// time spent asleep in waitFor(). Only the difference of two calls on the same thread has a
// meaning.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Returns 2, so a script can tell a wrong command line from a failed run, which returns 1.
int usage()
{
    std::fprintf(stderr,
        "usage: browser_bench --endpoint URL --access-key K --secret-key S --bucket B [--password PW] list "
        "PREFIX\n"
        "       browser_bench --endpoint URL ... stages PREFIX\n"
        "       browser_bench view N\n"
        "       browser_bench pages N\n");
    return 2;
}

// Puts the entries straight into the source before the page exists, so the numbers are about
// showing rows, not about loading them.
int benchView(qsizetype count)
{
    // Settings are opened from a path inside a temporary folder that is deleted at the end, so the
    // run does not use the user's own preferences. Declared first, the folder outlives everything
    // below.
    QTemporaryDir home;
    AppSettings settings;
    settings.loadAppSettings(
        PreferencesStore::open(home.filePath(QStringLiteral("shared_preferences.json"))));
    // The global instance now points at a local object, so it has to be reset before this function
    // returns.
    AppSettings::setInstance(&settings);
    StorageOperations operations;
    BrowserController controller(BrowserServices { .storageOperations = &operations });
    EntryClipboard clipboard(&controller);

    // Taken before the entries are made, so the memory per row covers the entries as well as the
    // page's widgets.
    const qint64 baseline = currentRss();
    auto source = std::make_shared<RootPageSource>();
    source->visibleEntries.reserve(count);
    const QDateTime when = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < count; ++i) {
        // Seven digits with leading zeros, so 42 becomes bench/file-0000042.jpg and name order
        // equals number order up to ten million entries.
        const QString key = QStringLiteral("bench/file-%1.jpg").arg(i, 7, 10, QLatin1Char('0'));
        auto entry = newFileEntry(key, key, false);
        entry->file_size = 1000 + i;
        entry->updated_at = when;
        source->visibleEntries.append(entry);
    }
    FileBrowserPage page(source, &controller, &clipboard);
    page.resize(1280, 800);
    page.show();
    // Runs the pending show, layout and paint events now, so that their memory counts and their
    // time does not fall into the first mode switch.
    QCoreApplication::processEvents();
    // The resident size can also shrink, hence the clamp at 0; a count of 0 must not divide.
    // Growth of 50,000,000 bytes for 100,000 entries gives 500 bytes a row.
    const double perRow = count ? double(std::max<qint64>(0, currentRss() - baseline)) / double(count) : 0;

    double slowest = 0;
    for (const FileListMode mode : { FileListMode::list, FileListMode::compact_list, FileListMode::grid }) {
        QElapsedTimer switching;
        switching.start();
        // The work that the new mode leaves in the event queue is run by processEvents(), so it
        // belongs to the measured switch.
        settings.setFileListMode(mode);
        QCoreApplication::processEvents();
        const double switchMs = double(switching.nsecsElapsed()) / 1e6;
        double slowestInMode = 0;
        EntryListingView *view = page.listingView();
        QScrollBar *bar = view->verticalScrollBar();
        // Half a viewport a step, so each row comes into view; at least 1, or a viewport without
        // height would keep the loop below from advancing.
        const int step = std::max(1, view->viewport()->height() / 2);
        // The value may run past the end, but the bar is set to its maximum at most. With a step
        // of 350 and a maximum of 1000 the frames are at 0, 350, 700 and 1000. The maximum is read
        // anew each time, and a list too short to scroll still gets one frame.
        for (int value = 0;; value += step) {
            bar->setValue(std::min(value, bar->maximum()));
            QElapsedTimer frame;
            frame.start();
            // repaint() paints at once, where update() would only queue a paint. The timer starts
            // after setValue(), so a frame is the painting plus the events still queued by the
            // scroll.
            view->viewport()->repaint();
            QCoreApplication::processEvents();
            slowestInMode = std::max(slowestInMode, double(frame.nsecsElapsed()) / 1e6);
            if (value >= bar->maximum())
                break;
        }
        std::printf("%s: switch %.1f ms, slowest scroll frame %.1f ms\n", qPrintable(enumToName(mode)),
            switchMs, slowestInMode);
        slowest = std::max(slowest, slowestInMode);
    }
    // Must come before the local settings object is destroyed, or the global pointer would dangle.
    AppSettings::setInstance(nullptr);
    std::printf("slowest frame: %.1f ms, memory per row: %.0f bytes\n", slowest, perRow);
    return 0;
}

// Goes through nanoseconds, since whole milliseconds would round the short stages to 0.
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Times in milliseconds. The stages are nested, not consecutive: request includes signing,
// folderPage includes a request and a parse, and firstPage includes a folder page. printStages()
// subtracts them to get the share of each layer.
struct StageTimes
{
    double sign = 0, request = 0, parse = 0, folderPage = 0, firstPage = 0;
    qsizetype entries = 0;
};

// Sorts its own copy, so the caller's order stays. For an even count it takes the upper of the two
// middle values: 1, 2, 3, 4 gives 3. The list must not be empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Medians of a few runs of each step of the first page, so one slow reply of a shared machine
// does not decide. The reply body of the last run is kept in *body.
std::optional<StageTimes> timeStages(
    const StorageProfile &profile, const QString &prefix, const ListingContext &page, QByteArray *body)
{
    // An odd number, so the median is one measured run, the fourth in order of size.
    constexpr int runs = 7;
    StorageOperations operations;
    // The last function hands the controller its own copy of the profile, so it does not depend on
    // the caller's reference.
    BrowserController controller(BrowserServices {
        &operations, nullptr, nullptr, {}, [] { return false; }, [profile] { return profile; } });
    QList<double> sign, request, parse, folderPage, firstPage;
    const S3Client client = operations.clientFor(profile);
    S3RequestTarget target;
    target.bucket = profile.bucketName;
    // The query of a folder's first page, written out by hand: the delimiter makes S3 fold deeper
    // keys into common prefixes, and 1000 is the most keys it returns at once. A prefix "a/b" is
    // sent as "a/b/", so that "a/bc" does not match; the root sends an empty one.
    target.query = { { QStringLiteral("prefix"), prefix.isEmpty() ? QString() : prefix + QLatin1Char('/') },
        { QStringLiteral("delimiter"), QStringLiteral("/") },
        { QStringLiteral("list-type"), QStringLiteral("2") },
        { QStringLiteral("max-keys"), QStringLiteral("1000") } };
    ListingPageQuery query;
    if (!prefix.isEmpty())
        query.insert(QStringLiteral("folderId"), prefix);
    // Built once before the loop, so setting up the name decoder is not part of the folder page
    // times.
    const S3ListingContext context { operations, profile, EntryNameDecoder(profile), {} };
    StageTimes times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // One signature is too short to time well, so 100 are made and the mean is taken: 2 ms for
        // the loop is 0.02 ms each.
        for (int k = 0; k < 100; ++k)
            client.requester().signS3Request(target, {});
        sign.append(msSince(timer) / 100);
        timer.restart();
        // The target is passed unsigned, so this time contains a signature too.
        const S3Response response = client.requester().sendS3Request(target);
        request.append(msSince(timer));
        *body = response.body;
        timer.restart();
        // Parses the body just received, so no network time is in this step.
        const S3ListObjectsPage parsed = parseListObjectsPage(response.body);
        parse.append(msSince(timer));
        timer.restart();
        // Loads the page again with a request of its own, this time through the listing code
        // without the controller. The count is overwritten in each run.
        times.entries
            = loadS3FolderPage(context, query, newListingCursorOnPage1(), CancelToken(), true).entries.size();
        folderPage.append(msSince(timer));
        // Without this, a later run could take the page from the cache filled by the run before,
        // and the first page time would leave out the request.
        controller.folderCache().clear();
        timer.restart();
        waitFor(controller.startBrowsing(page));
        firstPage.append(msSince(timer));
        // One failed run gives up the whole measurement, as medians over the remaining runs would
        // not be comparable.
        if (controller.lastError()) {
            std::fprintf(stderr, "%s\n", qPrintable(controller.lastError()->shownText()));
            return std::nullopt;
        }
    }
    times.sign = median(sign);
    times.request = median(request);
    times.parse = median(parse);
    times.folderPage = median(folderPage);
    times.firstPage = median(firstPage);
    return times;
}

void printStages(const char *title, const StageTimes &t)
{
    std::printf("%s: %lld entries on page 1\n", title, static_cast<long long>(t.entries));
    std::printf("  sign %.2f ms | request (sign, send, server, read) %.1f ms | parse XML %.1f ms\n", t.sign,
        t.request, t.parse);
    // The rest after taking off request and parse: 120 ms with a request of 100 ms and a parse of
    // 5 ms leaves 15 ms. The medians come from separate requests, so an unsteady network can even
    // make the rest negative.
    std::printf("  folder page %.1f ms (entries, names, sort: %.1f ms)\n", t.folderPage,
        t.folderPage - t.request - t.parse);
    std::printf(
        "  controller first page %.1f ms (UI thread: completion, cache, signals, hand-over: %.1f ms)\n",
        t.firstPage, t.firstPage - t.folderPage);
}

// The server's page 1 first, then the same reply served again at once from 127.0.0.1: what is
// left there is our own code (and one loopback round trip).
int benchStages(const StorageProfile &profile, const QString &prefix, const ListingContext &page)
{
    QByteArray body;
    const std::optional<StageTimes> server = timeStages(profile, prefix, page, &body);
    if (!server)
        return 1;
    printStages("server", *server);

    httplib::Server replay;
    // Answers each GET with the same bytes, whatever the path, query or signature. The body is
    // captured by reference, so it must stay unchanged and alive until the server has stopped.
    replay.Get(".*", [&body](const httplib::Request &, httplib::Response &response) {
        response.set_content(body.constData(), size_t(body.size()), "application/xml");
    });
    // The system picks a free port; binding before the thread starts makes the number known for
    // the profile below.
    const int port = replay.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop() is called, so it needs a thread of its own.
    std::thread serving([&replay] { replay.listen_after_bind(); });
    // Waits until the server runs, so its start does not fall into the first timing.
    while (!replay.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StorageProfile local(profile.bucketName, profile.keyId, profile.applicationKey,
        QStringLiteral("http://127.0.0.1:%1").arg(port));
    local = parseEndpointIntoProfile(local);
    // Set after the endpoint is parsed, since that step replaces the profile. The encryption
    // fields must match the original, or the names in the replayed body would not decode as they
    // did the first time.
    local.region = profile.region;
    local.encryptionKey = profile.encryptionKey;
    local.rcloneDerivedKey = profile.rcloneDerivedKey;
    local.filepathEncryptionEnabled = profile.filepathEncryptionEnabled;
    // A second buffer, because the server thread is reading body while this run stores its
    // replies.
    QByteArray same;
    const std::optional<StageTimes> replayed = timeStages(local, prefix, page, &same);
    // Stopped and joined before the result is looked at: leaving with a joinable std::thread would
    // terminate the program.
    replay.stop();
    serving.join();
    if (!replayed)
        return 1;
    printStages("replayed from 127.0.0.1", *replayed);
    return 0;
}

// One ListObjectsV2 page of a folder "big/" of `total` objects, 1000 a page, in name order; a
// sub-folder every 250,000 objects sits among them as a common prefix, as S3 returns one.
std::string syntheticPage(qsizetype total, qsizetype page)
{
    // Pages count from 0. With 2,500 objects page 2 runs from 2,000 up to but not including 2,500,
    // and is not truncated.
    constexpr qsizetype perPage = 1000;
    const qsizetype first = page * perPage;
    const qsizetype last = std::min(total, first + perPage);
    const bool truncated = last < total;
    std::string xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
          "<Name>bench</Name><Prefix>big/</Prefix><Delimiter>/</Delimiter><MaxKeys>1000</MaxKeys>";
    xml += "<KeyCount>" + std::to_string(last - first) + "</KeyCount>";
    // The continuation token is simply the number of the next page, which the handler in
    // benchPages() turns back into a page index.
    xml += truncated ? "<IsTruncated>true</IsTruncated><NextContinuationToken>" + std::to_string(page + 1)
            + "</NextContinuationToken>"
                     : std::string("<IsTruncated>false</IsTruncated>");
    std::string prefixes;
    char key[64];
    for (qsizetype i = first; i < last; ++i) {
        std::snprintf(key, sizeof key, "big/file-%08lld.dat", static_cast<long long>(i));
        // The first sub-folder is at 125,000 and the next at 375,000, so a total of 125,000 or
        // less has none.
        if (i % 250000 == 125000) {
            std::snprintf(key, sizeof key, "big/file-%08lld.dir/", static_cast<long long>(i));
            // Collected apart and added after the objects, so the client has to merge the two
            // groups into name order itself.
            prefixes += std::string("<CommonPrefixes><Prefix>") + key + "</Prefix></CommonPrefixes>";
            continue;
        }
        xml += std::string("<Contents><Key>") + key
            + "</Key><LastModified>2026-12-01T10:00:00.000Z</LastModified>"
              "<ETag>&quot;d41d8cd98f00b204e9800998ecf8427e&quot;</ETag><Size>"
            + std::to_string(1000 + i % 9000) + "</Size><StorageClass>STANDARD</StorageClass></Contents>";
    }
    return xml + prefixes + "</ListBucketResult>";
}

int benchPages(qsizetype total)
{
    httplib::Server server;
    // Runs on the server's threads, so making the XML is not in the UI thread's CPU time. A
    // request without a token is for page 0.
    server.Get(".*", [total](const httplib::Request &request, httplib::Response &response) {
        const qsizetype page = request.has_param("continuation-token")
            ? std::stoll(request.get_param_value("continuation-token"))
            : 0;
        response.set_content(syntheticPage(total, page), "application/xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Made-up credentials will do, as the handler looks only at the continuation token.
    StorageProfile profile(QStringLiteral("bench"), QStringLiteral("bench-key"),
        QStringLiteral("bench-secret"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    profile = parseEndpointIntoProfile(profile);
    profile.region = QStringLiteral("us-east-1");
    StorageOperations operations;
    BrowserController controller(BrowserServices {
        &operations, nullptr, nullptr, {}, [] { return false; }, [profile] { return profile; } });
    // The id without a slash stands for the prefix "big/" that the synthetic keys carry.
    auto folder = makeFileEntry();
    folder->id = QStringLiteral("big");
    folder->type = QStringLiteral("folder");
    ListingContext page(std::make_shared<FolderPageSource>(folder));

    const qint64 baseline = currentRss();
    QList<double> uiMs;
    QElapsedTimer wall;
    wall.start();
    // The reading is taken around one load at a time, so each element of uiMs is the cost of
    // exactly one page.
    double before = threadCpuMs();
    waitFor(controller.startBrowsing(page));
    uiMs.append(threadCpuMs() - before);
    // An unset hasNext counts as no further page, and an error ends the loop too, so a failing
    // load is not repeated for ever.
    while (!controller.lastError() && controller.cursor().hasNext.value_or(false)) {
        before = threadCpuMs();
        waitFor(controller.loadNextPage(page));
        uiMs.append(threadCpuMs() - before);
    }
    const double totalMs = msSince(wall);
    // Comes before the error check, so the thread is joined on both ways out.
    server.stop();
    serving.join();
    if (controller.lastError()) {
        std::fprintf(stderr, "%s\n", qPrintable(controller.lastError()->shownText()));
        return 1;
    }
    const qsizetype count = page->visibleEntries.size();
    // At most ten pages at each end. The list has at least the first page, so the medians never
    // see an empty list. With ten pages or fewer both windows hold the same pages and the ratio is
    // 1.00.
    const qsizetype window = std::min<qsizetype>(10, uiMs.size());
    const double firstMedian = median(uiMs.mid(0, window));
    const double lastMedian = median(uiMs.mid(uiMs.size() - window));
    std::printf("entries: %lld in %lld pages, total %.0f ms, memory per entry %.0f bytes\n",
        static_cast<long long>(count), static_cast<long long>(uiMs.size()), totalMs,
        count ? double(std::max<qint64>(0, peakRss() - baseline)) / double(count) : 0.0);
    std::printf("UI thread CPU per page: first page %.2f ms, last page %.2f ms\n", uiMs.constFirst(),
        uiMs.constLast());
    // A ratio near 1.00 means a page costs the same however much is loaded; 2.00x means the last
    // pages took twice the work of the first.
    std::printf("UI thread CPU per page, median of %lld: first pages %.2f ms, last pages %.2f ms (%.2fx)\n",
        static_cast<long long>(window), firstMedian, lastMedian,
        firstMedian > 0 ? lastMedian / firstMedian : 0.0);
    double sum = 0;
    for (const double ms : std::as_const(uiMs))
        sum += ms;
    std::printf("UI thread CPU in all: %.0f ms\n", sum);
    // Each object or sub-folder must end up as one entry, so a page lost or loaded twice makes the
    // run fail even without an error.
    return count == total ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The page is drawn offscreen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable when the application object is made, so it must be set before
    // this. The view command needs a QApplication for its widgets.
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QMap<QString, QString> options;
    QStringList command;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // Options may stand anywhere among the words of the command. One without a value after it
        // counts as a command word, so "list photos --bucket" has three words and ends in the
        // usage text.
        if (arg.startsWith(QLatin1String("--")) && !args.isEmpty())
            options.insert(arg.mid(2), args.takeFirst());
        else
            command.append(arg);
    }
    // This command and the next need no endpoint or bucket, so they are handled before those are
    // required. A word that is not a number is read as 0.
    if (command.size() == 2 && command.first() == QLatin1String("view"))
        return benchView(command.at(1).toLongLong());
    if (command.size() == 2 && command.first() == QLatin1String("pages"))
        return benchPages(command.at(1).toLongLong());
    if (command.size() != 2
        || (command.first() != QLatin1String("list") && command.first() != QLatin1String("stages"))
        || !options.contains(QStringLiteral("endpoint")) || !options.contains(QStringLiteral("bucket")))
        return usage();

    StorageProfile profile(options.value(QStringLiteral("bucket")),
        options.value(QStringLiteral("access-key")), options.value(QStringLiteral("secret-key")),
        options.value(QStringLiteral("endpoint")));
    profile = parseEndpointIntoProfile(profile);
    // Set after parsing, so the option or its default has the last word on the region.
    profile.region = options.value(QStringLiteral("region"), QStringLiteral("us-east-1"));
    if (options.contains(QStringLiteral("password"))) {
        // result() blocks until the keys are derived, which happens before any timer starts. The
        // profile must be complete here, because the controller below takes a copy.
        const EncryptionPasswordFields fields
            = encryptionPasswordFields(options.value(QStringLiteral("password"))).result();
        profile.encryptionKey = fields.encryptionKey;
        profile.rcloneDerivedKey = fields.rcloneDerivedKey;
        profile.filepathEncryptionEnabled = true;
    }

    StorageOperations operations;
    BrowserController controller(BrowserServices {
        &operations, nullptr, nullptr, {}, [] { return false; }, [profile] { return profile; } });
    QString prefix = command.at(1);
    // "photos/2024//" becomes "photos/2024", and "/" becomes empty, which stands for the root.
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    auto folder = makeFileEntry();
    // The id is the path as it is stored in the bucket, so the typed plain path goes through the
    // name encryption first. benchStages() gets the same id as its S3 prefix.
    folder->id = EntryNameDecoder(profile).encrypt(prefix);
    folder->type = QStringLiteral("folder");
    ListingContext page = prefix.isEmpty() ? ListingContext(std::make_shared<RootPageSource>())
                                           : ListingContext(std::make_shared<FolderPageSource>(folder));

    if (command.first() == QLatin1String("stages"))
        return benchStages(profile, folder->id, page);

    const qint64 baseline = currentRss();
    QElapsedTimer timer;
    timer.start();
    waitFor(controller.startBrowsing(page));
    const double firstPageMs = double(timer.nsecsElapsed()) / 1e6;
    // Pages are loaded strictly one after another, as each needs the cursor left by the one
    // before.
    while (!controller.lastError() && controller.cursor().hasNext.value_or(false))
        waitFor(controller.loadNextPage(page));
    const double totalMs = double(timer.nsecsElapsed()) / 1e6;
    if (controller.lastError()) {
        std::fprintf(stderr, "%s\n", qPrintable(controller.lastError()->shownText()));
        return 1;
    }
    // Count and peak are read before the output is built, so its buffer does not add to the memory
    // per entry. The clock has been read by then as well.
    const qsizetype count = page->visibleEntries.size();
    const double perEntry = count ? double(std::max<qint64>(0, peakRss() - baseline)) / double(count) : 0;
    QByteArray out;
    for (const auto &entry : std::as_const(page->visibleEntries)) {
        out += entry->displayName().toUtf8();
        if (entry->isFolder())
            out += '/';
        out += '\n';
    }
    // Written in one go by length, so the names go out as they are, with no format string and no
    // stop at a zero byte.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::printf("first page: %.1f ms, total: %.1f ms, entries: %lld, peak memory per entry: %.0f bytes\n",
        firstPageMs, totalMs, static_cast<long long>(count), perEntry);
    return 0;
}
