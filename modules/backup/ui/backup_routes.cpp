/*
 * Ties the backup pages to their paths in the route table. Each builder lambda keeps its own copy
 * of the screens struct, or a pointer taken from it, so the struct passed in may go away after
 * registration, while the objects it points to must live as long as the routes can be opened.
 */
#include "backup/backup_controller.h"
#include "backup/ui/backup_album_preview_page.h"
#include "backup/ui/backup_album_selection_page.h"
#include "backup/ui/backup_controller_page.h"
#include "backup/ui/backup_screens.h"
#include "backup/ui/playground_page.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

void registerBackupRoutes(RouteTable &table, const BackupScreens &screens)
{
    table.registerPage(QStringLiteral("/backupController"),
        [screens](const RouteMatch &) { return new BackupControllerPage(screens); });
    table.registerPage(QStringLiteral("/backupAlbumSelection"),
        [screens](const RouteMatch &) { return new BackupAlbumSelectionPage(screens); });
    table.registerPage(QStringLiteral("/backupAlbumPreview"), [screens](const RouteMatch &match) {
        return new BackupAlbumPreviewPage(
            screens.controller->services().library, match.requireExtra<QString>());
    });
    // Without a holder the path stays unregistered, since the page's buttons use the holder
    // without a null check.
    if (screens.testLockHolder) {
        table.registerPage(QStringLiteral("/test"),
            [holder = screens.testLockHolder](const RouteMatch &) { return new PlaygroundPage(holder); });
    }
}

} // namespace halvane
