/*
 * Supplies the background service with a backup engine. The prepare hook builds the transfer
 * manager, the photo library and the controller; the pass hook then runs one backup with that
 * controller. The hooks hold a plain pointer to this object, so it must outlive them.
 */
#include "backup/background_backup.h"

#include "backup/background_service/background_service_state.h"
#include "backup/backup_controller.h"
#include "backup/backup_runs.h"
#include "backup/folder_photo_library.h"
#include "core/resources/app_directories.h"
#include "storage/object_store.h"
#include "transfers/transfer_manager.h"

namespace halvane {

BackgroundBackup::BackgroundBackup(Options options)
    : m_options(std::move(options))
{ }

BackgroundBackup::~BackgroundBackup()
{
    // The controller was given a plain pointer to the transfer manager, so it has to go first.
    m_controller.reset();
    m_transfers.reset();
}

BackgroundServiceHooks BackgroundBackup::hooks()
{
    BackgroundServiceHooks hooks;
    hooks.prepareBackup = [this](BackgroundServiceState &state) { prepare(state); };
    hooks.runBackupPass
        = [this](BackgroundServiceState &, const StorageProfile &profile, CancelToken cancel) {
              // A pass before prepare() gives a failed future instead of throwing at the caller.
              if (!m_controller)
                  return QtFuture::makeExceptionalFuture<bool>(
                      std::make_exception_ptr(std::runtime_error("The backup was not prepared")));
              return runBackgroundBackupPass(*m_controller, profile, cancel);
          };
    return hooks;
}

void BackgroundBackup::prepare(BackgroundServiceState &state)
{
    prepareAppDirectories();
    m_transfers = std::make_unique<TransferManager>(*m_options.profiles);
    m_library = std::make_shared<FolderPhotoLibrary>(m_options.pictureFolders);
    BackupServices services;
    services.library = m_library;
    services.store = [] { return backupObjectStore(); };
    // Both the state and its lock are held by reference, so the state must outlive the controller.
    services.currentProfile = [&state] { return state.currentProfile(); };
    services.transfers = m_transfers.get();
    services.lockHolder = &state.lock();
    services.constraintsMet = m_options.constraintsMet;
    m_controller = std::make_unique<BackupController>(std::move(services));
    m_controller->restoreBackupSettings();
}

} // namespace halvane
