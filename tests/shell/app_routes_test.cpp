/*
 * Registers the application's features in an empty route table with default services and checks
 * that a sample of patterns has received pages; none of the pages is built.
 */
#include "app_features.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

#include <gtest/gtest.h>

using namespace halvane;

// The root's one list of features reaches every module's pages.
TEST(AppRoutes, EveryFeatureRegistersItsPages)
{
    RouteTable table;
    registerAppFeatures(table, AppServices {});
    for (const char *pattern : { "/", "/about", "/logs", "/logs/:loggerName", "/search", "/trash", "/recent",
             "/settings", "/profile-settings", "/login", "/profiles", "/preview/:path(.*)" })
        EXPECT_TRUE(table.hasPage(pattern)) << pattern;
}
