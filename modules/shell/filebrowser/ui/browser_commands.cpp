#include "shell/filebrowser/ui/browser_commands.h"

#include "browser/browser_controller.h"
#include "core/settings/enum_labels.h"
#include "core/util/when_finished.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/ui/feedback/toasts.h"

#include <QPromise>
#include <QSet>

namespace halvane {

QFuture<void> BrowserCommands::dropEntriesOnFolder(const FileEntryPtr &target, const FileEntryPtr &dragged)
{
    const auto moved = entriesForDrop(m_page->visibleEntries, m_browser->selectedKeys(), dragged);
    return moveOrCopyEntriesTo(target, EntryOperationKind::move, false, moved);
}

QFuture<void> BrowserCommands::moveOrCopyEntriesTo(
    const FileEntryPtr &target, EntryOperationKind kind, bool showRefusal, const FileEntryList &entries)
{
    if (!target || !canMoveEntriesInto(entries, *target)) {
        if (showRefusal)
            showPlainToast(operationRefusalText(kind));
        return QtFuture::makeReadyFuture();
    }
    auto *browser = m_browser;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    whenFinished(m_browser->copyMoveRenameEntries(kind, entries, target), browser, [browser, kind, entries, done] {
        if (kind == EntryOperationKind::move)
            browser->removeEntriesFromListing(entries);
        done->finish();
    });
    return done->future();
}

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
    m_page->sortColumn = column.value_or(m_page->sortColumn);
    m_page->sortDirection = direction.value_or(m_page->sortDirection);
    if (!m_browser->indexMode()) {
        m_browser->setIndexMode(true);
        if (refreshHook)
            refreshHook();
        m_browser->reloadEntries(m_page);
        if (scheduleIndexRebuild)
            scheduleIndexRebuild(true);
        showWarningToast(QStringLiteral("Switched to cached mode"));
        return;
    }
    m_browser->reloadEntries(m_page);
}

void BrowserCommands::toggleCachedMode()
{
    m_browser->setIndexMode(!m_browser->indexMode());
    if (!m_browser->indexMode()) {
        m_page->sortColumn = EntrySortColumn::name;
        m_page->sortDirection = EntrySortDirection::asc;
        m_browser->reloadEntries(m_page);
        return;
    }
    m_browser->reloadEntries(m_page);
    if (refreshHook)
        refreshHook();
    if (scheduleIndexRebuild)
        scheduleIndexRebuild(true);
}

FileEntryPtr BrowserCommands::targetFolder() const
{
    if (m_page->folder)
        return m_page->folder;
    auto root = makeFileEntry();
    root->type = QStringLiteral("folder");
    return root;
}

} // namespace halvane
