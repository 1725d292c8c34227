#pragma once

#include "backup/background_service/background_service_hooks.h"
#include "core/util/clock.h"

#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace halvane {

class BackgroundServiceState;

inline constexpr char kBackgroundChannel[] = "quarn/backgroundChannel";

// The handler of the background channel's calls from the host: "backgroundFetch",
// "backgroundProcessing" and "onAssetsChanged" run one backup, "runSyncJobs" runs the due sync
// tasks, "systemStop" cancels the instance. Every call answers a truth value; while the state is
// cancelled every call answers false without doing anything. Lives on the instance's thread.
class BackgroundChannelHandler : public QObject
{
    Q_OBJECT

public:
    BackgroundChannelHandler(BackgroundServiceState *state, BackgroundServiceHooks hooks,
        Clock &clock = systemClock(), QObject *parent = nullptr);

    void setHooks(BackgroundServiceHooks hooks) { m_hooks = std::move(hooks); }

    QFuture<bool> handleBackgroundChannelCall(const QString &method, const QJsonValue &arguments = {});

    // Takes the named lock (30 s), runs one backup pass and releases the lock on every path. Gives
    // false without the lock; fails when the pass fails or there is nothing to run it with.
    QFuture<bool> runBackgroundBackup();

private:
    QFuture<bool> backupCall();
    QFuture<bool> runSyncJobs();

    BackgroundServiceState *m_state;
    BackgroundServiceHooks m_hooks;
    Clock &m_clock;
};

} // namespace halvane
