// The connection screens on the app's routes, and the shell behind their host.
#include "profiles/profile_controller.h"
#include "profiles/ui/connection_screen_host.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/list/connections_page.h"
#include "profiles/ui/s3/buckets_page.h"
#include "profiles/ui/s3/s3_connect_form.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace halvane {
void registerConnectionRoutes(RouteTable &table, const AppServices &services);
}

using namespace halvane;

namespace {

struct Routes : ::testing::Test
{
    void SetUp() override
    {
        registerConnectionRoutes(table, AppServices {});
        // The pages here are only built, not loaded.
        ConnectionScreenHost::instance().loadOnOpen = false;
    }

    std::unique_ptr<QWidget> build(const QString &location, std::any extra = {})
    {
        const std::optional<RouteMatch> match = table.resolve(location, std::move(extra));
        EXPECT_TRUE(match.has_value()) << location.toStdString();
        return match ? std::unique_ptr<QWidget>(table.build(*match)) : nullptr;
    }

    // Start-up's controller, made before any screen.
    ProfileController app;
    RouteTable table;
};

} // namespace

TEST_F(Routes, EachRouteBuildsItsScreen)
{
    EXPECT_NE(dynamic_cast<ConnectionsPage *>(build(QStringLiteral("/profiles")).get()), nullptr);
    EXPECT_NE(dynamic_cast<BucketsPage *>(build(QStringLiteral("/buckets")).get()), nullptr);
    EXPECT_TRUE(table.options(QStringLiteral("/profiles")).showsNavigation);
    // The connect form is a sign-in page: no drawer beside it.
    EXPECT_FALSE(table.options(QStringLiteral("/logins3")).showsNavigation);

    const std::unique_ptr<QWidget> empty = build(QStringLiteral("/logins3"));
    auto *blank = dynamic_cast<S3ConnectForm *>(empty.get());
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->keyIdField()->text().isEmpty());

    // "Reuse connection details" hands the row's profile over as the route's extra.
    StorageProfile reused(QStringLiteral("photos"), QStringLiteral("AKIA1"), QStringLiteral("s3cr3t"),
        QStringLiteral("https://s3.example.com"));
    const std::unique_ptr<QWidget> prefilled = build(QStringLiteral("/logins3"), reused);
    auto *form = dynamic_cast<S3ConnectForm *>(prefilled.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->keyIdField()->text(), QStringLiteral("AKIA1"));
    EXPECT_EQ(form->endpointField()->text(), QStringLiteral("https://s3.example.com"));
    EXPECT_TRUE(form->bucketField()->text().isEmpty());
}

TEST_F(Routes, TheHostNavigatesThroughTheAppRouterAndUsesTheAppController)
{
    ProfileState otherState;
    ProfileController other(otherState);
    const ConnectionScreenHost &host = ConnectionScreenHost::instance();
    EXPECT_EQ(&host.controller(), &app);

    ProfileState::instance().setProfilesAndCurrent({},
        StorageProfile(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"),
            QStringLiteral("https://s3.example.com")));
    AppRouter router(table);
    AppRouter::setInstance(&router);
    host.go(QStringLiteral("/profiles"));
    host.push(QStringLiteral("/buckets"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/buckets"));
    EXPECT_EQ(router.depth(), 2);
    // Removing the current connection leaves "/profiles" with nothing beneath it.
    host.popToProfilesRoute();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/profiles"));
    EXPECT_EQ(router.depth(), 1);
    AppRouter::setInstance(nullptr);
}

// The shell's confirmation and file picker open over the page without a loop of their own and
// answer through their future; a page taken away while they are open takes them with it, and
// their answers are cancelled, so nothing goes on over a page that is gone.
TEST_F(Routes, TheHostsDialogsAnswerLaterAndCloseWithTheirPage)
{
    const ConnectionScreenHost &host = ConnectionScreenHost::instance();
    auto page = std::make_unique<QWidget>();
    page->resize(800, 600);
    page->show();

    QFuture<std::optional<bool>> answered = host.confirm(
        page.get(), QStringLiteral("Remove credentials?"), QString(), QStringLiteral("Remove"));
    QPointer<ConfirmDialog> confirm = page->findChild<ConfirmDialog *>();
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_FALSE(answered.isFinished());
    confirm->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.isFinished(); }, 5000));
    EXPECT_EQ(answered.result(), std::optional<bool>(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirm.isNull(); }, 5000));

    QFuture<std::optional<bool>> left = host.confirm(
        page.get(), QStringLiteral("Export S3 configuration"), QString(), QStringLiteral("Export"));
    QFuture<std::optional<QString>> picked = host.pickFile(page.get());
    confirm = page->findChild<ConfirmDialog *>();
    QPointer<QFileDialog> picker = page->findChild<QFileDialog *>();
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    page.reset();
    EXPECT_TRUE(confirm.isNull());
    EXPECT_TRUE(picker.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.isFinished() && picked.isFinished(); }, 5000));
    EXPECT_TRUE(left.isCanceled());
    EXPECT_TRUE(picked.isCanceled());
}
