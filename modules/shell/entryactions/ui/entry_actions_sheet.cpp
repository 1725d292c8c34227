/*
 * Works out which actions a selection may be offered, shows them as a sheet of tiles and runs the
 * chosen one. showEntryActions drives this: entryActionsFor computes the list, EntryActionsSheet
 * records the choice, and the runner is looked up in entryActionRunners after the sheet has
 * finished. The runner map and the entry action services are process-wide, so other modules have
 * to add their runners before a list is computed, or their actions are left out. The runners
 * defined here mostly open a dialog and hand the confirmed work to the browser controller.
 */
#include "shell/entryactions/ui/entry_actions_sheet.h"

#include "browser/browser_controller.h"
#include "browser/entry_action_rules.h"
#include "browser/entry_clipboard.h"
#include "browser/ui/delete_confirm_dialog.h"
#include "browser/ui/name_dialog.h"
#include "core/logging/logger.h"
#include "core/settings/enum_labels.h"
#include "core/util/when_finished.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "shell/entryactions/ui/entry_action_feedback.h"
#include "shell/entryactions/ui/entry_action_icon.h"
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/entryactions/ui/entry_properties_dialog.h"
#include "shell/entryactions/versions_state.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/app_theme.h"
#include "transfers/offline/offline_files_controller.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The switch has no default, so compilers that check enum switches can point out a newly added
// action. The return after it covers values without a case. Some actions share an icon on purpose
// of meaning, such as delete_ and remove.
QString actionIconName(DriveContextAction action)
{
    using A = DriveContextAction;
    switch (action) {
    case A::open:
        return QStringLiteral("open-external");
    case A::preview:
    case A::previewAsText:
        return QStringLiteral("preview");
    case A::playMultiple:
        return QStringLiteral("play");
    case A::shareableLink:
        return QStringLiteral("share");
    case A::rename:
        return QStringLiteral("rename");
    case A::move:
        return QStringLiteral("move");
    case A::delete_:
    case A::remove:
        return QStringLiteral("delete");
    case A::restoreVersion:
        return QStringLiteral("restore");
    case A::deleteForever:
    case A::deleteVersionsForever:
        return QStringLiteral("delete-forever");
    case A::download:
        return QStringLiteral("download");
    case A::downloadZip:
        return QStringLiteral("zip");
    case A::showVersions:
        return QStringLiteral("versions");
    case A::toggleOffline:
        return QStringLiteral("offline");
    case A::showInfo:
        return QStringLiteral("info");
    }
    return QStringLiteral("file");
}

// Only a single entry is named; any other count is put into the text, so an empty list reads "0
// items selected".
QString selectionTitle(const FileEntryList &entries)
{
    if (entries.size() == 1)
        return entries.first()->displayName();
    return QStringLiteral("%1 items selected").arg(entries.size());
}

