/*
 * Registers screenshot scenes that show the real listing page with made-up entries and locally
 * drawn thumbnails. Most scenes go through one helper that resets the shared browser context,
 * fills a page source, creates the page and puts it on the stage; a scene then adds its own state,
 * such as a selection or a clipboard. The search scene repeats these steps by itself because it
 * needs another source and other entries. Selection, clipboard and list mode outlive a scene, so
 * each one sets them afresh before it builds its page.
 */
#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entry_clipboard.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_error.h"
#include "core/settings/preferences_store.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/entry_thumbnail_loader.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/listing_thumbnail_services.h"
#include "shell/filebrowser/thumbnail_task_queue.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/file_browser_screenshot_samples.h"
#include "shell/ui/pages/screenshot_scenes.h"

#include <QBuffer>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace halvane {

namespace {

// Sets the list mode that the next page is built with. Without a settings instance it does
// nothing, and the mode stays as it was.
void useListMode(FileListMode mode)
{
    auto *settings = AppSettings::instance();
    if (!settings)
        return;
    try {
        settings->setFileListMode(mode);
    } catch (const PreferencesError &) {
        // The tool's settings start unloaded; give them a private store in its home.
        settings->loadAppSettings(PreferencesStore::open(QDir::home().filePath(QStringLiteral("shared_preferences.json"))));
        // This second try is not guarded: if the freshly loaded store fails as well, the error
        // reaches the scene.
        settings->setFileListMode(mode);
    }
}

// Makes the same entries for any folder by putting folderKey before each name: an empty key gives
// root entries such as "Invoices/", and "Projects/Halvane/" gives "Projects/Halvane/Invoices/".
FileEntryList sampleEntries(const QString &folderKey)
{
    struct Sample
    {
        const char *name;
        bool folder;
        qint64 size;
    };
    // Scenes pick entries by position, so the order matters: 3 is annual-report.pdf, 4 is
    // budget.xlsx and 5 is holiday.jpg. A row added above them shifts what those scenes select or
    // copy.
    const Sample samples[] = {
        { "Invoices", true, 0 },
        { "Photos 2026", true, 0 },
        { "Projects", true, 0 },
        { "annual-report.pdf", false, 2480000 },
        { "budget.xlsx", false, 48213 },
        { "holiday.jpg", false, 3145728 },
        { "harbour-at-dusk.png", false, 2210000 },
        { "interview.mp4", false, 184000000 },
        { "logo.svg", false, 8200 },
        { "meeting-notes.md", false, 2000 },
        { "podcast.mp3", false, 52300000 },
        { "presentation.pptx", false, 9600000 },
        { "proposal.docx", false, 150500 },
        { "readme.txt", false, 512 },
        { "source.zip", false, 72000000 },
        { "unknown.bin", false, 1500 },
    };
    FileEntryList entries;
    // A fixed UTC time instead of the current one keeps the stored dates the same from run to run.
    const QDateTime when(QDate(2026, 11, 24), QTime(14, 5, 0), Qt::UTC);
    int n = 0;
    for (const auto &sample : samples) {
        const QString name = QString::fromLatin1(sample.name);
        auto entry = newFileEntry(folderKey + name + (sample.folder ? QStringLiteral("/") : QString()), std::nullopt,
            sample.folder);
        if (!sample.folder) {
            entry->file_size = sample.size;
            // The counter moves on for files only, three days back each time: annual-report.pdf
            // gets 24 November, budget.xlsx 21 November, and the thirteenth and last file,
            // unknown.bin, 19 October. Folders keep no size and no date.
            entry->updated_at = when.addDays(-3 * n++);
        }
        entries.append(entry);
    }
    return entries;
}

// A photo-like picture per entry: sky, sun and hills in the entry's own colours.
QByteArray samplePicture(const QString &seed)
{
    // All colours and the sun's place come from this one hash, so an entry looks the same each
    // time it is drawn in a run. The divisions by 7 and 13 below make the hues differ from each
    // other. A hash of 1000 gives sky hues 280 and 142, the sun at x = 60 and hills of hue 136.
    const uint hash = qHash(seed);
    QImage image(224, 168, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 168);
    sky.setColorAt(0, QColor::fromHsv(int(hash % 360), 120, 240));
    sky.setColorAt(1, QColor::fromHsv(int((hash / 7) % 360), 60, 255));
    // A new QImage holds undefined pixels, so this fill must cover the whole picture before
    // anything else is drawn.
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 230, 120));
    // The centre lies between x = 60 and 159 with a radius of 22, so the sun always fits within
    // the 224 pixels of width.
    painter.drawEllipse(QPointF(60 + hash % 100, 50), 22, 22);
    QPainterPath hills;
    hills.moveTo(0, 168);
    hills.cubicTo(60, 90, 120, 150, 224, 100);
    hills.lineTo(224, 168);
    // The hue stays between 60 and 179, which keeps the hills in the range from yellow to green
    // and cyan.
    painter.setBrush(QColor::fromHsv(int((hash / 13) % 120) + 60, 160, 140));
    painter.drawPath(hills);
    // Painting must be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sample pages' thumbnails are drawn here, as if found in the local cache.
