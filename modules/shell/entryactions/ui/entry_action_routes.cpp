/*
 * Connects listing pages to the action sheet and registers the page factories for the local picker
 * and the versions screen. Each factory checks its input first and throws RouteBuildError instead
 * of building a half-configured page.
 */
#include "shell/entryactions/ui/entry_action_routes.h"

#include "profiles/profile_state.h"
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/entryactions/ui/local_path_picker_page.h"
#include "shell/entryactions/ui/versions_page.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/routing/route_table.h"

#include <QVariantMap>

namespace halvane {

void showPageEntryActions(FileBrowserPage &page, const FileEntryList &entries)
{
    (void)showEntryActions(entryActionRequestFor(&page, entries, page.page()));
}

void registerEntryActionRoutes(RouteTable &table, const AppServices &)
{
    table.registerPage(QStringLiteral("/file-browser"), [](const RouteMatch &match) -> QWidget * {
        // The pointer form of any_cast gives null on a type mismatch, so the two accepted payloads
        // can be tried in turn.
        if (const auto *request = std::any_cast<LocalPickerRequest>(&match.extra))
            return new LocalPathPickerPage(*request);
        // A bare settings map is wrapped into a request whose second member stays empty.
        if (const auto *settings = std::any_cast<QVariantMap>(&match.extra))
            return new LocalPathPickerPage(LocalPickerRequest { *settings, {} });
        throw RouteBuildError("The local picker needs its settings");
    });
    table.registerPage(QStringLiteral("/versions/:id"), [](const RouteMatch &match) -> QWidget * {
        const auto key = versionsKeyFromRouteId(match.pathParameter(QStringLiteral("id")));
        if (!key)
            throw RouteBuildError("Not a versions route id");
        // The profile is read when the route is built, not when it is registered.
        const auto profile = ProfileState::instance().current();
        if (!profile)
            throw RouteBuildError("The versions screen needs a profile");
        return new VersionsPage(*key, *profile);
    });
}

} // namespace halvane
