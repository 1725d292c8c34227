/*
 * Tests how the shell adapts to the current profile and how its drawer and bottom bar drive the
 * router. The first tests call the navigation model directly with sample profiles and compare
 * entries, texts and tabs. The Shell fixture then puts blank pages behind the real route patterns,
 * so that clicks can be judged by location and depth alone. The current profile, router and toast
 * host are shared state, so a test selects its profile before it navigates, and the profile is
 * cleared afterwards.
 */
#include "profiles/profile_state.h"
#include "shell/navigation_model.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/shell_routes.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/bottom_nav.h"
#include "shell/ui/window/drawer_profile_header.h"
#include "shell/ui/window/root_window.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace halvane;

namespace {

// An empty versioning value means that it isn't known, which the tabs treat differently from
// false.
StorageProfile s3(std::optional<bool> versioning = std::nullopt)
{
    StorageProfile profile("photos", "key", "secret", "https://s3.example.com");
    profile.host = "s3.example.com";
    profile.supportVersioning = versioning;
    return profile;
}

StorageProfile rclone()
{
    return newRcloneRemoteProfile("gdrive", "drive");
}

// The managed user fields are what set this apart from the plain S3 profile; the rest has the same
// form.
StorageProfile hosted()
{
    StorageProfile profile("quarn-1", "key", "secret", "https://storage.example.com");
    profile.managedUserId = "u1";
    profile.managedUserEmail = "ada@example.com";
    return profile;
}

QStringList labels(const QList<BottomNavTab> &tabs)
{
    QStringList result;
    for (const auto &tab : tabs)
        result << tab.label;
    return result;
}

} // namespace

TEST(DrawerEntries, ByProfileKind)
{
    using E = DrawerEntry;
    // The entries before and after the place where a hosted profile gets its share links. Without
    // a profile these two parts are the whole drawer; with one, a header goes in front and the
    // storage usage at the end.
    const QList<E> common { E::accountSettings, E::transfers };
    const QList<E> tail { E::divider, E::sync, E::photoBackup, E::settings, E::about, E::removeProfile, E::quit, E::divider };
    EXPECT_EQ(drawerEntries(std::nullopt), common + tail);
    EXPECT_EQ(
        drawerEntries(s3()), QList<E> { E::profileHeader } + common + tail + QList<E> { E::storageUsage });
    EXPECT_EQ(drawerEntries(rclone()),
        QList<E> { E::profileHeader } + common + tail + QList<E> { E::storageUsage });
    EXPECT_EQ(drawerEntries(hosted()),
        QList<E> { E::profileHeader } + common + QList<E> { E::shareLinks } + tail
            + QList<E> { E::storageUsage });
    EXPECT_EQ(removeProfileLabel(hosted()), "Logout");
    EXPECT_EQ(removeProfileLabel(s3()), "Remove credentials");
}

TEST(DrawerEntries, ProfileHeaderTexts)
{
    struct Case
    {
        StorageProfile profile;
        const char *name;
        const char *second;
        const char *avatar;
    };
    // Without a host the second line stays empty; it doesn't fall back to the endpoint.
    StorageProfile noHost = s3();
    noHost.host.reset();
    // The hosted row shows a fixed name and the e-mail address, so the profile's own name,
    // "quarn-1", isn't shown.
    const Case cases[] = {
        { s3(), "photos", "s3.example.com", "S3" },
        { noHost, "photos", "", "S3" },
        { rclone(), "gdrive", "drive", "Rclone" },
        { hosted(), "Halvane account", "ada@example.com", "S3" },
    };
    for (const auto &c : cases) {
        const auto texts = DrawerProfileHeader::textsFor(c.profile);
        EXPECT_EQ(texts.name, c.name);
        EXPECT_EQ(texts.second, c.second);
        EXPECT_EQ(texts.avatar, c.avatar);
    }
}

