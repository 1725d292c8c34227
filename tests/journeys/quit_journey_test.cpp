// Quitting the assembled application: the confirmation, then the window closes and the root is
// torn down in the reverse order of its making (under AddressSanitizer a use of the app lock
// after it was destroyed, as the lock overlay made, ends this program).
#include "journey_app.h"

#include "core/applock/app_lock.h"
#include "core/ui/desktop_shell.h"
#include "rclone/mounts/mount_drive.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/root_window.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(Journeys, QuitAsksThenClosesAndTearsTheRootDown)
{
    auto app = std::make_unique<JourneyApp>();
    ASSERT_TRUE(app->waitFor([&] { return app->window().isVisible(); }));
    // The lock's overlay is on the window: the lock must outlive it.
    ASSERT_TRUE(app->context().appLock);
    // The accounts page has the drawer with its "Quit".
    ASSERT_TRUE(app->click(QStringLiteral("Connect")));
    if (QWidget *chooser = app->find<QWidget>(QStringLiteral("Providers"), 3000))
        QTest::keyClick(chooser, Qt::Key_Escape);
    ASSERT_TRUE(app->waitFor([&] { return app->window().drawer()->isVisible(); }));
    ASSERT_TRUE(app->click(QStringLiteral("Quit")));
    ConfirmDialog *dialog = nullptr;
    ASSERT_TRUE(app->waitFor([&] { return (dialog = openConfirmDialog()) != nullptr; }));
    EXPECT_EQ(dialog->messageText(), QStringLiteral("Are you sure you want to quit app?"));
    // No mount was started: the quit has none to stop.
    EXPECT_FALSE(driveMountedByThisRun());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(app->waitFor([&] { return !app->window().isVisible(); }));
    app.reset();
}

TEST(QuitQuestion, SaysHowManyUploadsWouldStop)
{
    EXPECT_EQ(quitQuestion(0), QStringLiteral("Are you sure you want to quit app?"));
    EXPECT_EQ(quitQuestion(1),
        QStringLiteral("Are you sure you want to quit app?\n1 upload is still running and will stop."));
    EXPECT_EQ(quitQuestion(3),
        QStringLiteral("Are you sure you want to quit app?\n3 uploads are still running and will stop."));
}
