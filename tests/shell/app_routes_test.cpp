#include "app_screens.h"
#include "shell/ui/routing/route_table.h"

#include <gtest/gtest.h>

using namespace halvane;

// The calls the build writes from each module's halvane_screens() reach the shell's own pages.
TEST(AppRoutes, EveryDeclaredModuleRegistersItsPages)
{
    RouteTable table;
    registerAppRoutes(table);
    for (const char *pattern : { "/about", "/logs", "/logs/:loggerName", "/search", "/trash", "/recent" })
        EXPECT_TRUE(table.hasPage(pattern)) << pattern;
}