TEST(BottomNavTabs, ByProfileKindAndVersioning)
{
    struct Case
    {
        std::optional<StorageProfile> profile;
        QStringList tabs;
    };
    // Trash disappears only when versioning is known to be off; while it is unknown, the tab
    // stays. An rclone profile gets Settings in second place instead of Recent.
    const Case cases[] = {
        { std::nullopt, { "Files", "Recent" } },
        { rclone(), { "Files", "Settings" } },
        { s3(false), { "Files", "Recent" } },
        { s3(std::nullopt), { "Files", "Recent", "Trash" } },
        { s3(true), { "Files", "Recent", "Trash" } },
        { hosted(), { "Files", "Recent", "Trash" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(labels(bottomNavTabs(c.profile)), c.tabs);
    const auto tabs = bottomNavTabs(s3(true));
    EXPECT_EQ(currentBottomNavTab(tabs, "/trash"), 2);
    EXPECT_EQ(currentBottomNavTab(tabs, "/recent"), 1);
    // Folder and /s/ locations belong to no tab of their own and count as Files, index 0.
    EXPECT_EQ(currentBottomNavTab(tabs, "/folder/a/b"), 0);
    EXPECT_EQ(currentBottomNavTab(tabs, "/s/x"), 0);
}

namespace {

class Shell : public ::testing::Test
{
protected:
    QWidget window;
    RouteTable table;
    // Declared after the window and the table, so it is destroyed before the two objects it was
    // given.
    std::unique_ptr<AppRouter> router;
    void SetUp() override
    {
        for (const auto &pattern : RouteTable::patterns())
            table.registerPage(pattern, [](const RouteMatch &) { return new QWidget; });
        // Built once the table is filled, and made the shared instance before any test creates a
        // bar or a drawer.
        router = std::make_unique<AppRouter>(table, &window);
        AppRouter::setInstance(router.get());
        new ToastHost(&window);
        window.resize(1000, 700);
        window.show();
    }
    void TearDown() override
    {
        // The shared pointer is cleared while the router still exists, and the profile is reset so
        // that the next test starts without one.
        AppRouter::setInstance(nullptr);
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }
    void select(const StorageProfile &profile)
    {
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
    }
};

} // namespace

TEST_F(Shell, RecentWithVersioningOffShowsTheToastAndStays)
{
    select(s3(false));
    router->go("/");
    BottomNav nav(router.get(), &window);
    // The Recent tab is still offered with versioning off; the refusal comes on opening it.
    nav.openBottomNavTab(1);
    EXPECT_EQ(router->currentLocation(), "/");
    EXPECT_EQ(
        ToastHost::instance()->text(), "Recent screen requires Versioning to be enabled in the Settings");

    select(s3(std::nullopt));
    nav.openBottomNavTab(1);
    EXPECT_EQ(router->currentLocation(), "/recent");
    // A depth of 1 shows that the tab replaced the page rather than stacking on it.
    EXPECT_EQ(router->depth(), 1);
    // The bar takes its current tab from the router's location, so it is refreshed before the
    // check.
    nav.refresh();
    EXPECT_EQ(nav.currentTab(), 1);
    EXPECT_TRUE(nav.tabButton(1)->isChecked());
}

TEST_F(Shell, RcloneSettingsTabIsPushed)
{
    select(rclone());
    router->go("/");
    BottomNav nav(router.get(), &window);
    QTest::mouseClick(nav.tabButton(1), Qt::LeftButton);
    EXPECT_EQ(router->currentLocation(), "/settings");
    // Depth 2 means that the file page is still underneath and going back returns to it.
    EXPECT_EQ(router->depth(), 2);
}

TEST_F(Shell, DrawerEntriesNavigateAndTheDialogsAskFirst)
{
    select(hosted());
    router->go("/");
    AppDrawer drawer(&window);
    QTest::mouseClick(drawer.button(DrawerEntry::shareLinks), Qt::LeftButton);
    EXPECT_EQ(router->currentLocation(), "/links");
    // The same entry reads "Remove credentials" for a profile that isn't hosted.
    EXPECT_EQ(drawer.button(DrawerEntry::removeProfile)->text(), "Logout");

    QTest::mouseClick(drawer.button(DrawerEntry::removeProfile), Qt::LeftButton);
    ConfirmDialog *dialog = openConfirmDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleText(), "Log out");
    EXPECT_EQ(dialog->confirmButton()->text(), "Logout");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Events run first, so that a navigation wrongly queued by the cancelled dialog would show in
    // the location.
    QCoreApplication::processEvents();
    EXPECT_EQ(router->currentLocation(), "/links");

    QTest::mouseClick(drawer.button(DrawerEntry::removeProfile), Qt::LeftButton);
    QTest::mouseClick(openConfirmDialog()->confirmButton(), Qt::LeftButton);
    // Removal finishes asynchronously, so the location is polled instead of read right after the
    // click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return router->currentLocation() == "/profiles"; }, 2000));

    QTest::mouseClick(drawer.button(DrawerEntry::quit), Qt::LeftButton);
    dialog = openConfirmDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->messageText(), "Are you sure you want to quit app?");
    // Rejected, so that the test doesn't go through with quitting.
    dialog->reject();
}

TEST(RootWindow, OpensWithDrawerAndBarAndEveryButtonIsNamed)
{
    const StorageProfile profile = hosted();
    ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
    RootWindow root;
    // The services are left empty: the two pages opened below have to work without them.
    registerShellRoutes(root.routes(), AppServices {});
    EXPECT_EQ(root.windowTitle(), "Halvane - Zero Knowledge E2E encrypted storage");
    EXPECT_EQ(root.minimumSize(), QSize(800, 600));
    root.show();
    for (const char *location : { "/about", "/logs" }) {
        root.router()->go(location);
        EXPECT_EQ(root.router()->currentLocation(), location);
        EXPECT_TRUE(root.drawer()->isVisible());
        EXPECT_TRUE(root.bottomNav()->isVisible());
        for (auto *button : root.findChildren<QAbstractButton *>()) {
            // Skips buttons that are hidden within the window, such as those on a page not in
            // front. An icon button passes if it has an accessible name.
            if (button->isVisibleTo(&root))
                EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty())
                    << location << " " << button->objectName().toStdString();
        }
        // Nor does Tab stop on a nameless area around the controls (the drawer's scroll area).
        for (auto *widget : root.drawer()->findChildren<QWidget *>()) {
            // Buttons were checked above, so this looks at the other widgets that Tab can reach.
            // The policy is tested as a bit, because StrongFocus and WheelFocus include TabFocus.
            if (widget->isVisibleTo(&root) && (widget->focusPolicy() & Qt::TabFocus)
                && !qobject_cast<QAbstractButton *>(widget))
                EXPECT_FALSE(widget->accessibleName().isEmpty())
                    << location << " " << widget->metaObject()->className();
        }
    }
    ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
}

