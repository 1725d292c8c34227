#pragma once

namespace halvane {

class RouteTable;
struct AppServices;

// Every feature's pages, registered into the root window's table with the services the root made.
// A feature joins the application with one line here: its `register<Feature>Routes(table,
// services)`. Its drawer entry appears once its route has a page (AppDrawer hides entries whose
// page is missing); an action the shell starts goes into AppServices::shell in
// composeAppServices.
void registerAppFeatures(RouteTable &table, const AppServices &services);

} // namespace halvane
