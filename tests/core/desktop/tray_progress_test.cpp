#include "core/desktop/tray_progress.h"

#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

struct World
{
    bool rclone = false;
    bool s3 = false;
    int sync = 0;
    int cleared = 0;
    int barsHidden = 0;
    int pollsStopped = 0;
    int screenOn = 0;

    TrayProgress::Sources sources()
    {
        TrayProgress::Sources s;
        s.pollRcloneTransfers = [this] { return rclone; };
        s.publishTransferProgress = [this] { return s3; };
        s.runningSyncTasks = [this] { return sync; };
        s.keepScreenOn = [this](bool on) { screenOn += on ? 1 : 0; };
        s.clearProgressTexts = [this] { ++cleared; };
        s.hideProgressBar = [this] { ++barsHidden; };
        s.stopRclonePoll = [this] { ++pollsStopped; };
        return s;
    }
};

TEST(TrayProgress, AnyRunningWorkMakesTheIconBusy)
{
    struct Case
    {
        bool rclone;
        bool s3;
        int sync;
        bool busy;
    };
    for (const Case c : { Case { false, false, 0, false }, Case { true, false, 0, true },
             Case { false, true, 0, true }, Case { false, false, 2, true } }) {
        FakeClock clock;
        World world;
        world.rclone = c.rclone;
        world.s3 = c.s3;
        world.sync = c.sync;
        TrayProgress progress(world.sources(), clock);
        QSignalSpy icon(&progress, &TrayProgress::iconStateChanged);
        progress.updateTrayProgress();
        EXPECT_EQ(progress.busy(), c.busy);
        ASSERT_EQ(icon.count(), 1);
        EXPECT_EQ(icon.first().first().toBool(), c.busy);
        EXPECT_EQ(world.screenOn, c.busy ? 1 : 0);
    }
}

TEST(TrayProgress, TextsClearTenSecondsAfterTheLastTransferEnds)
{
    FakeClock clock;
    World world;
    TrayProgress progress(world.sources(), clock);
    world.s3 = true;
    progress.updateTrayProgress();
    world.s3 = false;
    progress.updateTrayProgress();
    EXPECT_FALSE(progress.busy());
    clock.advance(std::chrono::milliseconds(9'999));
    EXPECT_EQ(world.cleared, 0);
    // Further idle ticks do not push the deadline back.
    progress.updateTrayProgress();
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(world.cleared, 1);
    EXPECT_EQ(world.barsHidden, 1);
    EXPECT_EQ(world.pollsStopped, 1);
}

TEST(TrayProgress, WorkStartingAgainCancelsTheIdleTimer)
{
    FakeClock clock;
    World world;
    TrayProgress progress(world.sources(), clock);
    progress.updateTrayProgress();
    clock.advance(std::chrono::seconds(5));
    world.sync = 1;
    progress.updateTrayProgress();
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(world.cleared, 0);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
