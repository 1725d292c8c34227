/*
 * Carries out the file browser's commands on one page source and its controller: moves and copies,
 * selection, sorting, the cached-mode switch and the index rebuild dialogs. Sort settings are
 * written to the page first and take effect through reloadEntries. Steps that wait for an answer,
 * a move or a rebuild are chained with whenFinished, and the caller holds the future of a shared
 * promise that the last step finishes. The rebuild button and promptIndexRebuild share the same
 * question helpers.
 */
#include "shell/filebrowser/ui/browser_commands.h"

#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "core/settings/enum_labels.h"
#include "core/util/when_finished.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QSet>

namespace halvane {

QFuture<void> BrowserCommands::dropEntriesOnFolder(const FileEntryPtr &target, const FileEntryPtr &dragged)
{
    const auto moved = entriesForDrop(m_page->visibleEntries, m_browser->selectedKeys(), dragged);
    // The false keeps a refused drop quiet, for instance one onto the folder the entry already
    // lies in.
    return moveOrCopyEntriesTo(target, EntryOperationKind::move, false, moved);
}

QFuture<void> BrowserCommands::moveOrCopyEntriesTo(
    const FileEntryPtr &target, EntryOperationKind kind, bool showRefusal, const FileEntryList &entries)
{
    // A refusal returns a finished future just as a completed operation does, so callers cannot
    // tell the two apart by it.
    if (!target || !canMoveEntriesInto(entries, *target)) {
        if (showRefusal)
            showPlainToast(operationRefusalText(kind));
        return QtFuture::makeReadyFuture();
    }
    auto *browser = m_browser;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The callback holds the controller and copies of its arguments, not this, so it does not need
    // the BrowserCommands object to outlive the operation.
    whenFinished(m_browser->copyMoveRenameEntries(kind, entries, target), browser,
        [browser, kind, entries, done](bool ok) {
            // A failed move leaves its entries where they are; a done one already took them out
            // and announced it, so this page only catches up.
            if (ok && kind == EntryOperationKind::move)
                browser->removeEntriesFromListing(
                    entries, { .runAffectedSyncTasks = false, .sendRemovalNotice = false });
            // Finished after a failure as well: the future says that the operation has ended, not
            // that it worked.
            done->finish();
        });
    return done->future();
}

// Gives the entries in listing order, not in the order they were selected. Selected keys that the
// page does not show are left out.
FileEntryList BrowserCommands::selectedVisibleEntries() const
{
    FileEntryList selected;
    const QSet<QString> keys(m_browser->selectedKeys().begin(), m_browser->selectedKeys().end());
    for (const auto &entry : m_page->visibleEntries)
        if (keys.contains(entry->id))
            selected.append(entry);
    return selected;
}

void BrowserCommands::selectAllEntries()
{
    m_browser->selectAllEntries(m_page);
}

void BrowserCommands::applySortChoice(std::optional<EntrySortColumn> column, std::optional<EntrySortDirection> direction)
{
    // A missing value keeps the page's current one, so choosing only a direction leaves the column
    // alone.
    m_page->sortColumn = column.value_or(m_page->sortColumn);
    m_page->sortDirection = direction.value_or(m_page->sortDirection);
    if (!m_browser->indexMode()) {
        // The mode changes before the reload so that the reload already runs in cached mode with
        // the sort stored above.
        m_browser->setIndexMode(true);
        if (refreshHook)
            refreshHook();
        m_browser->reloadEntries(m_page);
        runScheduleIndexRebuild(true);
        showWarningToast(QStringLiteral("Switched to cached mode"));
        return;
    }
    m_browser->reloadEntries(m_page);
}

void BrowserCommands::toggleCachedMode()
{
    m_browser->setIndexMode(!m_browser->indexMode());
    if (!m_browser->indexMode()) {
        // Standard mode lists in name order only, so a sort chosen in cached mode is put back to
        // name, ascending, before the reload.
        m_page->sortColumn = EntrySortColumn::name;
        m_page->sortDirection = EntrySortDirection::asc;
        m_browser->reloadEntries(m_page);
        return;
    }
    m_browser->reloadEntries(m_page);
    if (refreshHook)
        refreshHook();
    runScheduleIndexRebuild(true);
}

// A hook that is set replaces the controller's index entirely. With neither of them, nothing
// happens.
void BrowserCommands::runScheduleIndexRebuild(bool askToRefreshResults)
{
    if (scheduleIndexRebuild)
        scheduleIndexRebuild(askToRefreshResults);
    else if (FileIndexModel *index = fileIndex())
        index->scheduleIndexRebuild(askToRefreshResults);
}

FileIndexModel *BrowserCommands::fileIndex() const
{
    return m_browser->services().fileIndex;
}

namespace {

const QString kCachedModeDialogIcon = QStringLiteral("cached");

QFuture<std::optional<bool>> askIndexQuestion(QWidget *context, const IndexPrompt &prompt)
{
    ConfirmDialogOptions options;
    if (prompt.confirmIcon)
        options.icon = browserGlyph(kCachedModeDialogIcon);
    return showConfirmDialog(context, prompt.confirmText, prompt.message, prompt.title, options);
}

// Runs onYes only after a yes; a no or a missing answer finishes the future at once. After a yes
// it finishes when the future from onYes does, so a caller can wait for the whole chain either
// way.
QFuture<void> afterAnswer(
    QFuture<std::optional<bool>> answer, QObject *context, std::function<QFuture<void>()> onYes)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    whenFinished(answer, context, [done, onYes](std::optional<bool> yes) {
        if (!yes.value_or(false)) {
            done->finish();
            return;
        }
        // This wait is tied to the application object, not to context, which may have a shorter
        // life.
        whenFinished(onYes(), QCoreApplication::instance(), [done] { done->finish(); });
    });
    return done->future();
}

// Ignores the query: "/folder/a?x=1" is tested as "/folder/a" and matches. The prefix includes its
// closing slash, so "/folders" does not match.
bool isFilesLocation(const QString &location)
{
    const QString path = location.section(QLatin1Char('?'), 0, 0);
    return path == QLatin1String("/") || path == QLatin1String("/folder")
        || path.startsWith(QLatin1String("/folder/"));
}

} // namespace