TEST_F(Shell, AFailedRemovalSaysSoAndStaysWhereItWas)
{
    select(s3());
    router->go("/about");
    AppDrawer drawer(&window);
    // The handler captures this flag by reference, so the same handler fails on the first try and
    // succeeds on the second.
    bool fail = true;
    ShellActions actions;
    drawer.setServices(nullptr, &actions);
    // Assigned after the drawer received the pointer, so the drawer has to look the handler up
    // when it is used, not copy it in setServices.
    actions.removeProfileAndSignOut = [&](const StorageProfile &) {
        // Both calls give a QFuture<void>, which the conditional needs for its two branches.
        return fail
            ? QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("Keychain locked")))
            : QtFuture::makeReadyFuture();
    };
    const auto removeAndConfirm = [&] {
        QTest::mouseClick(drawer.button(DrawerEntry::removeProfile), Qt::LeftButton);
        QTest::mouseClick(openConfirmDialog()->confirmButton(), Qt::LeftButton);
    };
    removeAndConfirm();
    EXPECT_TRUE(QTest::qWaitFor([] { return ToastHost::instance()->isShowing(); }, 2000));
    // The exception's own text reaches the user, and the page doesn't change. A failed removal
    // must not look like a sign-out.
    EXPECT_EQ(ToastHost::instance()->text(), "Keychain locked");
    EXPECT_EQ(ToastHost::instance()->kind(), ToastKind::error);
    EXPECT_EQ(router->currentLocation(), "/about");

    fail = false;
    // The second try shows that the failure left the drawer usable and the entry able to ask
    // again.
    removeAndConfirm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return router->currentLocation() == "/profiles"; }, 2000));
}
