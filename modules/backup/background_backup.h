#pragma once

#include "backup/background_service/background_service_hooks.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace halvane {

class BackupController;
class PhotoLibrary;
class ProfileState;
class TransferManager;

// The background instance's backup: a transfer manager, the picture-folder library and a
// controller with the stored choices, made while the instance prepares; each channel call then
// runs one pass. Outlives the instance's event loop.
class BackgroundBackup
{
public:
    struct Options
    {
        ProfileState *profiles = nullptr;
        // The picture folders (read at each pass).
        std::function<QStringList()> pictureFolders;
        // The run's conditions; none: always met.
        std::function<bool(bool requireBatteryNotLow, bool requireCharging, bool requireWifi)> constraintsMet;
    };

    explicit BackgroundBackup(Options options);
    ~BackgroundBackup();

    BackgroundServiceHooks hooks();
    BackupController *controller() const { return m_controller.get(); }

private:
    void prepare(BackgroundServiceState &state);

    Options m_options;
    std::unique_ptr<TransferManager> m_transfers;
    std::shared_ptr<PhotoLibrary> m_library;
    std::unique_ptr<BackupController> m_controller;
};

} // namespace halvane
