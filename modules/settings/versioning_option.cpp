/*
 * Checks on a worker whether a bucket supports versioning, within a time limit, and supplies the
 * texts for the questions that follow. The check and a timer race for one PendingCheck: the first
 * to settle it decides the outcome, and the other finds settled set and does nothing. A timeout
 * gives an empty result, while a check that throws passes its exception on.
 */
#include "settings/versioning_option.h"

#include "core/logging/logger.h"
#include "s3/checks/connection_check.h"
#include "settings/while_alive.h"

#include <QPromise>
#include <QtConcurrent>

#include <memory>

namespace halvane {

namespace {

struct PendingCheck
{
    QPromise<std::optional<bool>> promise;
    // The timer's callback holds this struct through a shared_ptr, so the reset on settling also
    // ends the circle between them.
    std::unique_ptr<ClockTimer> limit;
    bool settled = false;

    void settle(const std::optional<bool> &result)
    {
        if (settled)
            return;
        settled = true;
        limit.reset();
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .info(QStringLiteral("Versioning support: ")
                + (result ? (*result ? QStringLiteral("true") : QStringLiteral("false"))
                          : QStringLiteral("null")));
        promise.addResult(result);
        promise.finish();
    }
};

} // namespace

QFuture<std::optional<bool>> checkVersioningWithin(
    const StorageProfile &profile, Clock &clock, std::chrono::milliseconds limit, VersioningCheck check)
{
    if (!check)
        check = &detectVersioningSupport;
    auto pending = std::make_shared<PendingCheck>();
    pending->promise.start();
    QFuture<std::optional<bool>> future = pending->promise.future();
    pending->limit = clock.startTimer(limit, [pending] {
        if (pending->settled)
            return;
        Logger::get(QStringLiteral("warning"))
            .info(QStringLiteral(
                "Failed to detect versioning support. Go to setting in order to set it manually. Timeout."));
        pending->settle(std::nullopt);
    });
    // The timeout does not stop the worker. With a limit of 5 s and a check that takes 7 s, the
    // caller gets an empty result at 5 s and the later answer is dropped.
    QtConcurrent::run([check, profile] {
        return check(profile);
    }).then(uiContext(), [pending](const std::optional<bool> &result) {
          pending->settle(result);
      }).onFailed(uiContext(), [pending] {
        if (pending->settled)
            return;
        // Repeats the steps of settle() by hand, because the promise has to end with an exception
        // here and not with a result.
        pending->settled = true;
        pending->limit.reset();
        pending->promise.setException(std::current_exception());
        pending->promise.finish();
    });
    return future;
}

VersioningQuestion versioningQuestion(const std::optional<bool> &result)
{
    // Matches only a definite false; an empty optional compares unequal and gets the detection
    // text.
    if (result == false)
        return { QStringLiteral("Versioning disabled"),
            QStringLiteral(
                "Versioning isn't enabled on your bucket.\nPlease enable versioning in your bucket admin "
                "panel before enabling it on Halvane.\n\nIt's not recommended to enable this option as it "
                "may lead to issues with copy/rename/delete.") };
    return { QStringLiteral("Detection failed"),
        QStringLiteral(
            "Versioning detection failed. Either your S3 provider doesn't support Versioning API or your API "
            "key doesn't have sufficient permissions (GetBucketVersioning) or request has failed.\n\nIt's "
            "not recommended to enable this option if you're not 100% sure that this bucket supports "
            "versioning, as it may lead to issues with copy/rename/delete operations.") };
}

// Takes no result, because the wording fits both a bucket with versioning off and a failed
// detection.
VersioningQuestion versioningEnableAnywayQuestion()
{
    return { QStringLiteral("Enable versioning anyway?"),
        QStringLiteral(
            "Halvane could not confirm that this bucket keeps versions. If it does not, deleting, moving "
            "or renaming files may leave old copies behind or fail.\n\nTurn versioning on anyway?") };
}

} // namespace halvane