// Works on the map it is given and must not call entryActionRunners, because it runs while that
// function is still initialising its statics. try_emplace leaves a runner that is already present
// alone. A module that wants to replace one of these later has to assign it, since another
// try_emplace would have no effect.
void registerOwnRunners(std::map<DriveContextAction, EntryActionRunner> &runners)
{
    using A = DriveContextAction;
    runners.try_emplace(A::rename, [](const EntryActionRequest &r) {
        if (!r.browser || !r.profile || r.entries.isEmpty())
            return;
        // Only the first entry is renamed, whatever else is selected. An entry without a parent id
        // passes an empty string as its parent.
        const FileEntryPtr entry = r.entries.first();
        auto *dialog = new NameDialog(*r.browser, *r.profile, entry, entry->isFolder(),
            entry->parent_id.value_or(QString()), r.context);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // Nothing is moved here: the entries only go onto the clipboard, and without a clipboard the
    // action does nothing.
    runners.try_emplace(A::move, [](const EntryActionRequest &r) {
        if (r.clipboard)
            r.clipboard->startClipboard(r.entries);
    });
    runners.try_emplace(A::delete_, [](const EntryActionRequest &r) {
        if (!r.browser || !r.profile)
            return;
        auto *dialog = new DeleteConfirmDialog(*r.profile, r.entries.size(), r.context);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The controller is the receiver, so if it is destroyed while the dialog is open the slot
        // is dropped and never touches a dead pointer. The entries are copied because the request
        // is only a reference for the length of this call. Reading the dialog inside the slot
        // works because delete-on-close is deferred to the event loop.
        QObject::connect(
            dialog, &QDialog::finished, r.browser, [dialog, browser = r.browser, entries = r.entries](int) {
                if (dialog->choice() == DeleteConfirmDialog::Choice::remove)
                    browser->deleteEntries(entries);
                else if (dialog->choice() == DeleteConfirmDialog::Choice::hardDelete)
                    browser->hardDeleteEntries(entries);
            });
        dialog->open();
    });
    runners.try_emplace(A::restoreVersion, [](const EntryActionRequest &r) {
        if (!r.browser)
            return;
        BrowserController *browser = r.browser;
        // Runs without a confirmation. The selection is cleared only after the restore has
        // finished, and a false result clears it as well because the flag is ignored.
        whenFinished(
            browser->restoreEntries(r.entries), browser, [browser](bool) { browser->clearSelection(); });
    });
    runners.try_emplace(A::deleteForever, [](const EntryActionRequest &r) {
        if (!r.browser || !r.profile)
            return;
        auto *dialog = new DeleteConfirmDialog(*r.profile, r.entries.size(), r.context);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(
            dialog, &QDialog::finished, r.browser, [dialog, browser = r.browser, entries = r.entries](int) {
                // Unlike the delete_ runner, any choice other than cancelled leads to a hard
                // delete, so remove and hardDelete mean the same here.
                if (dialog->choice() != DeleteConfirmDialog::Choice::cancelled)
                    whenFinished(browser->hardDeleteEntries(entries), browser,
                        [browser](bool) { browser->clearSelection(); });
            });
        dialog->open();
    });
    runners.try_emplace(A::deleteVersionsForever, [](const EntryActionRequest &r) {
        if (!r.browser)
            return;
        // The try covers building and opening the dialog. The deletion itself starts later from
        // the accepted signal, outside this block, so its errors don't arrive here.
        try {
            auto *dialog = new DeleteAllVersionsDialog(r.entries, r.context);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(dialog, &QDialog::accepted, r.browser,
                [browser = r.browser, entries = r.entries] { browser->deleteAllVersionsOfEntries(entries); });
            dialog->open();
        } catch (const std::exception &error) {
            Logger::get(QStringLiteral("instance"))
                .severe(QStringLiteral("Delete all version error: ") + QString::fromUtf8(error.what()));
            showEntryActionErrorToast(QString::fromUtf8(error.what()));
        }
    });
    runners.try_emplace(A::showVersions, [](const EntryActionRequest &r) {
        // The route is built from the first entry's id alone. Without a router or an entry the
        // action quietly does nothing.
        if (AppRouter *router = AppRouter::instance(); router && !r.entries.isEmpty())
            router->push(versionsRouteFor(r.entries.first()->id));
    });
    // The first look is taken without a known head and without encryption info. A null operations
    // pointer is allowed when there is no browser, as the folder statistics then use their own
    // StorageOperations.
    runners.try_emplace(A::showInfo, [](const EntryActionRequest &r) {
        if (r.profile && !r.entries.isEmpty())
            buildEntryPropertiesText(r.context, *r.profile, r.entries.first(), std::nullopt, false,
                r.browser ? r.browser->services().storageOperations : nullptr);
    });
}

} // namespace

std::map<DriveContextAction, EntryActionRunner> &entryActionRunners()
{
    static std::map<DriveContextAction, EntryActionRunner> runners;
    // The static flag makes registration run exactly once, on the first call from anywhere, and
    // the comma expression only supplies a value to initialise it with. It must stay below the
    // map, which has to exist before it is filled. Callers get a mutable reference, and access to
    // the map is not locked.
    static const bool own = (registerOwnRunners(runners), true);
    (void)own;
    return runners;
}

QString entryActionItemLabel(DriveContextAction action, bool offline)
{
    if (action == DriveContextAction::open)
        return QStringLiteral("Open externally");
    return driveContextActionLabel(action, offline);
}

EntryActionsSheet::EntryActionsSheet(
    const FileEntryList &entries, const QList<DriveContextAction> &actions, QWidget *parent, bool offline)
    : QDialog(parent)
    , m_actions(actions)
    , m_offline(offline)
{
    setWindowTitle(selectionTitle(entries));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(0);
    auto *header = new QLabel(selectionTitle(entries), this);
    header->setMargin(15);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    QPalette divider = line->palette();
    // A window colour with lightness below 128 counts as dark, for example 45, and picks the
    // palette that the divider colour comes from. Gray is used when that palette has no "divider"
    // entry.
    divider.setColor(QPalette::WindowText,
        appPalette(palette().color(QPalette::Window).lightness() < 128)
            .value(QStringLiteral("divider"), Qt::gray));
    line->setPalette(divider);
    layout->addWidget(line);
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(0);
    for (const DriveContextAction action : actions) {
        auto *tile = new QToolButton(this);
        tile->setText(entryActionItemLabel(action, m_offline));
        tile->setAccessibleName(tile->text());
        // Only the offline toggle is tinted green, and only while the selection counts as offline;
        // the other tiles keep the default icon colour.
        const bool offlineOn = action == DriveContextAction::toggleOffline && m_offline;
        tile->setIcon(offlineOn ? entryActionIcon(actionIconName(action), QColor(0x43, 0xA0, 0x47))
                                : entryActionIcon(actionIconName(action)));
        tile->setIconSize(QSize(22, 22));
        tile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tile->setAutoRaise(true);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setMinimumHeight(44);
        tile->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding-left: 15px; }"));
        connect(tile, &QToolButton::clicked, this, [this, action] { choose(action); });
        m_tiles->addWidget(tile);
    }
    layout->addLayout(m_tiles);
    setMinimumWidth(360);
}

