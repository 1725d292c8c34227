#pragma once

#include "backup/ui/backup_screens.h"

#include <memory>

namespace halvane {

class BackupController;
class ForegroundServiceClient;
class LockHolder;
class RouteTable;
struct AppContext;

// Photo backup in the assembled application: the runs' lock holder, the playground's own holder,
// the foreground service behind the systemd user timer, and the controller over the
// picture-folder library and the current profile's uploaded-asset store.
struct BackupFeature
{
    std::unique_ptr<LockHolder> runLock;
    std::unique_ptr<LockHolder> testLock;
    std::shared_ptr<ForegroundServiceClient> foreground;
    std::unique_ptr<BackupController> controller;
    BackupScreens screens;

    BackupFeature();
    ~BackupFeature();
};

// Made once the transfer manager and the notifications exist.
std::unique_ptr<BackupFeature> makeBackupFeature(AppContext &context);

} // namespace halvane
