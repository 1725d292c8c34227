#pragma once

namespace halvane {

class RouteTable;
struct AppServices;

// "/trash", "/recent" and "/search" over the services' browser context (the app-wide one when
// none is given). The file index's prompts are wired once by the file browser's feedback.
void registerSearchRoutes(RouteTable &table, const AppServices &services);

} // namespace halvane
