/*
 * Checks navigation from the location string to the page on screen. The route table matches a
 * location to a pattern and its parameters, and the router applies the redirect, builds the page
 * and keeps the stack. Observers then hear of each change. Most tests register a probe page for
 * every pattern, so they can read back what a builder received. The redirect depends on the
 * process-wide profile state, so a test selects a profile before it opens pages that need one.
 */
#include "core/logging/logger.h"
#include "profiles/profile_state.h"
#include "shell/route_location.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/page_route_observer.h"
#include "shell/ui/routing/route_error_page.h"
#include "shell/ui/routing/route_logging_observer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMutex>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Each pattern gets a page that shows what its builder read.
struct Probe : QLabel
{
    RouteMatch match;
    explicit Probe(const RouteMatch &m)
        : match(m)
    { }
};

// Covers the full pattern list, so an error page in these tests never comes from a missing
// registration.
void registerProbes(RouteTable &table)
{
    for (const auto &pattern : RouteTable::patterns())
        table.registerPage(pattern, [](const RouteMatch &match) { return new Probe(match); });
}

// Null when the top page is not a probe, for example an error page. The router must already have a
// current page.
Probe *top(AppRouter &router)
{
    return dynamic_cast<Probe *>(router.current()->page.data());
}

// Clears the profiles before and after each test, because they are shared by the whole process and
// decide where the router redirects.
class Router : public ::testing::Test
{
protected:
    void SetUp() override { ProfileState::instance().setProfilesAndCurrent({}, std::nullopt); }
    void TearDown() override { ProfileState::instance().setProfilesAndCurrent({}, std::nullopt); }

    // Both the list and the current profile are set, which is enough for the redirect to let
    // protected pages through.
    void selectProfile()
    {
        StorageProfile profile("bucket", "key", "secret", "https://s3.example.com");
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
    }
};

} // namespace

TEST_F(Router, EveryRouteResolvesToItsPatternWithItsParameters)
{
    RouteTable table;
    struct Case
    {
        const char *location;
        const char *pattern;
        QMap<QString, QString> parameters;
    };
    // Parameters are percent-decoded, so "b%20c.txt" gives "b c.txt"; query and fragment take no
    // part in matching.
    const Case cases[] = {
        { "/", "/", {} },
        { "/about", "/about", {} },
        { "/logs", "/logs", {} },
        { "/logs/sync-1", "/logs/:loggerName", { { "loggerName", "sync-1" } } },
        { "/settings", "/settings", {} },
        { "/profile-settings", "/profile-settings", {} },
        { "/sync", "/sync", {} },
        { "/offline", "/offline", {} },
        { "/recent", "/recent", {} },
        { "/trash", "/trash", {} },
        { "/search", "/search", {} },
        { "/backupController", "/backupController", {} },
        { "/backupAlbumSelection", "/backupAlbumSelection", {} },
        { "/backupAlbumPreview", "/backupAlbumPreview", {} },
        { "/mediaBackup", "/mediaBackup", {} },
        { "/preview/a/b%20c.txt?versionId=v1", "/preview/:path(.*)", { { "path", "a/b c.txt" } } },
        { "/preview/", "/preview/:path(.*)", { { "path", "" } } },
        { "/play", "/play", {} },
        { "/sessions", "/sessions", {} },
        { "/manage-accounts", "/manage-accounts", {} },
        { "/buckets", "/buckets", {} },
        { "/s3keys", "/s3keys", {} },
        { "/share", "/share", {} },
        { "/shareFiles", "/shareFiles", {} },
        { "/links", "/links", {} },
        { "/versions/YS9i", "/versions/:id", { { "id", "YS9i" } } },
        { "/test", "/test", {} },
        { "/profiles", "/profiles", {} },
        { "/login", "/login", {} },
        { "/mfa/verify?redirect=x", "/mfa/verify", {} },
        { "/password-change", "/password-change", {} },
        { "/logins3", "/logins3", {} },
        { "/forgot", "/forgot", {} },
        { "/register", "/register", {} },
        { "/folder/a/b?column=fileSize&dir=desc", "/folder/:path(.*)", { { "path", "a/b" } } },
        { "/folder/", "/folder/:path(.*)", { { "path", "" } } },
        { "/s/DATA#KEY", "/s/:shareData", { { "shareData", "DATA" } } },
        { "/link/ID#KEY", "/link/:shareId", { { "shareId", "ID" } } },
        { "/file-browser", "/file-browser", {} },
    };
    // The preview and folder patterns each have two cases, hence the 2. A pattern added without a
    // case here fails this check.
    ASSERT_EQ(std::size(cases), size_t(RouteTable::patterns().size()) + 2);
    for (const auto &c : cases) {
        const auto match = table.resolve(QString::fromUtf8(c.location));
        ASSERT_TRUE(match) << c.location;
        EXPECT_EQ(match->pattern, QString::fromUtf8(c.pattern)) << c.location;
        EXPECT_EQ(match->pathParameters, c.parameters) << c.location;
    }
    // A plain parameter needs at least one character, unlike the (.*) ones above, which accept an
    // empty path.
    EXPECT_FALSE(table.resolve("/logs/"));
    EXPECT_FALSE(table.resolve("/nowhere"));

    const auto preview = table.resolve("/preview/x?forceTextPreview&disableEdit=0");
    EXPECT_TRUE(preview->hasQueryKey("forceTextPreview"));
    // Presence alone counts: "disableEdit=0" still has the key.
    EXPECT_TRUE(preview->hasQueryKey("disableEdit"));
    EXPECT_FALSE(preview->hasQueryKey("disableLeftRightArrowOverlay"));
    const auto share = table.resolve("/s/DATA#KEY");
    EXPECT_EQ(share->fragment, "KEY");
}

