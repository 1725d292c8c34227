// The website login's wait dialog against the real rclone sign-in, on an injected clock; the
// provider's page is only recorded, never opened.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/rclone/web_login_wait_dialog.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "recording_host.h"
#include "support/fake_clock.h"
#include "support/machine_lock.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Every binary that binds 53682, in any checkout on this machine, runs while holding this lock.
[[maybe_unused]] const ::testing::Environment *const kRedirectPortLock = ::testing::AddGlobalTestEnvironment(
    new MachineLockEnvironment(QStringLiteral("oauth-redirect-port")));

struct WebLogin : ::testing::Test
{
    // Sets the secure store to a fresh one in memory for each test, so nothing saved by an earlier
    // test carries over.
    void SetUp() override { setSecureBackend(std::make_shared<InMemorySecureBackend>()); }

    // Starts the wait and gives it once the provider's page was handed to the browser.
    WebLoginWaitDialog *start()
    {
        auto *dialog
            = WebLoginWaitDialog::start(QStringLiteral("drive"), recorded.host(&controller), nullptr, clock);
        // The dialog may be deleted when the sign-in fails early. The QPointer then turns null,
        // which ends the wait below before its 30 seconds are up and keeps the later lines from
        // using a dangling pointer.
        QPointer<WebLoginWaitDialog> alive(dialog);
        // This wait runs on real time because rclone itself has to answer; the injected clock
        // stands still meanwhile, so the countdown is still full when start() returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorded.openedUrls.isEmpty() || !alive; }, 30000));
        EXPECT_TRUE(alive) << "the sign-in ended before the browser: "
                           << recorded.toasts.join(u'|').toStdString();
        if (!alive)
            return nullptr;
        // The remote is already in the configuration while the login is pending. Both tests later
        // expect it to be gone, and this check gives that its meaning.
        EXPECT_TRUE(rcloneRemotesConfig(getRcloneBridge()).contains(dialog->remoteName()));
        return dialog;
    }

    bool remoteExists(const QString &name) { return rcloneRemotesConfig(getRcloneBridge()).contains(name); }

    FakeClock clock { 1'000'000 };
    RecordingHost recorded;
    ProfileState state;
    // Built from state, so state must stay declared above it.
    ProfileController controller { state };
};

} // namespace

TEST_F(WebLogin, TheWaitCountsDownAndCancelEndsItWithoutAConnection)
{
    WebLoginWaitDialog *dialog = start();
    ASSERT_NE(dialog, nullptr);
    const QString name = dialog->remoteName();
    // Name and future are taken before the wait ends, so the checks afterwards need not touch the
    // dialog.
    QFuture<bool> finished = dialog->finished();
    EXPECT_TRUE(recorded.toasts.contains(QStringLiteral("Opening browser login...")));
    EXPECT_TRUE(dialog->waitText().contains(QStringLiteral("120 s")));
    // 120 s less the 30 s advanced here leaves the 90 s expected next.
    clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(dialog->waitText().contains(QStringLiteral("90 s"))) << dialog->waitText().toStdString();

    dialog->cancelButton()->click();
    EXPECT_FALSE(awaitFuture(finished));
    EXPECT_FALSE(state.current().has_value());
    EXPECT_FALSE(recorded.routeNames().contains(QStringLiteral("go /")));
    EXPECT_FALSE(remoteExists(name));
}

TEST_F(WebLogin, TwoMinutesWithoutTheRedirectTimeOut)
{
    WebLoginWaitDialog *dialog = start();
    ASSERT_NE(dialog, nullptr);
    const QString name = dialog->remoteName();
    QFuture<bool> finished = dialog->finished();
    // One second short of the limit: 119 s must leave the wait open, and the single second added
    // below makes the 120 s that end it.
    clock.advance(std::chrono::seconds(119));
    // Lets the event loop run, so a timeout that fired too early would show in the next check.
    QTest::qWait(20);
    EXPECT_FALSE(finished.isFinished());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(awaitFuture(finished));
    EXPECT_TRUE(recorded.toasts.contains(
        QStringLiteral("error: Inactivity timeout. You need to finalize website login.")));
    EXPECT_FALSE(state.current().has_value());
    EXPECT_FALSE(remoteExists(name));
}