// Computed afresh from the stored actions with the same label function as the tiles, so the order
// and wording match what is on screen.
QStringList EntryActionsSheet::tileLabels() const
{
    QStringList labels;
    for (const DriveContextAction action : m_actions)
        labels.append(entryActionItemLabel(action, m_offline));
    return labels;
}

void EntryActionsSheet::choose(DriveContextAction action)
{
    // Must be set before accept, which emits finished synchronously; showEntryActions reads chosen
    // from that signal. A sheet closed in any other way leaves it empty, and then nothing runs.
    m_chosen = action;
    accept();
}

// Three entries give "Objects delete (3)", one gives its display name, and none gives an empty
// title.
QString DeleteAllVersionsDialog::titleFor(const FileEntryList &entries)
{
    if (entries.size() > 1)
        return QStringLiteral("Objects delete (%1)").arg(entries.size());
    return entries.isEmpty() ? QString() : entries.first()->displayName();
}

QString DeleteAllVersionsDialog::messageFor(qsizetype count)
{
    if (count > 1)
        return QStringLiteral(
            "This will delete all versions of selected objects permanently.\n\nWARNING: If these "
            "objects were restored or updated in the meantime this action will delete them anyway.");
    return QStringLiteral(
        "This will delete all versions of this object permanently.\n\nWARNING: If this object was "
        "restored or updated in the meantime this action will delete it anyway.");
}

