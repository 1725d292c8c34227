#pragma once

#include <memory>

namespace halvane {

class SyncManager;
class SyncTasksModel;
class RouteTable;
struct AppContext;

// Sync tasks in the assembled application: the task table's model and the manager over the
// daemon, the desktop's watchers, conditions and notifications.
struct SyncFeature
{
    std::unique_ptr<SyncTasksModel> model;
    std::unique_ptr<SyncManager> manager;

    SyncFeature();
    ~SyncFeature();
};

// Made once the transfer manager and the notifications exist; follows the transfer manager's new
// entries and profile switches, and starts scheduling 5 s after start-up when the setting asks.
std::unique_ptr<SyncFeature> makeSyncFeature(AppContext &context);
void registerSyncFeature(RouteTable &table, AppContext &context);

} // namespace halvane
