#include "browser/listing_page_source.h"
#include "shell/route_location.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(GlobalRedirect, PassesSharePublicAndSignInLocationsAndSendsTheRestToLoginWithoutAProfile)
{
    struct Case
    {
        const char *location;
        bool profile;
        const char *expected;
    };
    const Case cases[] = {
        { "/", false, "/login" },
        { "/", true, "/" },
        { "/s/abc#key", false, "/s/abc#key" },
        { "/sTest/x", false, "/sTest/x" },
        { "/sTestx", false, "/login" },
        { "/link/id1#k", false, "/link/id1#k" },
        { "/folder/a?shareId=x#k", false, "/folder/a?shareId=x#k" },
        { "/folder/a?shareData=x#k", false, "/login" },
        { "/password-change?code=1", false, "/password-change?code=1" },
        { "/login?code=1", false, "/login?code=1" },
        { "/mfa/verify?redirect=password-change", false, "/mfa/verify?redirect=password-change" },
        { "/logs", false, "/logs" },
        { "/logs?x=1", false, "/login" },
        { "/logs/instance", false, "/login" },
        { "/about", false, "/about" },
        { "/settings", false, "/settings" },
        { "/profiles", false, "/profiles" },
        { "/logins3", false, "/logins3" },
        { "/sessions", false, "/sessions" },
        { "/register", false, "/register" },
        { "/forgot", false, "/forgot" },
        { "/trash", false, "/login" },
        { "/trash", true, "/trash" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(globalRedirect(QString::fromUtf8(c.location), c.profile), QString::fromUtf8(c.expected))
            << c.location << " profile " << c.profile;
}

TEST(ShareRoutes, AnchorsAndSubfolders)
{
    EXPECT_EQ(sharedLinkRoute("DATA", QString(), QString()), "/s/DATA#");
    EXPECT_EQ(sharedLinkRoute("DATA", std::nullopt, QString()), "/s/DATA");
    EXPECT_EQ(sharedLinkRoute("DATA", "k", "a b/c"), "/folder/a%20b/c?shareData=DATA#k");
    EXPECT_EQ(shareLinkRoute("ID", QString()), "/link/ID");
    EXPECT_EQ(shareLinkRoute("ID", "k", QString()), "/link/ID#k");
    EXPECT_EQ(shareLinkRoute("ID", "k", "x/y"), "/folder/x/y?shareId=ID#k");
}

TEST(ListingRouteFor, RootFoldersOfflineSortAndShares)
{
    RootPageSource root;
    EXPECT_EQ(listingRouteFor(root, QString(), true), "/");
    EXPECT_EQ(listingRouteFor(root, "a/b c/", false), "/folder/a/b%20c/");

    FolderPageSource sorted(nullptr);
    sorted.sortColumn = EntrySortColumn::fileSize;
    sorted.sortDirection = EntrySortDirection::desc;
    EXPECT_EQ(listingRouteFor(sorted, "a/b", false), "/folder/a/b?column=fileSize&dir=desc");
    EXPECT_EQ(listingRouteFor(sorted, QString(), true), "/?column=fileSize&dir=desc");

    OfflinePageSource offline;
    EXPECT_EQ(listingRouteFor(offline, QString(), true), "/offline");
    EXPECT_EQ(listingRouteFor(offline, "x", false), "/folder/x?offline=1");

    ShareIdPageSource shareId("ID", "KEY");
    EXPECT_EQ(listingRouteFor(shareId, "sub/", false), "/folder/sub/?shareId=ID#KEY");
    SharedLinkPageSource shareData("DATA", "KEY");
    shareData.sortColumn = EntrySortColumn::updatedAt;
    EXPECT_EQ(listingRouteFor(shareData, "sub/", false), "/folder/sub/?shareData=DATA&column=updatedAt#KEY");
    EXPECT_EQ(listingRouteFor(shareData, QString(), true), "/s/DATA?column=updatedAt#KEY");
}

TEST(LoggableLocation, LeavesOutShareDataKeysAndCodes)
{
    EXPECT_EQ(loggableLocation("/s/bWFuaWZlc3Q#c2VjcmV0a2V5"), "/s/<redacted>#<redacted>");
    EXPECT_EQ(loggableLocation("/link/abc123#c2VjcmV0"), "/link/<redacted>#<redacted>");
    EXPECT_EQ(loggableLocation("/folder/a/b?shareData=bWFu&column=name#key"),
        "/folder/a/b?shareData=<redacted>&column=name#<redacted>");
    EXPECT_EQ(loggableLocation("/login?code=abc"), "/login?code=<redacted>");
    EXPECT_EQ(loggableLocation("/folder/a?dir=desc"), "/folder/a?dir=desc");
}

TEST(AppLinks, SchemeLinksNameInAppLocations)
{
    EXPECT_EQ(locationForAppLink("halvane://sync"), "/sync");
    EXPECT_EQ(locationForAppLink("halvane://halvane/login/"), "/login");
    EXPECT_EQ(locationForAppLink("halvane://halvane/password-change?code=1"), "/password-change?code=1");
    EXPECT_EQ(locationForAppLink("halvane:///s/DATA#KEY"), "/s/DATA#KEY");
    EXPECT_EQ(locationForAppLink("halvane:///"), "/");
    EXPECT_EQ(locationForAppLink("https://example.com/x"), std::nullopt);
}
