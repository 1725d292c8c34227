#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"

#include <QDialog>
#include <QFuture>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;
class QPushButton;

namespace halvane {

class BrowserController;
class EntryClipboard;

// What an action runs with: the entries, the page that opened the sheet and its controller.
struct EntryActionRequest
{
    FileEntryList entries;
    QWidget *context = nullptr;
    std::optional<StorageProfile> profile;
    std::shared_ptr<ListingPageSource> page;
    BrowserController *browser = nullptr;
    EntryClipboard *clipboard = nullptr;
};

using EntryActionRunner = std::function<void(const EntryActionRequest &)>;

// Who runs each action. This module sets the ones it owns (rename, move, delete, restore, the
// version and properties screens); the transfers, previews and sharing set theirs. An action
// with no runner is not offered.
std::map<DriveContextAction, EntryActionRunner> &entryActionRunners();

// The sheet's tile text: "Open externally" for open, the menu labels otherwise.
QString entryActionItemLabel(DriveContextAction action, bool offline = false);

// The entry action sheet: a header naming the selection, then one tile per action.
class EntryActionsSheet : public QDialog
{
    Q_OBJECT

public:
    // offline: the toggle reads "Available offline" (the selection or the page is offline already).
    EntryActionsSheet(const FileEntryList &entries, const QList<DriveContextAction> &actions,
        QWidget *parent = nullptr, bool offline = false);

    std::optional<DriveContextAction> chosen() const { return m_chosen; }
    QStringList tileLabels() const;
    void choose(DriveContextAction action);

private:
    QList<DriveContextAction> m_actions;
    bool m_offline = false;
    QVBoxLayout *m_tiles;
    std::optional<DriveContextAction> m_chosen;
};

// "Objects delete": true when "Delete permanently" was pressed.
class DeleteAllVersionsDialog : public QDialog
{
    Q_OBJECT

public:
    DeleteAllVersionsDialog(const FileEntryList &entries, QWidget *parent = nullptr);
    static QString titleFor(const FileEntryList &entries);
    static QString messageFor(qsizetype count);
    QPushButton *deleteButton() const { return m_delete; }

private:
    QPushButton *m_delete;
};

// Whether the remote offers public links: false only when its features say "PublicLink": false.
QFuture<bool> rcloneShareFlag(const QString &remoteName);

// The offered actions of a page for the entries; the rclone share flag comes from the remote's
// features ("operations/fsinfo") for a single entry of an rclone profile.
QFuture<QList<DriveContextAction>> entryActionsFor(const FileEntryList &entries,
    const std::optional<StorageProfile> &profile, const ListingPageSource &page,
    bool hidePreviewActions = false);

// Opens the sheet and, once it has closed, runs the chosen action. No action: the toast
// "No valid actions for selected entries".
QFuture<void> showEntryActions(EntryActionRequest request, bool hidePreviewActions = false);

} // namespace halvane
