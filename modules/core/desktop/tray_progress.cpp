/*
 * Polls the transfer and sync sources on each update, derives one busy flag from them and tells
 * listeners through iconStateChanged. The first quiet update starts a 10 s timer, a busy one drops
 * it, and idleTimeout does the clearing if it runs out. The timer pointer doubles as the state: it
 * is set only while an idle period is being counted.
 */
#include "core/desktop/tray_progress.h"

#include <QDebug>

namespace halvane {

namespace {

constexpr std::chrono::milliseconds kIdleDelay(10'000);

} // namespace

TrayProgress::TrayProgress(Sources sources, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_clock(clock)
{ }

TrayProgress::~TrayProgress() = default;

void TrayProgress::updateTrayProgress()
{
    // All three sources are asked before anything is decided, since the first two also publish
    // texts; joining them into one || expression would skip some.
    const bool hasRcloneResult = m_sources.pollRcloneTransfers && m_sources.pollRcloneTransfers();
    const bool hasS3Result = m_sources.publishTransferProgress && m_sources.publishTransferProgress();
    const int syncInProgress = m_sources.runningSyncTasks ? m_sources.runningSyncTasks() : 0;
    qDebug().noquote() << QStringLiteral(
        "updateProgressAnnotation - hasS3Result: %1, hasRcloneResult: %2, syncInProgress: %3 ")
                              .arg(hasS3Result ? QStringLiteral("true") : QStringLiteral("false"),
                                  hasRcloneResult ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(syncInProgress);

    if (hasS3Result || hasRcloneResult || syncInProgress > 0) {
        // Set before the signal, so a slot that calls busy() sees the new value.
        m_busy = true;
        Q_EMIT iconStateChanged(true);
        if (m_sources.keepScreenOn)
            m_sources.keepScreenOn(true);
        m_idleTimer.reset();
    } else {
        m_busy = false;
        Q_EMIT iconStateChanged(false);
        // A running timer is left alone: with quiet updates at 0, 3 and 6 s it still ends at 10 s,
        // not 16 s.
        if (!m_idleTimer)
            m_idleTimer = m_clock.startTimer(kIdleDelay, [this] { idleTimeout(); });
    }
    if (m_sources.notifyTransferListeners)
        m_sources.notifyTransferListeners();
}

void TrayProgress::idleTimeout()
{
    if (m_sources.clearProgressTexts)
        m_sources.clearProgressTexts();
    Q_EMIT iconStateChanged(false);
    if (m_sources.hideProgressBar)
        m_sources.hideProgressBar();
    if (m_sources.stopRclonePoll)
        m_sources.stopRclonePoll();
    // The empty pointer lets the next quiet update start a new period.
    m_idleTimer.reset();
}

} // namespace halvane
