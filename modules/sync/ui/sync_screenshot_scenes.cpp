/*
 * Registers named scenes that put the sync and media-backup screens into a prepared state so they
 * can be captured as pictures. One set of sample tables, a model and a manager is built on first
 * use and shared by the scenes, and the service callbacks are stubs that answer at once with
 * nothing. Page scenes show a widget in the stage and pump events until it reports its content.
 * Dialog scenes that use the editor write an edit state into the shared model first, because the
 * editor reads it while it is being built.
 */
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/ui/media_backup_list_page.h"
#include "sync/ui/sync_page.h"
#include "sync/ui/sync_routes.h"
#include "sync/ui/sync_task_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

namespace halvane {

namespace {

// Pumps events because loading finishes through the event loop, which a blocking wait would hold
// up. It gives up after 300 rounds of about 10 ms at most, roughly 3 seconds, and returns the same
// way in both cases, so a caller can't tell a timeout from success.
void settle(const std::function<bool()> &done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString sampleFolder()
{
    // Never deleted, so the QTemporaryDir destructor can't remove the folder from under open
    // tables. Callers add their own suffix, such as "/sync" or "/empty", to keep the contents
    // apart.
    static auto *dir = new QTemporaryDir;
    return dir->path();
}

// A table with three sample tasks, a model and a manager that runs nothing.
struct SampleSync
{
    // Order matters here: members are initialised from top to bottom, the model takes the table
    // and the manager takes both. The rows are inserted later, in the constructor body.
    SyncSettingsTable table = SyncSettingsTable::syncTasks(sampleFolder() + QStringLiteral("/sync"));
    SyncSettingsTable backups
        = SyncSettingsTable::mediaBackupTasks(sampleFolder() + QStringLiteral("/backup"));
    SyncTasksModel model { table };
    SyncManager manager { table, &model, services() };

    static SyncManagerServices services()
    {
        SyncManagerServices s;
        s.runJob = [](const SyncJobArguments &) { return RcloneRpcResult {}; };
        s.stopGroup = [](const QString &) {};
        return s;
    }

    SampleSync()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        SyncTask photos;
        photos.sourceRemote = QStringLiteral("/home/ana/Pictures");
        photos.dstRemote = QStringLiteral("halvane-s3:photos/backup");
        photos.mode = SyncModeRclone::copy;
        photos.syncEvery = std::chrono::seconds(3600);
        // Synced 1800 seconds ago with an interval of 3600, so half the interval is left whenever
        // the scene runs.
        photos.lastSynced = now.addSecs(-1800);
        photos.lastExecuted = photos.lastSynced;
        photos.fileWatcher = true;

        SyncTask projects;
        projects.sourceRemote = QStringLiteral("/home/ana/projects");
        projects.dstRemote = QStringLiteral("box:projects");
        projects.mode = SyncModeRclone::bisync;
        projects.lastSynced = now.addSecs(-86400 * 2);
        // The last run is ten minutes old but the last success two days, which fits the three
        // failures and the error below.
        projects.lastExecuted = now.addSecs(-600);
        projects.failureCount = 3;
        projects.error
            = QStringLiteral("Exception: bisync aborted: prior lock file found: "
                             "/home/ana/.cache/halvane/rclone/bisync/home_ana_projects..box_projects.lck");

        SyncTask music;
        music.sourceRemote = QStringLiteral("gdrive:Music");
        music.dstRemote = QStringLiteral("/media/ana/usb/Music");
        music.mode = SyncModeRclone::sync;
        music.enabled = false;

        // Waiting on each insert writes the rows in this order and has them in place before the
        // constructor returns.
        for (const SyncTask &task : { photos, projects, music })
            insertSyncTask(table, task).waitForFinished();
        insertSyncTask(backups, music).waitForFinished();
    }
};

// Kept for the whole run and never destroyed: the picture tool exits without tearing down
// database workers behind the application's back.
SampleSync &sample()
{
    static SampleSync *sync = new SampleSync;
    return *sync;
}

SyncUiServices sampleServices()
{
    SampleSync &s = sample();
    SyncUiServices services;
    services.manager = &s.manager;
    services.model = &s.model;
    services.openRoute = [](const QString &) {};
    // Both pickers answer with an empty optional, which the editor takes as a cancelled choice and
    // leaves its state alone.
    services.pickRemoteFolder = [](const QString &, QWidget *) {
        return QtFuture::makeReadyFuture(std::optional<PickedRemoteFolder>());
    };
    services.pickLocalFolder = [](QWidget *) { return QtFuture::makeReadyFuture(std::optional<QString>()); };
    services.rawStats = [] { return QtFuture::makeReadyFuture(QJsonObject {}); };
    services.rcloneCacheDir = QStringLiteral("/home/ana/.cache/halvane/rclone");
    return services;
}

SyncTaskDialog *editorFor(ScreenshotStage &stage, const SyncTaskEditState &state, bool existing)
{
    SampleSync &s = sample();
    // Must come before the dialog is constructed, since its constructor fills the widgets from
    // this state. The state is shared, so each call replaces what the previous scene left.
    s.model.editState() = state;
    SyncCardTable table { s.table, [] { return QtFuture::makeReadyFuture(); } };
    std::optional<SyncTask> task;
    // Takes the second task in the model. With a shorter list value() gives a default task, so a
    // scene that wants real data has to wait for the model first.
    if (existing)
        task = s.model.tasks().value(1);
    auto *dialog = new SyncTaskDialog(task, sampleServices(), table, &stage.root());
    dialog->show();
    return dialog;
}

// Constraints, watcher and delete limit stay unset, so the editor shows its own fallbacks for
// them. The 5400 second interval reads as 1 hour 30 minutes in the interval dialog.
SyncTaskEditState sampleEdit(SyncModeRclone mode)
{
    SyncTaskEditState state;
    state.mode = mode;
    state.source = QStringLiteral("/home/ana/projects");
    state.destination = QStringLiteral("halvane-s3:work/projects");
    state.destinationKind = QStringLiteral("external_s3");
    state.interval = std::chrono::seconds(5400);
    state.filter = QStringLiteral("- .git/**\nnode_modules/\n*.tmp");
    return state;
}

} // namespace

void registerSyncScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("sync"), [](ScreenshotStage &stage) {
        auto *page = new SyncPage(sampleServices());
        stage.showInPageArea(page);
        settle([page] { return !page->cards().isEmpty(); });
    });
    scenes.add(QStringLiteral("sync-empty"), [](ScreenshotStage &stage) {
        // Static, so the table and model are still there after this function returns and the page
        // is on show.
        static auto *empty
            = new SyncSettingsTable(SyncSettingsTable::syncTasks(sampleFolder() + QStringLiteral("/empty")));
        static auto *model = new SyncTasksModel(*empty);
        SyncUiServices services = sampleServices();
        services.model = model;
        auto *page = new SyncPage(services);
        stage.showInPageArea(page);
        settle([page] { return page->showsEmptyState(); });
    });
    scenes.add(QStringLiteral("sync-task-dialog"), [](ScreenshotStage &stage) {
        stage.captureDialog(editorFor(stage, sampleEdit(SyncModeRclone::sync), false));
    });
    scenes.add(QStringLiteral("sync-task-dialog-two-way"), [](ScreenshotStage &stage) {
        // The editor is opened on the task at index 1, so at least two tasks must be loaded before
        // editorFor() runs.
        settle([] { return sample().model.tasks().size() > 1; });
        (void)sample().model.loadSyncTasks();
        settle([] { return !sample().model.loading(); });
        stage.captureDialog(editorFor(stage, sampleEdit(SyncModeRclone::bisync), true));
    });
    scenes.add(QStringLiteral("sync-filter"), [](ScreenshotStage &stage) {
        // The editor is the parent of the filter dialog, so it has to exist even though the dialog
        // is what gets captured.
        SyncTaskDialog *editor = editorFor(stage, sampleEdit(SyncModeRclone::sync), false);
        stage.captureDialog(editor->openFilterDialog());
    });
    scenes.add(QStringLiteral("sync-constraints"), [](ScreenshotStage &stage) {
        SyncTaskDialog *editor = editorFor(stage, sampleEdit(SyncModeRclone::copy), false);
        stage.captureDialog(editor->openConstraintsDialog());
    });
    scenes.add(QStringLiteral("sync-interval"), [](ScreenshotStage &stage) {
        SyncTaskDialog *editor = editorFor(stage, sampleEdit(SyncModeRclone::copy), false);
        stage.captureDialog(editor->openIntervalDialog());
    });
    scenes.add(QStringLiteral("sync-max-delete"), [](ScreenshotStage &stage) {
        SyncTaskDialog *editor = editorFor(stage, sampleEdit(SyncModeRclone::bisync), false);
        stage.captureDialog(editor->openMaxDeletePicker());
    });
    scenes.add(QStringLiteral("sync-raw-stats"), [](ScreenshotStage &stage) {
        // The figures roughly agree with each other: 73400320 bytes in 12.4 seconds is about 5.92
        // million bytes per second.
        const QJsonObject stats { { "bytes", 73400320 }, { "checks", 412 }, { "deletes", 0 },
            { "elapsedTime", 12.4 }, { "errors", 0 }, { "speed", 5921433.2 }, { "transfers", 18 },
            { "totalTransfers", 24 },
            { "transferring",
                QJsonArray { QJsonObject { { "name", "photos/2024/harbour.jpg" }, { "percentage", 64 },
                    { "group", "6f1c2a" } } } } };
        auto *dialog = new SyncRawStatsDialog(stats, &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("media-backup"), [](ScreenshotStage &stage) {
        auto *model = new MediaBackupTasksModel(sample().backups);
        auto *page = new MediaBackupListPage(model, sampleServices());
        // The page takes the model in its constructor, so ownership can pass to the page only
        // afterwards; the model then goes away with it.
        model->setParent(page);
        stage.showInPageArea(page);
        settle([page] { return !page->cards().isEmpty(); });
    });
    scenes.add(QStringLiteral("media-backup-empty"), [](ScreenshotStage &stage) {
        static auto *empty = new SyncSettingsTable(
            SyncSettingsTable::mediaBackupTasks(sampleFolder() + QStringLiteral("/backup-empty")));
        auto *model = new MediaBackupTasksModel(*empty);
        auto *page = new MediaBackupListPage(model, sampleServices());
        model->setParent(page);
        stage.showInPageArea(page);
        settle([page] { return page->showsEmptyState(); });
    });
}

} // namespace halvane
