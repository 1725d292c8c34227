#pragma once

#include "storage/sync_settings_table.h"
#include "sync/ui/sync_ui_services.h"

namespace halvane {

class RouteTable;
class ScreenshotScenes;

// The screens' access to the media-backup table, for "/mediaBackup".
struct MediaBackupServices
{
    SyncUiServices sync;
    // "media_backup" of "media-backup.sql"; the page is not registered without it.
    std::optional<SyncSettingsTable> table;
};

// "/sync" and "/mediaBackup", built from what the application hands over.
void registerSyncRoutes(RouteTable &table, const SyncUiServices &services,
    const std::optional<SyncSettingsTable> &mediaBackupTable = std::nullopt);
// The sync page, the task editor with its dialogs, raw statistics and the media-backup page.
void registerSyncScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
