/*
 * Turns the method names of the background channel into work and gives each call a future truth
 * value. A backup call passes two layers: backupCall shows the notification and turns failures
 * into false, while runBackgroundBackup takes the named lock, runs the hook's pass and releases
 * the lock. Sync tasks take no lock here. Asynchronous steps are continuations with the handler as
 * their context, and they settle one shared promise. The cancelled flag and the cancel token in
 * the shared state connect systemStop with the other calls.
 */
#include "backup/background_service/background_channel_handler.h"

#include "backup/background_service/background_service_state.h"
#include "core/logging/logger.h"
#include "core/startup/named_lock.h"
#include "core/startup/startup_sequence.h"

#include <QDebug>
#include <QPointer>
#include <QPromise>

#include <stdexcept>

namespace halvane {

namespace {

Logger &serviceLog()
{
    return Logger::get(QString::fromLatin1(kBackgroundServiceLoggerName));
}

QFuture<bool> answer(bool value)
{
    return QtFuture::makeReadyFuture(value);
}

// A promise shared by the steps of one call; a step that is dropped unfinished cancels it.
using SharedPromise = std::shared_ptr<QPromise<bool>>;

SharedPromise startedPromise()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    return promise;
}

// The result must be in place before finish(), because finishing starts the continuations and a
// result added later is ignored.
void fulfil(const SharedPromise &promise, bool value)
{
    promise->addResult(value);
    promise->finish();
}

void fail(const SharedPromise &promise, std::exception_ptr error)
{
    promise->setException(error);
    promise->finish();
}

} // namespace

BackgroundChannelHandler::BackgroundChannelHandler(
    BackgroundServiceState *state, BackgroundServiceHooks hooks, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_hooks(std::move(hooks))
    , m_clock(clock)
{ }

QFuture<bool> BackgroundChannelHandler::handleBackgroundChannelCall(const QString &method, const QJsonValue &)
{
    serviceLog().info(QStringLiteral("Method: ") + method);
    // Checked before the method is looked at, so a second systemStop is answered false as well.
    if (m_state->cancelled())
        return answer(false);

    if (method == QLatin1String("backgroundFetch") || method == QLatin1String("backgroundProcessing")
        || method == QLatin1String("onAssetsChanged"))
        return backupCall();
    if (method == QLatin1String("runSyncJobs"))
        return runSyncJobs();
    if (method == QLatin1String("systemStop")) {
        // The flag turns later calls away, the token reaches a pass that is already past the check
        // above; stopping needs both.
        m_state->setCancelled(true);
        m_state->cancelRunningBackup();
        return answer(true);
    }
    qDebug().noquote() << QStringLiteral("Unknown method ") + method;
    return answer(false);
}

// The future given out carries false when the backup fails, and the error goes to the log and the
// notification. A pass that merely gives false, as when the lock is not obtained, withdraws the
// notification and shows no failure.
QFuture<bool> BackgroundChannelHandler::backupCall()
{
    if (m_hooks.showBackupNotification)
        m_hooks.showBackupNotification(QStringLiteral("Background backup running..."));
    auto promise = startedPromise();
    const auto failed = [this, promise](const QString &error) {
        if (m_hooks.showBackupNotification)
            m_hooks.showBackupNotification(QStringLiteral("Background backup failed!"));
        const QString text = QStringLiteral("Background service exception: ") + error;
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text, error);
        qDebug().noquote() << text;
        fulfil(promise, false);
    };
    runBackgroundBackup()
        .then(this,
            [this, promise](bool result) {
                if (m_hooks.cancelBackupNotification)
                    m_hooks.cancelBackupNotification();
                fulfil(promise, result);
            })
        .onFailed(this, [failed] { failed(currentExceptionText()); })
        .onCanceled(this, [failed] { failed(QStringLiteral("The backup was cancelled")); });
    return promise->future();
}

QFuture<bool> BackgroundChannelHandler::runBackgroundBackup()
{
    auto promise = startedPromise();
    // A copy, so a profile change during the wait for the lock does not affect this run.
    const auto profile = m_state->currentProfile();
    // Decided before the lock is asked for, so this failure has nothing to release.
    if (!m_hooks.runBackupPass || !profile) {
        fail(promise,
            std::make_exception_ptr(std::runtime_error(
                !profile ? "No current profile for the backup" : "Backup is not available in this build")));
        return promise->future();
    }

    QPointer<BackgroundServiceState> state(m_state);
    // The state owns the lock; the QPointer makes this a no-op once the state is destroyed.
    const auto release = [state] {
        if (state)
            releaseBackupLock(state->lock());
    };
    acquireLockWithTimeout(&m_state->lock(), m_clock)
        .then(this, [this, promise, profile, release](bool taken) {
            if (!taken) {
                serviceLog().warning(QStringLiteral("runBackgroundBackup failed to acquireLockWithTimeout"));
                fulfil(promise, false);
                return;
            }
            serviceLog().info(QStringLiteral("Backup loop start #1"));
            QFuture<bool> pass;
            try {
                pass = m_hooks.runBackupPass(*m_state, *profile, m_state->backupCancelToken());
            } catch (...) {
                // A hook that throws gives no future, so the continuations below would never run;
                // the lock is released and the promise settled here instead.
                release();
                fail(promise, std::current_exception());
                return;
            }
            // Each outcome releases the lock before it settles the promise, so a caller that
            // reacts to the answer with another backup is not held up by this run's lock.
            // Cancellation counts as the value false, not as a failure, so backupCall shows no
            // failure notice for it.
            pass.then(this,
                    [promise, release](bool result) {
                        serviceLog().info(QStringLiteral("Backup loop finish #1. Result: ")
                            + (result ? QStringLiteral("true") : QStringLiteral("false")));
                        release();
                        fulfil(promise, result);
                    })
                .onFailed(this,
                    [promise, release] {
                        release();
                        fail(promise, std::current_exception());
                    })
                .onCanceled(this, [promise, release] {
                    release();
                    fulfil(promise, false);
                });
        });
    return promise->future();
}

QFuture<bool> BackgroundChannelHandler::runSyncJobs()
{
    serviceLog().info(QStringLiteral("Background service - runSyncJobs() - start"));
    // Logs the error and gives false, so each failing path below can use the call directly as its
    // answer.
    const auto failed = [](const QString &error) {
        serviceLog().severe(QStringLiteral("Failure in startSyncScheduleAll. Error: ") + error);
        return false;
    };
    if (!m_hooks.runDueSyncTasks)
        return answer(failed(QStringLiteral("Sync is not available in this build")));
    QFuture<void> running;
    try {
        running = m_hooks.runDueSyncTasks();
    } catch (...) {
        return answer(failed(currentExceptionText()));
    }
    auto promise = startedPromise();
    running
        .then(this,
            [promise] {
                serviceLog().info(QStringLiteral("Background service - runSyncJobs() - finish"));
                fulfil(promise, true);
            })
        .onFailed(this, [promise, failed] { fulfil(promise, failed(currentExceptionText())); })
        .onCanceled(this, [promise, failed] { fulfil(promise, failed(QStringLiteral("Cancelled"))); });
    return promise->future();
}

} // namespace halvane
