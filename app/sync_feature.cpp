/*
 * Assembles the sync task model and the manager that works on it, and connects the manager to
 * published transfers, profile switches and the background switch. Model and manager are built
 * over the same settings table. Route registration is a separate call that needs the finished
 * feature in the context.
 */
#include "sync_feature.h"

#include "app_context.h"

#include "core/resources/app_directories.h"
#include "core/settings/app_settings.h"
#include "core/startup/delayed_jobs.h"
#include "profiles/profile_controller.h"
#include "shell/ui/routing/app_router.h"
#include "storage/sync_settings_table.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/ui/sync_routes.h"
#include "sync/ui/sync_ui_services.h"
#include "transfers/transfer_manager.h"

namespace halvane {

// Constructor and destructor are defined here because the header only forward-declares the two
// types, and unique_ptr needs them complete to delete them.
SyncFeature::SyncFeature() = default;
SyncFeature::~SyncFeature()
{
    // The manager was given a plain pointer to the model, so it has to go first.
    manager.reset();
    model.reset();
}

std::unique_ptr<SyncFeature> makeSyncFeature(AppContext &context)
{
    auto feature = std::make_unique<SyncFeature>();
    const SyncSettingsTable table = SyncSettingsTable::syncTasks(appSupportFolder());
    feature->model = std::make_unique<SyncTasksModel>(table);
    feature->manager = std::make_unique<SyncManager>(table, feature->model.get(),
        SyncManagerServices::desktop(context.notifications.get(), context.settings));
    SyncManager *manager = feature->manager.get();
    QObject::connect(
        context.transfers.get(), &TransferManager::entryPublished, manager, &SyncManager::onEntryPublished);
    // Another profile's watchers belong to tasks of its remotes.
    QObject::connect(context.profiles.get(), &ProfileController::profileSwitched, manager,
        [manager](const StorageProfile &) { manager->cancelAllSyncWatchers(); });
    // Scheduling starts after both connections are made, so published entries and profile switches
    // already reach the manager by then.
    if (context.settings && context.settings->startSyncAfterAppStarts())
        manager->startSyncScheduling();
    context.services.setSyncProcess = [manager](bool on) { manager->setSyncProcess(on); };
    return feature;
}

void registerSyncFeature(RouteTable &table, AppContext &context)
{
    if (!context.sync)
        return;
    registerSyncRoutes(table,
        SyncUiServices::withDesktopDefaults(context.sync->manager.get(), context.sync->model.get(),
            context.settings,
            [](const QString &route) {
                // The router is looked up at each navigation, so routes can be registered before
                // it exists; without one the request is dropped.
                if (AppRouter *router = AppRouter::instance())
                    router->push(route);
            }),
        SyncSettingsTable::mediaBackupTasks(appSupportFolder()));
}

} // namespace halvane
