/*
 * Wires the sync screens to the desktop: it fills the service bundle with folder pickers, an
 * rclone call and the caller's objects, and registers the pages. Where a picked folder or the
 * statistics come from is decided here, and the pages only call the bundle's functions. The route
 * factories hold the bundle by value, so later changes to the caller's bundle do not reach them.
 */
#include "sync/ui/sync_routes.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/daemon/rclone_worker.h"
#include "shell/entryactions/ui/remote_folder_picker_dialog.h"
#include "shell/ui/routing/route_table.h"
#include "sync/future_chain.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/ui/media_backup_list_page.h"
#include "sync/ui/sync_page.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>

namespace halvane {

namespace {

// The order decides: a profile with both a remote name and a managed user id counts as "rclone".
// Empty strings are treated like absent values, and a profile with neither ends up as
// "external_s3".
QString accountTypeOf(const StorageProfile &profile)
{
    if (profile.rcloneRemoteName && !profile.rcloneRemoteName->isEmpty())
        return QStringLiteral("rclone");
    if (profile.managedUserId && !profile.managedUserId->isEmpty())
        return QStringLiteral("managed");
    return QStringLiteral("external_s3");
}

QFuture<std::optional<QString>> pickLocalFolderWithDialog(QWidget *parent)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto *dialog = new QFileDialog(parent, QStringLiteral("Select folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // finished() arrives after accepting and after cancelling, so the promise is completed in both
    // cases.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
        const QStringList files = dialog->selectedFiles();
        // selectedFiles() can name the current folder even after a cancel, so the result code is
        // checked as well.
        promise->addResult(result == QDialog::Accepted && !files.isEmpty()
                ? std::optional<QString>(files.first())
                : std::nullopt);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

} // namespace

SyncUiServices SyncUiServices::withDesktopDefaults(SyncManager *manager, SyncTasksModel *model,
    AppSettings *settings, std::function<void(const QString &)> openRoute)
{
    SyncUiServices services;
    services.manager = manager;
    services.model = model;
    services.settings = settings;
    services.openRoute = std::move(openRoute);
    services.pickRemoteFolder = [](const QString &title, QWidget *parent) {
        return chainAfter(RemoteFolderPickerDialog::pick(title, parent), qApp,
            [](std::optional<RemoteFolderSelection> picked) {
                // A cancelled pick passes on as none. Both returns spell out the optional type
                // because the lambda's return type is deduced and must agree.
                if (!picked)
                    return QtFuture::makeReadyFuture(std::optional<PickedRemoteFolder>());
                return QtFuture::makeReadyFuture(std::optional<PickedRemoteFolder>(
                    PickedRemoteFolder { picked->path, accountTypeOf(picked->profile) }));
            });
    };
    services.pickLocalFolder = &pickLocalFolderWithDialog;
    services.rawStats = [] {
        return runInRcloneWorker([] {
            return callRcloneRpc(getRcloneBridge(), QStringLiteral("core/stats"), QJsonObject {}).reply;
        });
    };
    // The folder is read once; a later change of the daemon's settings does not reach this bundle.
    services.rcloneCacheDir = RcloneDaemon::instance().settings().cacheDir;
    return services;
}

void registerSyncRoutes(RouteTable &table, const SyncUiServices &services,
    const std::optional<SyncSettingsTable> &mediaBackupTable)
{
    table.registerPage(QStringLiteral("/sync"),
        [services](const RouteMatch &) -> QWidget * { return new SyncPage(services); });
    if (mediaBackupTable) {
        const SyncSettingsTable backups = *mediaBackupTable;
        table.registerPage(
            QStringLiteral("/mediaBackup"), [services, backups](const RouteMatch &) -> QWidget * {
                // Each opened page gets a fresh model and so a fresh read. The page needs the
                // model in its constructor, so the parent can only be set afterwards; from then on
                // the page deletes it.
                auto *model = new MediaBackupTasksModel(backups);
                auto *page = new MediaBackupListPage(model, services);
                model->setParent(page);
                return page;
            });
    }
}

} // namespace halvane
