#include "backup_feature.h"

#include "app_context.h"

#include "backup/backup_controller.h"
#include "backup/folder_photo_library.h"
#include "backup/systemd_backup_service.h"
#include "core/desktop/native_channel_foreground.h"
#include "core/desktop/notification_service.h"
#include "core/logging/logger.h"
#include "core/resources/app_directories.h"
#include "core/resources/translation_loader.h"
#include "core/settings/preferences_store.h"
#include "core/startup/named_lock.h"
#include "media/thumbnail_store.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "shell/ui/routing/app_router.h"
#include "storage/object_store.h"
#include "storage/storage_error.h"
#include "sync/dbus_device_conditions.h"
#include "transfers/transfer_manager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace halvane {

namespace {

// The notification of foreground runs; one id of its own.
constexpr int kBackupNotificationId = 4242;

// The current profile's store, opened on first use (and again after a switch).
std::shared_ptr<ObjectStore> currentProfileStore()
{
    const std::optional<StorageProfile> profile = ProfileState::instance().current();
    if (!profile)
        throw StorageError(QStringLiteral("No current profile for the backup"));
    const QString id = profileIdWithoutEncryptionKey(*profile);
    if (auto open = objectStoreByName(objectStoreNameForProfile(id)))
        return open;
    return openUploadedAssetStore(appSupportFolder(), id);
}

} // namespace

BackupFeature::BackupFeature() = default;
BackupFeature::~BackupFeature() = default;

std::unique_ptr<BackupFeature> makeBackupFeature(AppContext &context)
{
    auto feature = std::make_unique<BackupFeature>();
    feature->runLock = std::make_unique<LockHolder>();
    feature->testLock = std::make_unique<LockHolder>();
    feature->foreground = std::make_shared<ForegroundServiceClient>(
        std::make_shared<SystemdBackupService>(
            SystemdBackupService::defaultUnitFolder(), QCoreApplication::applicationFilePath()),
        [] { return std::optional<qint64>(1); },
        TranslationLoader::instance().translate(
            QStringLiteral("backup_background_service_default_notification")));

    PreferencesStore *preferences = context.preferences.get();
    BackupServices services;
    services.library
        = std::make_shared<FolderPhotoLibrary>([preferences] { return pictureFolders(preferences); },
            [preferences] {
                // The desktop's "settings" for the library: the first picture folder in the file manager.
                const QStringList folders = pictureFolders(preferences);
                if (!folders.isEmpty())
                    QDesktopServices::openUrl(QUrl::fromLocalFile(folders.first()));
            });
    services.store = currentProfileStore;
    services.currentProfile = [] { return ProfileState::instance().current(); };
    services.foreground = feature->foreground;
    services.transfers = context.transfers.get();
    services.lockHolder = feature->runLock.get();
    NotificationService *notifications = context.notifications.get();
    if (notifications) {
        services.showNotification = [notifications](const QString &title) {
            notifications->showProgressNotification(
                title, NotificationAction::media_backup, kBackupNotificationId);
        };
        services.cancelNotification
            = [notifications] { notifications->cancelLocalNotification(kBackupNotificationId); };
    }
    // The same power and network readings as sync's conditions.
    auto conditions = std::make_shared<DbusDeviceConditions>();
    services.constraintsMet = [conditions](bool batteryNotLow, bool charging, bool wifi) {
        try {
            return checkSyncConstraints(Logger::get(QString::fromLatin1(kBackupLoggerName)),
                conditions->readNow(), batteryNotLow, charging, wifi);
        } catch (const std::exception &error) {
            Logger::get(QString::fromLatin1(kBackupLoggerName))
                .warning(QStringLiteral("Backup conditions unknown"), QString::fromUtf8(error.what()));
            return false;
        }
    };
    services.makeThumbnail
        = [](const StorageProfile &profile, const FileEntry &entry, const QString &localFile) {
              if (isRcloneProfile(profile))
                  return;
              ThumbnailStore(profile).generateAndCacheThumbnail(
                  entry, CachedMediaFile { localFile, std::nullopt }, true);
          };
    feature->controller = std::make_unique<BackupController>(std::move(services));

    feature->screens.controller = feature->controller.get();
    feature->screens.testLockHolder = feature->testLock.get();
    feature->screens.preferences = preferences;
    feature->screens.push = [](const QString &location, std::any extra) {
        if (AppRouter *router = AppRouter::instance())
            router->push(location, std::move(extra));
    };
    return feature;
}

} // namespace halvane