TEST_F(Router, RegistrationIsOnePagePerKnownPattern)
{
    RouteTable table;
    table.registerPage("/about", [](const RouteMatch &) { return new QWidget; });
    EXPECT_TRUE(table.hasPage("/about"));
    // A second page for a pattern is refused, not swapped in, and an unknown pattern is refused as
    // well.
    EXPECT_THROW(
        table.registerPage("/about", [](const RouteMatch &) { return new QWidget; }), std::invalid_argument);
    EXPECT_THROW(table.registerPage("/nowhere", [](const RouteMatch &) { return new QWidget; }),
        std::invalid_argument);
}

TEST_F(Router, NavigationRunsTheRedirectAndKeepsAStack)
{
    RouteTable table;
    registerProbes(table);
    AppRouter router(table);
    // No profile is selected yet, so the protected page gives way to the login page.
    router.go("/trash");
    EXPECT_EQ(router.currentLocation(), "/login");
    selectProfile();
    // go drops the stack and starts again with one page, so the push below makes the depth 2.
    router.go("/");
    router.push("/folder/a%2Fb/c?column=type", ScreenKey { "k" });
    EXPECT_EQ(router.depth(), 2);
    // The encoded slash is decoded too, so "a%2Fb/c" arrives as "a/b/c".
    EXPECT_EQ(top(router)->match.pathParameter("path"), "a/b/c");
    EXPECT_EQ(top(router)->match.queryValue("column"), "type");
    EXPECT_EQ(top(router)->match.requireExtra<ScreenKey>().id, "k");
    // The extra is checked by type: asking for another type than was passed throws.
    EXPECT_THROW(top(router)->match.requireExtra<QString>(), RouteBuildError);
    // Only the top page is swapped, so the root stays beneath it and pop can return there.
    router.replace("/recent");
    EXPECT_EQ(router.depth(), 2);
    EXPECT_EQ(router.currentLocation(), "/recent");
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation(), "/");
    // The last page cannot be popped; the refusal is reported by the return value.
    EXPECT_FALSE(router.pop());
    // At the root, "/x" counts as current although the locations differ.
    EXPECT_TRUE(isCurrentRoute(router, "/x"));
}

TEST_F(Router, UnregisteredRoutesAndFailingBuildersShowTheErrorPage)
{
    RouteTable table;
    // This builder insists on a string list as its extra, so the caller decides whether it
    // succeeds.
    table.registerPage("/play", [](const RouteMatch &match) -> QWidget * {
        (void)match.requireExtra<QStringList>();
        return new QWidget;
    });
    AppRouter router(table);
    // Opens without a profile and without a redirect, but no page is registered for it.
    router.go("/about");
    auto *missing = dynamic_cast<RouteErrorPage *>(router.current()->page.data());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason(), "Page not found: /about");
    selectProfile();
    // The wrong extra makes the builder throw; the router must catch that and show the error page.
    router.go("/play", QString("not a list"));
    ASSERT_TRUE(dynamic_cast<RouteErrorPage *>(router.current()->page.data()));
    router.go("/play", QStringList { "a" });
    EXPECT_FALSE(dynamic_cast<RouteErrorPage *>(router.current()->page.data()));
}