EntryThumbnailLoader &sampleThumbnails()
{
    // The loader keeps the addresses of the services and the queue, so all three are static. They
    // are declared in this order so that the loader is destroyed first at exit.
    static ListingThumbnailServices services = [] {
        ListingThumbnailServices s;
        s.cacheKey = [](const StorageProfile &, const FileEntry &entry) {
            return QStringLiteral("sample:") + entry.id;
        };
        // Pictures are picked by the end of the id: none for .pdf, a fixed vector drawing for
        // .svg, and a drawn PNG for all others the loader asks about.
        s.cachedPicture
            = [](const StorageProfile &, const FileEntry &entry) -> std::optional<ThumbnailPicture> {
            if (entry.id.endsWith(QStringLiteral(".pdf")))
                return std::nullopt; // its thumbnail fails: the fallback icon
            if (entry.id.endsWith(QStringLiteral(".svg")))
                return ThumbnailPicture { std::nullopt,
                    QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 120 90'><rect "
                               "width='120' height='90' "
                               "fill='#0f172a'/><circle cx='60' cy='45' r='28' fill='#3b82f6'/><path d='M44 "
                               "45l11 11 "
                               "21-24' stroke='white' stroke-width='8' fill='none'/></svg>") };
            return ThumbnailPicture { std::nullopt, samplePicture(entry.id) };
        };
        // The two other ways to get a picture throw, so an entry without a cached one ends in a
        // failure instead of a storage request.
        s.fetchStored = [](const StorageProfile &, const FileEntry &) -> std::optional<ThumbnailPicture> {
            throw std::runtime_error("offline sample");
        };
        s.generate = [](const StorageProfile &, const FileEntry &, const std::optional<QString> &,
                         bool) -> ThumbnailPicture { throw std::runtime_error("offline sample"); };
        return s;
    }();
    static ThumbnailTaskQueue queue;
    static EntryThumbnailLoader loader(&services, &queue);
    return loader;
}


// Builds and shows a page for the root or for the sample folder, and returns it so that a scene
// can go on changing it. Scene state must be set after this call, because it clears the selection
// and the clipboard.
FileBrowserPage *samplePage(ScreenshotStage &stage, bool folder, FileListMode mode)
{
    stage.setProfile(ScreenshotStage::sampleS3Profile());
    useListMode(mode);
    auto &context = FileBrowserContext::ensure();
    context.browser->clearSelection();
    context.clipboard->clearClipboardAndSelection();
    std::shared_ptr<ListingPageSource> source;
    if (folder)
        source = std::make_shared<FolderPageSource>(newFileEntry(QStringLiteral("Projects/Halvane/"), std::nullopt, true));
    else
        source = std::make_shared<RootPageSource>();
    // The entries are put in by hand before the page is created. Unlike the routed pages, this one
    // gets no startBrowsing() call.
    source->visibleEntries = sampleEntries(folder ? QStringLiteral("Projects/Halvane/") : QString());
    auto *page = new FileBrowserPage(source, context.browser, context.clipboard);
    useSampleRows(page);
    stage.showInPageArea(page);
    return page;
}

} // namespace

