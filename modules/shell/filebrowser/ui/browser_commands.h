#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "core/settings/shared_enums.h"

#include <QFuture>

#include <memory>

namespace halvane {

class BrowserController;
class FileIndexModel;
struct IndexPrompt;

// The file browser's shared moves, sort changes and selection, acting on one page's source.
class BrowserCommands
{
public:
    BrowserCommands(BrowserController *browser, std::shared_ptr<ListingPageSource> page)
        : m_browser(browser)
        , m_page(std::move(page))
    { }

    BrowserController *browser() const { return m_browser; }
    const std::shared_ptr<ListingPageSource> &page() const { return m_page; }

    // The move of a drop: the selection when the dragged entry is part of it, else that entry.
    QFuture<void> dropEntriesOnFolder(const FileEntryPtr &target, const FileEntryPtr &dragged);
    // Moves or copies when allowed; a refusal is a toast only when asked for.
    QFuture<void> moveOrCopyEntriesTo(
        const FileEntryPtr &target, EntryOperationKind kind, bool showRefusal, const FileEntryList &entries);
    // Every visible entry selected, selection mode on.
    void selectAllEntries();
    FileEntryList selectedVisibleEntries() const;
    // A sort menu choice: in standard mode it switches to cached mode (the server lists in name
    // order only); in cached mode it reloads.
    void applySortChoice(std::optional<EntrySortColumn> column, std::optional<EntrySortDirection> direction);
    void toggleCachedMode();
    // The folder a footer button or upload targets: the page's folder, or the root entry.
    FileEntryPtr targetFolder() const;
    // The refresh/rebuild button: a reload in standard mode; in cached mode the rebuild behind
    // two questions ("Rebuild", then "Display"), refused while one runs. The future ends with
    // the last question's answer handled.
    QFuture<void> showFileIndexRebuildDialog(QWidget *context);
    FileIndexModel *fileIndex() const;

    // The index's prompt before cached mode (the controller's file index unless set; tests
    // count its calls) and the refresh of the storage figures (none yet).
    std::function<void(bool askToRefreshResults)> scheduleIndexRebuild;
    std::function<void()> refreshHook;

private:
    void runScheduleIndexRebuild(bool askToRefreshResults);

    BrowserController *m_browser;
    std::shared_ptr<ListingPageSource> m_page;
};

// The index's own prompt (never built, or older than an hour): on "Build"/"Rebuild" the rebuild
// runs, and when asked for, "Cache ready" offers to reload the listing.
QFuture<void> promptIndexRebuild(
    FileIndexModel &index, BrowserController &browser, const IndexPrompt &prompt, bool askToRefreshResults);

} // namespace halvane
