#pragma once

#include "browser/file_entry.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class OfflineFilesController;
class TransferManager;

// The screens' side of the actions below; unset hooks do nothing.
struct EntryActionHooks
{
    std::function<void(const QString &text)> showToast;
    // A toast with one action ("Transfers").
    std::function<void(const QString &text, const QString &actionLabel, std::function<void()> action)> showToastWithAction;
    std::function<void(const QString &text)> showErrorToast;
    std::function<void()> openTransfersPanel;
    std::function<void()> clearSelection;
    // The root offline page drops the entries from its listing.
    std::function<void(const FileEntryList &entries)> removeEntriesFromListing;
    // The desktop's folder picker; none when cancelled.
    std::function<std::optional<QString>()> pickFolder;
    std::function<void()> hideLoadingOverlay;
    std::function<void()> closeRoute;
    // The sync tasks that a new entry affects.
    std::function<void(const FileEntryPtr &entry)> runSyncTasksAffectedByEntry;
};

struct OfflinePageKind
{
    bool offlinePage = false;
    // The root offline page (not one of its folders).
    bool rootOfflinePage = false;
    // The key of the open folder; none at the root.
    std::optional<QString> openFolderKey;
};

// "Make available offline" / "Available offline": removes the copies when the selection counts as
// offline, else makes the entries that are not offline yet available offline.
QFuture<void> toggleOfflineAction(OfflineFilesController &controller, const FileEntryList &entries,
    const OfflinePageKind &page, const EntryActionHooks &hooks);

// Asks for a local folder and uploads its files below the open folder (shown by its decrypted
// path), then runs the sync tasks the new folder affects. The future ends when the uploads have.
QFuture<void> pickAndUploadFolder(TransferManager &manager, const EntryActionHooks &hooks, bool closeAfterPick,
    const std::optional<QString> &openFolderPath);

} // namespace halvane