TEST_F(Router, NavigateToSectionGoesUpPushesOrStays)
{
    RouteTable table;
    registerProbes(table);
    AppRouter router(table);
    selectProfile();
    router.go("/");
    // From the root the section is pushed on top; asking for it again changes nothing.
    navigateToSection(router, "/sync");
    EXPECT_EQ(router.depth(), 2);
    navigateToSection(router, "/sync");
    EXPECT_EQ(router.depth(), 2);
    // Replaces the stack with a single page below the section. The depth of 1 afterwards shows
    // that the router went up and did not push.
    router.go("/sync/task");
    navigateToSection(router, "/sync");
    EXPECT_EQ(router.currentLocation(), "/sync");
    EXPECT_EQ(router.depth(), 1);
}

TEST_F(Router, RouteLogLinesCarryNoShareKeysAndCountAsActivity)
{
    // Guards the lines in case a record is delivered on another thread.
    QMutex mutex;
    QStringList lines;
    const int subscription = Logger::subscribe([&](const LogRecord &record) {
        if (record.loggerName == QLatin1String(kRouterLoggerName)) {
            QMutexLocker lock(&mutex);
            lines << record.message;
        }
    });
    RouteTable table;
    registerProbes(table);
    AppRouter router(table);
    int navigations = 0;
    RouteLoggingObserver logging([&] { ++navigations; });
    router.addObserver(&logging);
    // Share links open without a profile: the expected lines contain no redirect to the login
    // page.
    router.go("/s/bWFuaWZlc3Q#c2VjcmV0a2V5");
    router.push("/folder/x?shareId=abc#c2VjcmV0");
    router.replace("/link/abc#c2VjcmV0");
    router.pop();
    // The subscriber refers to locals of this test, so it is removed before they are read and go
    // out of scope.
    Logger::unsubscribe(subscription);
    EXPECT_EQ(navigations, 4);
    // go is reported as a push, and pop names the page that was left. Paths keep their shape,
    // while share data, share ids and fragments are blanked.
    const QStringList expected = { "Route didPush: /s/<redacted>#<redacted>",
        "Route didPush: /folder/x?shareId=<redacted>#<redacted>",
        "Route dirReplace: /link/<redacted>#<redacted>", "Route didPop: /link/<redacted>#<redacted>" };
    EXPECT_EQ(lines, expected);
    // The longer fragment of the first route begins with this same text, so one search covers all
    // three keys.
    for (const auto &line : lines)
        EXPECT_FALSE(line.contains("c2VjcmV0")) << line.toStdString();
}

TEST_F(Router, CoveredPagesAreToldAndReleasedPagesAreNot)
{
    struct Aware : RouteAware
    {
        int pushed = 0;
        int popped = 0;
        void didPushNext() override { ++pushed; }
        void didPopNext() override { ++popped; }
    } aware;
    RouteTable table;
    registerProbes(table);
    AppRouter router(table);
    router.addObserver(&PageRouteObserver::instance());
    selectProfile();
    router.go("/");
    QWidget *first = router.current()->page;
    // Subscriptions are tied to a page: the counts change when that page is covered or uncovered.
    PageRouteObserver::instance().subscribe(first, &aware);
    router.push("/about");
    router.pop();
    EXPECT_EQ(aware.pushed, 1);
    EXPECT_EQ(aware.popped, 1);
    // go releases the old stack, including the subscribed page.
    router.go("/trash");
    // No event loop runs here, so the pending deletions are carried out by hand; only then is the
    // subscription gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PageRouteObserver::instance().isSubscribed(first));
    router.push("/about");
    // Covering another page must not reach the subscriber of the released one.
    EXPECT_EQ(aware.pushed, 1);
    router.removeObserver(&PageRouteObserver::instance());
}
