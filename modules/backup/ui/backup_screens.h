#pragma once

#include <QString>

#include <any>
#include <functional>

namespace halvane {

class BackupController;
class LockHolder;
class PreferencesStore;
class RouteTable;

// What the backup screens need, made once by the app and handed over when the routes register.
struct BackupScreens
{
    BackupController *controller = nullptr;
    // The holder the "/test" page takes the named lock with (not the runs' holder).
    LockHolder *testLockHolder = nullptr;
    // Where the picture folders are kept.
    PreferencesStore *preferences = nullptr;
    // Pushes a route with its extra.
    std::function<void(const QString &location, std::any extra)> push;
};

// "/backupController", "/backupAlbumSelection", "/backupAlbumPreview" and "/test".
void registerBackupRoutes(RouteTable &table, const BackupScreens &screens);

// The translated text of a key.
QString backupText(const QString &key);

} // namespace halvane
