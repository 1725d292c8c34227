#pragma once

#include "core/util/clock.h"

#include <QObject>

#include <functional>
#include <memory>

namespace halvane {

// The tray's busy state: busy while S3 or rclone transfers or sync tasks run; when all is quiet
// for 10 s the progress texts are cleared and the rclone poll stops.
class TrayProgress : public QObject
{
    Q_OBJECT

public:
    // Where the state comes from and what an idle period clears; every hook is optional.
    struct Sources
    {
        std::function<bool()> pollRcloneTransfers; // also publishes the rclone speed text
        std::function<bool()> publishTransferProgress; // the S3 queue's aggregate text
        std::function<int()> runningSyncTasks;
        std::function<void(bool)> keepScreenOn;
        std::function<void()> clearProgressTexts;
        std::function<void()> hideProgressBar;
        std::function<void()> stopRclonePoll;
        std::function<void()> notifyTransferListeners;
    };

    explicit TrayProgress(Sources sources, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~TrayProgress() override;

    void updateTrayProgress();
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // The icon to show: busy or idle. Sent on every update.
    void iconStateChanged(bool busy);

private:
    void idleTimeout();

    Sources m_sources;
    Clock &m_clock;
    bool m_busy = false;
    std::unique_ptr<ClockTimer> m_idleTimer;
};

} // namespace halvane