// Rows as the app shows them: sample thumbnails, two entries kept offline.
void useSampleRows(FileBrowserPage *page)
{
    // Call this after the source has its entries, since the offline keys are gathered from them.
    // Matching the end of the id finds the two files in the root as well as in a folder.
    page->model()->setThumbnailLoader(&sampleThumbnails());
    QSet<QString> offline;
    for (const auto &entry : page->page()->visibleEntries)
        if (entry->id.endsWith(QStringLiteral("holiday.jpg"))
            || entry->id.endsWith(QStringLiteral("budget.xlsx")))
            offline.insert(entry->id);
    page->model()->setOfflineKeys(offline);
}

void registerFileBrowserScreenshotScenes(ScreenshotScenes &scenes)
{
    const std::pair<const char *, FileListMode> modes[] = {
        { "list", FileListMode::list },
        { "compact", FileListMode::compact_list },
        { "grid", FileListMode::grid },
    };
    // Gives six scenes, from "root-list" and "folder-list" to "root-grid" and "folder-grid".
    for (const auto &[suffix, mode] : modes) {
        // The lambdas capture this copy because a structured binding cannot be captured before
        // C++20. They run after the loop has ended, so they capture by value.
        const FileListMode chosen = mode;
        scenes.add(QStringLiteral("root-") + QLatin1String(suffix),
            [chosen](ScreenshotStage &stage) { samplePage(stage, false, chosen); });
        scenes.add(QStringLiteral("folder-") + QLatin1String(suffix),
            [chosen](ScreenshotStage &stage) { samplePage(stage, true, chosen); });
    }
    scenes.add(QStringLiteral("folder-selection"), [](ScreenshotStage &stage) {
        auto *page = samplePage(stage, true, FileListMode::list);
        const auto &entries = page->page()->visibleEntries;
        // Toggling selects here because samplePage() has just cleared the selection. The chosen
        // entries are annual-report.pdf and holiday.jpg.
        page->commands().browser()->toggleEntrySelection(*entries.at(3));
        page->commands().browser()->toggleEntrySelection(*entries.at(5));
    });
    scenes.add(QStringLiteral("folder-target-mode"), [](ScreenshotStage &stage) {
        auto *page = samplePage(stage, true, FileListMode::list);
        // Starts the clipboard with budget.xlsx, which lies in the folder being shown.
        FileBrowserContext::current().clipboard->startClipboard({ page->page()->visibleEntries.at(4) });
    });
    // Search results name each entry's folder and highlight the query.
    scenes.add(QStringLiteral("rows-search-results"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        useListMode(FileListMode::list);
        auto &context = FileBrowserContext::ensure();
        context.browser->clearSelection();
        context.clipboard->clearClipboardAndSelection();
        auto source = std::make_shared<SearchPageSource>();
        source->queryParameters.insert(QStringLiteral("query"), QStringLiteral("report"));
        // Each key contains "report", once in a folder name as well as the file name, and the last
        // key has no folder at all.
        for (const char *key : { "Finance/2026/annual-report.pdf", "Finance/2025/report-q4.xlsx",
                 "Projects/Halvane/reports/launch report.docx", "report-template.docx" }) {
            auto entry = newFileEntry(QString::fromLatin1(key), QString::fromLatin1(key), false);
            entry->file_size = 120500;
            entry->updated_at = QDateTime(QDate(2026, 11, 2), QTime(9, 30), Qt::UTC);
            source->visibleEntries.append(entry);
        }
        auto *page = new FileBrowserPage(source, context.browser, context.clipboard);
        useSampleRows(page);
        // None of these keys ends in holiday.jpg or budget.xlsx, so useSampleRows() finds nothing
        // to mark offline and the key is named here.
        page->model()->setOfflineKeys({ QStringLiteral("report-template.docx") });
        stage.showInPageArea(page);
    });
    scenes.add(QStringLiteral("folder-empty-target-mode"), [](ScreenshotStage &stage) {
        auto *page = samplePage(stage, true, FileListMode::list);
        page->page()->visibleEntries.clear();
        // The clipboard entry is annual-report.pdf made with an empty folder key, so it comes from
        // the root and not from the empty folder on show.
        FileBrowserContext::current().clipboard->startClipboard(sampleEntries(QString()).mid(3, 1));
    });
}

} // namespace halvane