QFuture<void> BrowserCommands::showFileIndexRebuildDialog(QWidget *context)
{
    // Standard mode has no cache to rebuild, so the button just reloads. The returned future does
    // not wait for that reload.
    if (!m_browser->indexMode()) {
        m_browser->reloadEntries(m_page);
        return QtFuture::makeReadyFuture();
    }
    FileIndexModel *index = fileIndex();
    if (!index)
        return QtFuture::makeReadyFuture();
    if (index->isRebuilding()) {
        showPlainToast(QStringLiteral("Rebuild already running"));
        return QtFuture::makeReadyFuture();
    }
    const IndexPrompt rebuild { QStringLiteral("Cached mode rebuild"),
        QStringLiteral(
            "Do you want to rebuild the file cache? This will run in the background and depending on the "
            "amount of files might take couple seconds to several minutes.\n\nWould you like to start now?"),
        QStringLiteral("Rebuild"), true };
    const IndexPrompt display { QStringLiteral("Cache ready"),
        QStringLiteral(
            "Would you like to display the results?\n\nIf rebuild process was initiated from a different "
            "account, you will need to switch to that account in order to see the results."),
        QStringLiteral("Display"), true };
    // The callbacks run after this method has returned, so they take copies rather than this. The
    // shared pointer keeps the page source alive through the rebuild.
    auto *browser = m_browser;
    auto page = m_page;
    // Turns null if the widget is destroyed during the rebuild; the second question is then asked
    // without an owner.
    QPointer<QWidget> owner(context);
    return afterAnswer(askIndexQuestion(context, rebuild), browser, [index, browser, page, owner, display] {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        whenFinished(index->rebuildFileIndex(), browser, [index, browser, page, owner, display, done] {
            // A failed rebuild has been reported; there are no results to display.
            if (index->lastRebuildError()) {
                done->finish();
                return;
            }
            whenFinished(afterAnswer(askIndexQuestion(owner, display), browser,
                             [browser, page] {
                                 // The mode and the location may have changed while the rebuild
                                 // ran, so the mode is set again and the router is asked only now.
                                 browser->setIndexMode(true);
                                 AppRouter *router = AppRouter::instance();
                                 const bool here = router && isFilesLocation(router->currentLocation());
                                 // Reloads in place only when the router shows a files location
                                 // and this page is a root or folder page. Otherwise the results
                                 // are shown by going to the root.
                                 if (here && isFilesPage(*page))
                                     return browser->reloadEntries(page);
                                 if (router)
                                     router->push(QStringLiteral("/"));
                                 return QtFuture::makeReadyFuture();
                             }),
                browser, [done] { done->finish(); });
        });
        return done->future();
    });
}

QFuture<void> promptIndexRebuild(
    FileIndexModel &index, BrowserController &browser, const IndexPrompt &prompt, bool askToRefreshResults)
{
    // The callbacks outlive this call and keep plain pointers, so the index and the controller
    // must both exist until the last question is dealt with.
    FileIndexModel *model = &index;
    BrowserController *controller = &browser;
    return afterAnswer(askIndexQuestion(nullptr, prompt), model, [model, controller, askToRefreshResults] {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        whenFinished(model->rebuildFileIndex(), model, [model, controller, askToRefreshResults, done] {
            // The second question is skipped when the caller did not want it or when the rebuild
            // failed and left no new results to show.
            if (!askToRefreshResults || model->lastRebuildError()) {
                done->finish();
                return;
            }
            whenFinished(afterAnswer(askIndexQuestion(nullptr, FileIndexModel::cacheReadyPrompt()), model,
                             [controller] { return controller->reloadEntries(); }),
                model, [done] { done->finish(); });
        });
        return done->future();
    });
}

FileEntryPtr BrowserCommands::targetFolder() const
{
    if (m_page->folder)
        return m_page->folder;
    // A page without a folder gets a new root entry on each call, so compare such entries by
    // content, not by pointer. The type is needed because canMoveEntriesInto accepts only folders
    // as targets.
    auto root = makeFileEntry();
    root->type = QStringLiteral("folder");
    return root;
}

} // namespace halvane
