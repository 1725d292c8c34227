#include "background_instance.h"

#include "backup/background_backup.h"
#include "backup/background_service/background_service_entry.h"
#include "backup/folder_photo_library.h"
#include "core/settings/preferences_store.h"
#include "profiles/profile_state.h"

#include <QCoreApplication>

namespace halvane {

int runBackgroundInstance(int argc, char **argv)
{
    // Made first, so that everything below is gone before it.
    QCoreApplication application(argc, argv);
    BackgroundBackup::Options options;
    options.profiles = &ProfileState::instance();
    options.pictureFolders = [] {
        try {
            return pictureFolders(PreferencesStore::open(PreferencesStore::defaultFilePath()).get());
        } catch (...) {
            return pictureFolders(nullptr);
        }
    };
    BackgroundBackup backup(std::move(options));
    return runBackgroundService(argc, argv, backup.hooks());
}

} // namespace halvane