DeleteAllVersionsDialog::DeleteAllVersionsDialog(const FileEntryList &entries, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(titleFor(entries));
    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(
        entryActionIcon(QStringLiteral("warning-orange"), QColor(0xFB, 0x8C, 0x00)).pixmap(24, 24));
    titleRow->addWidget(icon);
    titleRow->addSpacing(10);
    auto *title = new QLabel(titleFor(entries), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto *message = new QLabel(messageFor(entries.size()), this);
    message->setWordWrap(true);
    message->setMargin(20);
    layout->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_delete = new QPushButton(QStringLiteral("Delete permanently"), this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &QDialog::accept);
    // Takes nine tenths of the parent window, capped at 450: a 400 pixel window gives 360, and
    // from 500 upwards the cap applies. Without a parent, 800 is assumed, which also ends at 450.
    const int available = parent && parent->window() ? parent->window()->width() : 800;
    setFixedWidth(std::min(450, int(available * 0.9)));
}

QFuture<bool> rcloneShareFlag(const QString &remoteName)
{
    return runInRcloneWorker([remoteName] {
        const QJsonObject features
            = rcloneFsInfo(getRcloneBridge(), remoteName).reply.value(QStringLiteral("Features")).toObject();
        const QJsonValue link = features.value(QStringLiteral("PublicLink"));
        // A missing "Features" object, a missing key or a value that isn't a bool all count as
        // yes. Only an explicit false withholds sharing, so a remote that says nothing about links
        // still gets the action.
        return !(link.isBool() && !link.toBool());
    });
}

QFuture<QList<DriveContextAction>> entryActionsFor(const FileEntryList &entries,
    const std::optional<StorageProfile> &profile, const ListingPageSource &page, bool hidePreviewActions)
{
    const ListingKind kind = page.kind();
    const QList<DriveContextAction> pageActions = page.allowedActions;
    const auto previewable = entryActionServices().isPreviewable;
    // Offline copies can be made wherever an offline controller runs.
    const bool offline = entryActionServices().offlineFiles != nullptr;
    // Captures copies of everything it uses, including the page's kind and allowed actions,
    // because it may run after the caller's references and the page are gone.
    const auto decide = [=](bool shareFlag) {
        auto values = entryActionSheetValues(entries, profile ? &*profile : nullptr, kind, hidePreviewActions,
            shareFlag, [previewable](const FileEntry &entry) { return previewable && previewable(entry); });
        values.offline = offline;
        QList<DriveContextAction> offered;
        for (const DriveContextAction action : allowedEntryActions(pageActions, values)) {
            // The order given by the rules is kept. count is used because operator[] would insert
            // an empty runner and make the action look available from then on.
            if (entryActionRunners().count(action))
                offered.append(action);
        }
        return offered;
    };
    // The remote is asked only for exactly one entry of a profile that names an rclone remote and
    // has no managed user. Three selected entries on the same profile skip the call and are
    // decided at once with the share flag set to true.
    const bool askRemote = profile && profile->rcloneRemoteName && !profile->rcloneRemoteName->isEmpty()
        && (!profile->managedUserId || profile->managedUserId->isEmpty()) && entries.size() == 1;
    if (!askRemote)
        return QtFuture::makeReadyFuture(decide(true));
    // Without a context argument, the continuation may run on the worker's thread, so decide must
    // not touch widgets. A failed call skips decide and passes its error on through the future.
    return rcloneShareFlag(*profile->rcloneRemoteName).then(decide);
}

QFuture<void> showEntryActions(EntryActionRequest request, bool hidePreviewActions)
{
    // Held by shared pointer because QPromise can't be copied, while both callbacks below need it.
    // Each path has to finish it, or a caller waiting on the future would hang.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QObject *context = request.context ? static_cast<QObject *>(request.context) : qApp;
    if (!request.page) {
        promise->finish();
        return promise->future();
    }
    whenFinished(
        entryActionsFor(request.entries, request.profile, *request.page, hidePreviewActions), context,
        [request, promise](const QList<DriveContextAction> &actions) {
            if (actions.isEmpty())
                showEntryActionToast(QStringLiteral("No valid actions for selected entries"));
            OfflineFilesController *offline = entryActionServices().offlineFiles;
            // Chooses only the wording and tint of the toggle. Whether the toggle is offered was
            // already decided by entryActionsFor.
            const bool offlineLabel = offline
                && offline->selectionIsOffline(request.entries, request.page && request.page->isOffline());
            auto *sheet = new EntryActionsSheet(request.entries, actions, request.context, offlineLabel);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(sheet, &QDialog::finished, sheet, [sheet, request, promise](int) {
                // The action runs once the sheet is gone, in the page's context.
                if (const auto chosen = sheet->chosen()) {
                    // Looked up again with find, since calling an empty runner made by operator[]
                    // would throw.
                    const auto runner = entryActionRunners().find(*chosen);
                    if (runner != entryActionRunners().end())
                        runner->second(request);
                }
                // Marks the end of the sheet and the start of the action, not its completion: a
                // runner that opens a dialog returns while that dialog is still on screen.
                promise->finish();
            });
            sheet->open();
        },
        // A failing features call opens no menu; the error goes to the unhandled-error report.
        [promise](const QString &error) {
            Logger::get(QStringLiteral("instance")).severe(QStringLiteral("Unhandled error: ") + error);
            // Finishes normally after a failure too, so a waiting caller is released but can't
            // tell this from a sheet closed without a choice.
            promise->finish();
        });
    return promise->future();
}

} // namespace halvane
