/*
 * Runs what start-up puts off, as timers on one clock and continuations on the futures that the
 * mount and the app-lock check return. The mount and the sync start fire once per arming, and the
 * share-key re-wrap goes on through a throttler. The app-lock check loops: countdown, poll for the
 * root, check, new countdown. A timer member is non-null while its job waits, which is what
 * pendingJobs counts. A generation number tells the current app-lock loop from a check left over
 * by a cancel.
 */
#include "core/startup/delayed_jobs.h"

#include "core/logging/crash_reporter.h"
#include "core/startup/startup_sequence.h"

#include <QDebug>

#include <atomic>

namespace halvane {

namespace {

std::atomic<DelayedJobs *> appWideJobs { nullptr };

// The text of a finished future's failure, or none when it succeeded.
std::optional<QString> failureOf(QFuture<void> &future)
{
    // waitForFinished rethrows the exception stored in the future. The caller asks only after
    // isFinished, so this does not block the UI thread.
    try {
        future.waitForFinished();
        return std::nullopt;
    } catch (...) {
        return currentExceptionText();
    }
}

} // namespace

DelayedJobs::DelayedJobs(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

DelayedJobs::~DelayedJobs()
{
    // The exchange needs a local that it can overwrite. It clears the pointer only while that
    // still names this object, so destroying an older DelayedJobs leaves a newer one in place.
    DelayedJobs *self = this;
    appWideJobs.compare_exchange_strong(self, nullptr);
}

DelayedJobs *DelayedJobs::instance()
{
    return appWideJobs.load();
}

void DelayedJobs::setInstance(DelayedJobs *jobs)
{
    appWideJobs.store(jobs);
}

void DelayedJobs::reportUnhandled(const QString &job, const QString &error)
{
    const QString text = QStringLiteral("Unhandled error in %1: %2").arg(job, error);
    writeConsoleLine(text);
    CrashReporter::reportError(text);
}

void DelayedJobs::armMountAutoStart(std::function<QFuture<void>()> mount)
{
    m_mountTimer = m_clock.startTimer(kMountDelay, [this, mount = std::move(mount)] {
        m_mountTimer.reset();
        writeConsoleLine(QStringLiteral("Mount auto-start"));
        QFuture<void> running;
        // A mount can fail in two ways: by throwing before it gives a future, caught here, or
        // later through the future, which skips then() and lands in onFailed.
        try {
            running = mount();
        } catch (...) {
            reportUnhandled(QStringLiteral("mount auto-start"), currentExceptionText());
            return;
        }
        running.then(this, [] { writeConsoleLine(QStringLiteral("Mount auto-start finished")); })
            .onFailed(this,
                [this] { reportUnhandled(QStringLiteral("mount auto-start"), currentExceptionText()); });
    });
}

void DelayedJobs::setShareKeyRewrapJob(std::function<void()> job)
{
    m_shareKeyJob = std::move(job);
}

void DelayedJobs::armShareKeyRewrap()
{
    m_shareKeyTimer = m_clock.startTimer(kShareKeyRewrapDelay, [this] {
        m_shareKeyTimer.reset();
        scheduleShareKeyRewrap();
    });
}

void DelayedJobs::scheduleShareKeyRewrap()
{
    if (!m_shareKeyThrottler)
        m_shareKeyThrottler = std::make_unique<Throttler>(kShareKeyRewrapInterval, m_clock);
    // The job is looked up when the throttler runs it, so one set after scheduling is still used
    // and an unset one makes the run do nothing. Armed at 0 s with no earlier call, the timer
    // fires at 5 s, the throttler is made, and the job runs at about 7 s.
    m_shareKeyThrottler->run([this] {
        if (!m_shareKeyJob)
            return;
        try {
            m_shareKeyJob();
        } catch (...) {
            reportUnhandled(QStringLiteral("share-key re-wrap"), currentExceptionText());
        }
    });
}

void DelayedJobs::armSyncStart(std::function<void()> start)
{
    m_syncTimer = m_clock.startTimer(kSyncStartDelay, [this, start = std::move(start)] {
        m_syncTimer.reset();
        try {
            start();
        } catch (...) {
            reportUnhandled(QStringLiteral("sync start"), currentExceptionText());
        }
    });
}

void DelayedJobs::armAppLockCheck(std::function<bool()> rootReady, std::function<QFuture<void>()> check)
{
    // Raises the generation, so a check from an earlier arming that ends late neither restarts
    // this countdown nor clears its running flag.
    cancelAppLockCheck();
    m_rootReady = std::move(rootReady);
    m_appLockCheck = std::move(check);
    startAppLockCountdown();
}

void DelayedJobs::cancelAppLockCheck()
{
    ++m_appLockGeneration;
    m_appLockTimer.reset();
    m_appLockCheckRunning = false;
}

void DelayedJobs::startAppLockCountdown()
{
    m_appLockTimer = m_clock.startTimer(kAppLockCheckInterval, [this] {
        // The timer cancels itself first: the next countdown starts only when this check ends.
        m_appLockTimer.reset();
        m_appLockCheckRunning = true;
        pollRootThenCheck();
    });
}

void DelayedJobs::pollRootThenCheck()
{
    // If the root appears 120 ms after the countdown ends, the polls at 0, 50 and 100 ms fail and
    // the one at 150 ms goes on to the check. An empty rootReady counts as ready.
    if (m_rootReady && !m_rootReady()) {
        m_appLockTimer = m_clock.startTimer(kContextPollInterval, [this] {
            m_appLockTimer.reset();
            pollRootThenCheck();
        });
        return;
    }
    QFuture<void> running;
    try {
        running = m_appLockCheck ? m_appLockCheck() : QtFuture::makeReadyFuture();
    } catch (...) {
        appLockCheckEnded(currentExceptionText());
        return;
    }
    if (running.isFinished()) {
        appLockCheckEnded(failureOf(running).value_or(QString()));
        return;
    }
    // Armed once, the generation is 1 and the check remembers 1; a cancel makes it 2, so the late
    // result is dropped, its error included.
    const quint64 generation = m_appLockGeneration;
    running
        .then(this,
            [this, generation] {
                if (generation == m_appLockGeneration)
                    appLockCheckEnded({});
            })
        .onFailed(this, [this, generation] {
            // To appLockCheckEnded an empty text means success, so a failure without a text is
            // given one.
            const QString error = currentExceptionText();
            if (generation == m_appLockGeneration)
                appLockCheckEnded(error.isEmpty() ? QStringLiteral("Unknown error") : error);
        });
}

void DelayedJobs::appLockCheckEnded(const QString &error)
{
    // A check that begins at 10 s and takes 3 s starts the next countdown at 13 s, which ends at
    // 23 s.
    m_appLockCheckRunning = false;
    // Armed again on every path, a failed check too.
    startAppLockCountdown();
    if (!error.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Error: ") + error;
        reportUnhandled(QStringLiteral("app-lock check"), error);
    }
}

int DelayedJobs::pendingJobs() const
{
    // Timer and throttler are two stages of one re-wrap and add at most 1 together, so the result
    // lies between 0 and 4. A mount whose future still runs is no longer counted.
    int count = 0;
    count += m_mountTimer != nullptr;
    count += m_shareKeyTimer != nullptr || (m_shareKeyThrottler && m_shareKeyThrottler->hasPendingRun());
    count += m_syncTimer != nullptr;
    count += m_appLockTimer != nullptr || m_appLockCheckRunning;
    return count;
}

} // namespace halvane
