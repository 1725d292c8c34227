/*
 * Registers the screenshot scenes of the transfers panel and the file fetch card. Each scene goes
 * through pageWithPanel, which refills one shared transfer manager with sample items, sets the
 * panel open or closed and shows a files page with made-up entries. The manager, the panel state
 * and the browser context outlive a scene, so pageWithPanel resets them each time and a scene
 * doesn't depend on which one ran before.
 */
#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/entries/entry_completion.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/file_browser_screenshot_samples.h"
#include "shell/filebrowser/ui/file_fetch_progress_card.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfers_panel_state.h"
#include "transfers/ui/transfers_panel.h"

#include <QApplication>
#include <QListView>
#include <QTimer>

namespace halvane {

namespace {

// Made at the first call and shared by all scenes. The application object must exist by then,
// since it becomes the parent.
TransferManager &sampleManager()
{
    // Goes with the application, before the statics.
    static auto *manager = new TransferManager(ProfileState::instance(), systemClock(), false, qApp);
    return *manager;
}

// The key doubles as the display name. A done count of nullopt means no progress is recorded,
// which differs from 0 bytes.
TransferItem sampleItem(const QString &key, TransferQueueStatus status, FileTransferType type, qint64 total,
    std::optional<qint64> done, int ageSeconds)
{
    TransferItem item;
    item.batchId = QStringLiteral("screenshotbat");
    item.remoteKey = key;
    item.displayName = key;
    item.status = status;
    item.transferType = type;
    // Every type other than upload is shown as a download.
    item.direction
        = type == FileTransferType::upload ? TransferDirection::upload : TransferDirection::download;
    // A larger age gives an earlier creation time, which sets the samples apart in time.
    item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
    item.totalBytes = total;
    item.doneBytes = done;
    return item;
}

// One item in each status, with the aggregate progress text of their batch.
void fillSampleTransfers(TransferManager &manager)
{
    // The manager still holds the items of an earlier scene, so they go first.
    manager.removeAllTransfers();
    // Must be the batch id that sampleItem writes, or the activity would belong to a batch without
    // items.
    manager.noteBatchActivity(QStringLiteral("screenshotbat"));
    const auto put = [&](const TransferItem &item) { manager.putTransfer(item); };
    // 67.5 of 184 million bytes puts this upload at about 37 %; the download after it stands at
    // about 76 %.
    put(sampleItem("Projects/Halvane/interview.mp4", TransferQueueStatus::inProgress,
        FileTransferType::upload, 184000000, 67500000, 40));
    put(sampleItem("Photos 2026/holiday.jpg", TransferQueueStatus::inProgress, FileTransferType::download,
        3145728, 2400000, 10));
    put(sampleItem(
        "annual-report.pdf", TransferQueueStatus::completed, FileTransferType::upload, 2480000, 2480000, 60));
    // Kept in a variable because the error text has to be set before the item is handed over.
    TransferItem failed = sampleItem(
        "Invoices/2026-11.pdf", TransferQueueStatus::error, FileTransferType::upload, 150500, 40000, 30);
    failed.error = QStringLiteral("Exception: Access Denied (403)");
    put(failed);
    put(sampleItem(
        "source.zip", TransferQueueStatus::canceled, FileTransferType::download, 72000000, 1000000, 20));
    put(sampleItem(
        "budget.xlsx", TransferQueueStatus::waiting, FileTransferType::upload, 48213, std::nullopt, 5));
    manager.enqueue(sampleItem(
        "podcast.mp3", TransferQueueStatus::queued, FileTransferType::upload, 52300000, std::nullopt, 2));
    // Sent once after the last item, so that listeners and the progress text see the full set.
    manager.notifyTransfersChanged();
    manager.publishTransferProgressText();
}

FileBrowserPage *pageWithPanel(ScreenshotStage &stage, bool open)
{
    stage.setProfile(ScreenshotStage::sampleS3Profile());
    TransferManager &manager = sampleManager();
    fillSampleTransfers(manager);
    // Set before the page exists, as its panel is built on this state. Closing is explicit because
    // an earlier scene may have left the panel open.
    if (open)
        TransfersPanelState::instance().openTransfersPanel();
    else
        TransfersPanelState::instance().closeTransfersPanel();
    auto &context = FileBrowserContext::ensure();
    context.browser->clearSelection();
    context.clipboard->clearClipboardAndSelection();
    auto source = std::make_shared<RootPageSource>();
    for (const char *name : { "Invoices/", "Photos 2026/", "Projects/", "annual-report.pdf", "budget.xlsx",
             "holiday.jpg", "interview.mp4", "meeting-notes.md", "podcast.mp3", "source.zip" }) {
        const QString key = QString::fromLatin1(name);
        // A trailing "/" makes the entry a folder, and folders get no size.
        auto entry = newFileEntry(key, std::nullopt, key.endsWith(QLatin1Char('/')));
        if (!entry->isFolder())
            entry->file_size = 2480000;
        source->visibleEntries.append(entry);
    }
    // Pages made for pictures get the panel the way start-up gives it to every listing.
    FileBrowserPageServices services;
    // Capturing the manager by reference is fine beyond this function, since it refers to the
    // application-long instance.
    services.makeTransfersPanel = [&manager](QWidget *layer) -> QWidget * {
        return new TransfersPanel(manager, TransfersPanelState::instance(), {}, layer);
    };
    auto *page = new FileBrowserPage(source, context.browser, context.clipboard, std::move(services));
    useSampleRows(page);
    stage.showInPageArea(page);
    return page;
}

} // namespace

void registerTransfersScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("transfers-panel"), [](ScreenshotStage &stage) { pageWithPanel(stage, true); });
    // The sheet shows three rows: the finished and failed ones are further down its list.
    scenes.add(QStringLiteral("transfers-panel-finished"), [](ScreenshotStage &stage) {
        // The cast gives null when the page has no panel of this type, and the scroll is then
        // skipped.
        auto *panel = qobject_cast<TransfersPanel *>(pageWithPanel(stage, true)->transfersPanel());
        if (panel)
            QTimer::singleShot(50, panel, [panel] { panel->listView()->scrollToBottom(); });
    });
    scenes.add(QStringLiteral("transfers-panel-closed"),
        [](ScreenshotStage &stage) { pageWithPanel(stage, false); });
    scenes.add(QStringLiteral("fetch-card"), [](ScreenshotStage &stage) {
        pageWithPanel(stage, false);
        // Has to follow pageWithPanel, which fills in the samples, so that the card appears
        // without transfers.
        sampleManager().removeAllTransfers();
        FileEntry entry;
        entry.id = QStringLiteral("Projects/Halvane/presentation.pptx");
        entry.name = QStringLiteral("presentation.pptx");
        entry.type = QStringLiteral("powerPoint");
        entry.file_size = 9600000;
        const OpenFetchCard card = showFileFetchProgressCard(entry, [] {});
        // 5912000 of 9600000 bytes, so the card stands at about 62 %.
        card.progress(5912000);
    });
}

} // namespace halvane
