/*
 * Registers named scenes for the search, trash and recent pages and the trash cleanup dialog,
 * filled with fixed sample entries. A scene resets the browser context, builds its page and puts
 * it in the stage's page area. The pages' start() and startBrowsing() are left out, and the dialog
 * scene captures the open dialog on top of its page.
 */
#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/entries/entry_completion.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/search/ui/cleanup_trash_dialog.h"
#include "shell/search/ui/entry_collection_page.h"
#include "shell/search/ui/search_field.h"
#include "shell/search/ui/search_page.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/bottom_nav.h"
#include "shell/ui/window/root_window.h"

namespace halvane {

namespace {

// One row of sample data; daysAgo counts back from the fixed date in sampleEntries().
struct Sample
{
    const char *key;
    qint64 size;
    int daysAgo;
};

FileEntryList sampleEntries(std::initializer_list<Sample> samples)
{
    // A fixed UTC time instead of the clock gives the same dates on each run: daysAgo 9 is 21
    // December 2026 and 40 is 20 November.
    const QDateTime now(QDate(2026, 12, 30), QTime(16, 20, 0), Qt::UTC);
    FileEntryList entries;
    for (const Sample &sample : samples) {
        const QString key = QString::fromUtf8(sample.key);
        auto entry = newFileEntry(key, key, false);
        entry->file_size = sample.size;
        entry->updated_at = now.addDays(-sample.daysAgo);
        entry->created_at = entry->updated_at;
        entries.append(entry);
    }
    return entries;
}

// Scenes share the context that ensure() hands out, so a selection or clipboard left by an earlier
// scene is cleared before the next page is built.
FileBrowserContext &freshContext(ScreenshotStage &stage)
{
    stage.setProfile(ScreenshotStage::sampleS3Profile());
    auto &context = FileBrowserContext::ensure();
    context.browser->clearSelection();
    context.clipboard->clearClipboardAndSelection();
    return context;
}

// The page is filled by hand: scenes never load from the sample profile's address.
SearchPage *searchPage(ScreenshotStage &stage, const std::optional<QString> &query, const std::optional<QString> &type,
    const FileEntryList &results)
{
    auto &context = freshContext(stage);
    // The third argument is the file index, null here where the route passes the context's own.
    auto *page = new SearchPage(context.browser, context.clipboard, nullptr);
    if (query) {
        // Written to the parameters and to the field separately, so that the criteria and the
        // visible text agree.
        page->page()->queryParameters.insert(QStringLiteral("query"), query);
        page->field()->setText(*query);
    }
    if (type)
        page->page()->queryParameters.insert(QStringLiteral("type"), type);
    // Entries and parameters are put in place first, so that refreshFromCriteria() finds both.
    page->page()->visibleEntries = results;
    page->refreshFromCriteria();
    stage.showInPageArea(page);
    // As on its route: no drawer, no bottom bar.
    stage.root().drawer()->hide();
    stage.root().bottomNav()->hide();
    // Runs last, once the page sits in the stage and the bars around it are hidden.
    page->results()->refreshFromState();
    return page;
}

// Builds a listing page over a source whose visibleEntries the caller has filled, or left empty
// for the empty state. startBrowsing() is not called, unlike on the route.
EntryCollectionPage *collectionPage(ScreenshotStage &stage, std::shared_ptr<ListingPageSource> source)
{
    auto &context = freshContext(stage);
    auto *page = new EntryCollectionPage(std::move(source), context.browser, context.clipboard);
    stage.showInPageArea(page);
    return page;
}

// Shared by "trash" and "cleanup-trash", so the dialog stands over the same list.
FileEntryList trashSamples()
{
    return sampleEntries({ { "Projects/Halvane/old-roadmap.md", 6200, 1 }, { "Invoices/2025/INV-0042.pdf", 182000, 2 },
        { "Photos 2026/IMG_2041.jpg", 4210000, 4 }, { "drafts/letter-v1.docx", 38000, 9 },
        { "backup/settings.json", 1900, 15 } });
}

} // namespace

void registerSearchScreenshotScenes(ScreenshotScenes &scenes)
{
    // Neither query nor type: the page before a search. "search-no-results" differs by having a
    // query and still no entries.
    scenes.add(QStringLiteral("search"),
        [](ScreenshotStage &stage) { searchPage(stage, std::nullopt, std::nullopt, {}); });
    scenes.add(QStringLiteral("search-results"), [](ScreenshotStage &stage) {
        searchPage(stage, QStringLiteral("report"), QStringLiteral("pdf"),
            sampleEntries({ { "annual-report.pdf", 2480000, 3 }, { "Invoices/2025/report-q3.pdf", 512000, 40 },
                { "Projects/Halvane/report-draft.pdf", 96000, 61 } }));
    });
    scenes.add(QStringLiteral("search-no-results"),
        [](ScreenshotStage &stage) { searchPage(stage, QStringLiteral("quarterly"), std::nullopt, {}); });
    scenes.add(QStringLiteral("trash"), [](ScreenshotStage &stage) {
        auto source = std::make_shared<TrashPageSource>();
        source->visibleEntries = trashSamples();
        collectionPage(stage, source);
    });
    scenes.add(QStringLiteral("trash-empty"),
        [](ScreenshotStage &stage) { collectionPage(stage, std::make_shared<TrashPageSource>()); });
    scenes.add(QStringLiteral("recent"), [](ScreenshotStage &stage) {
        auto source = std::make_shared<RecentPageSource>();
        source->visibleEntries = sampleEntries({ { "meeting-notes.md", 2000, 0 }, { "budget.xlsx", 48213, 0 },
            { "Photos 2026/IMG_2107.jpg", 3145728, 1 }, { "podcast.mp3", 52300000, 2 },
            { "Projects/Halvane/presentation.pptx", 9600000, 3 }, { "interview.mp4", 184000000, 5 } });
        collectionPage(stage, source);
    });
    scenes.add(QStringLiteral("cleanup-trash"), [](ScreenshotStage &stage) {
        auto source = std::make_shared<TrashPageSource>();
        source->visibleEntries = trashSamples();
        auto *page = collectionPage(stage, source);
        // Needs collectionPage() to have run first, as that is where ensure() is called before
        // current() is asked here.
        showCleanupTrashDialog(page, FileBrowserContext::current().browser);
        // The dialog must already be open here, since openConfirmDialog() gives null when there is
        // none.
        stage.captureDialog(openConfirmDialog());
    });
}

} // namespace halvane
