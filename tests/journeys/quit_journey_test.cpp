// Quitting the assembled application: the confirmation, then the window closes and the root is
// torn down in the reverse order of its making (under AddressSanitizer a use of the app lock
// after it was destroyed, as the lock overlay made, ends this program).
#include "journey_app.h"
#include "journey_steps.h"

#include "support/shared_peer.h"
#include "support/swift_peer.h"

#include "account/account_services.h"
#include "account/hosted_auth.h"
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
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("quit"));
    auto app = std::make_unique<JourneyApp>();
    ASSERT_TRUE(app->waitFor([&] { return app->window().isVisible(); }));
    // The lock's overlay is on the window: the lock must outlive it.
    ASSERT_TRUE(app->context().appLock);
    // The listing of a connection has the drawer with its "Quit".
    ASSERT_TRUE(connectS3FromFirstScreen(*app, peer, bucket));
    // The hosted account's set-up, started without waiting at start-up, may still run: the
    // quit does not wait for it.
    ASSERT_TRUE(app->context().account);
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
