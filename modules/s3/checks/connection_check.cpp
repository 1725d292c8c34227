/*
 * Decides whether an S3 profile can be connected by asking for a test object whose absence is the
 * good answer, and turns a failure into a DisplayError tied to a form field. The form action runs
 * the check on a worker, probes versioning under a time limit, picks the new or a stored profile
 * and hands it to the controller. Failures travel as exception_ptr values through retry,
 * classification and text mapping, so the order of those steps decides what the user reads. A
 * region named in an error leads to one further check.
 */
#include "s3/checks/connection_check.h"

#include "core/logging/crash_reporter.h"
#include "core/logging/logger.h"
#include "core/network/http_client.h"
#include "core/util/text_helpers.h"
#include "profiles/display_error.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "profiles/timeout_error.h"
#include "s3/checks/bucket_cors.h"
#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_listing.h"

#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent>

#include <future>

namespace halvane {

namespace {

using namespace std::chrono_literals;

// Counts the first try too, so there is at most one wait between reads.
constexpr int kReadAttempts = 2;

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// The versioning request runs here so that the connect action can stop waiting for it.
Q_GLOBAL_STATIC(QThreadPool, versioningPool)

// A read that succeeded: the connection is refused.
class ReadValidationFailed : public std::runtime_error
{
public:
    // This text reaches the user through connectionFailureText, under the bucket field.
    ReadValidationFailed()
        : std::runtime_error("S3 read validation check failed. If problem persists please contact support.")
    { }
};

// A time limit can show up as either of two exception types, so both are tested; an HttpError of
// another kind is no time-out.
bool isTimeout(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        return error.kind() == HttpError::Kind::Timeout;
    } catch (const TimeoutError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The outcome of the read test: passed, or the failure to map.
std::exception_ptr readWithRetry(
    const S3Client &client, const QString &bucket, const ConnectionCheckOptions &options)
{
    // Only network failures and time-outs are tried again; an S3 error reply ends the loop at
    // once. With two attempts, a time-out on attempt 1 waits and repeats, and a time-out on
    // attempt 2 is returned because 2 >= 2. The result is never null, so callers may rethrow it
    // without a check.
    for (int attempt = 1;; ++attempt) {
        try {
            readBucketTestObject(client, bucket, options.readTimeout);
            // Success is turned into a failure here: finding the test object means the endpoint is
            // refused.
            return std::make_exception_ptr(ReadValidationFailed());
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (attempt >= kReadAttempts || !isRetriableNetworkError(failure))
                return failure;
        }
        (options.retrySleeper ? options.retrySleeper : RetrySleeper(sleepFor))(randomBackoffDelay(attempt));
    }
}

// Passed and Denied both let the connection go ahead, Denied with a warning bar; Failed stops it.
enum class ReadOutcome { Passed, Denied, Failed };

// The first mapping: which read failures mean the keys work.
ReadOutcome classify(std::exception_ptr failure, std::exception_ptr &mapped)
{
    // The failure is passed on unchanged unless it is a time-out, which gets a readable text
    // instead.
    mapped = failure;
    if (isTimeout(failure)) {
        mapped = std::make_exception_ptr(std::runtime_error("Requested timed out after 5s"));
        return ReadOutcome::Failed;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const S3ResponseError &error) {
        // The message is matched as well as the code, so a service that words its reply this way
        // under another code is still recognised. Without a record the message is empty and the
        // code alone decides.
        const QString code = error.code();
        const QString message = error.record() ? error.record()->message.value_or(QString()) : QString();
        if (code == u"NoSuchKey" || message.contains(QLatin1String("object not found")))
            return ReadOutcome::Passed;
        if (code == u"AccessDenied" || message.contains(QLatin1String("Access Denied"))
            || (code == u"LambdaRuntimeError" && message.contains(QLatin1String("Forbidden"))))
            return ReadOutcome::Denied;
    } catch (...) { }
    // Whatever is not an S3 reply, such as a network failure, also lands here and refuses the
    // connection.
    return ReadOutcome::Failed;
}

QString endpointFormatText()
{
    return QStringLiteral(
        "Invalid endpoint. Format: 's3.eu-central-1.amazonaws.com' or 'https://192.168.1.10:9000'");
}

} // namespace

QString connectionFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DisplayError &error) {
        return error.shownText();
    } catch (const StorageOperationError &error) {
        return error.toString();
    } catch (const ProfileError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return removePrefix(QString::fromUtf8(error.what()), QStringLiteral("Exception: "));
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool isRetriableNetworkError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        return error.kind() == HttpError::Kind::Network || error.kind() == HttpError::Kind::Timeout;
    } catch (const TimeoutError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void readBucketTestObject(const S3Client &client, const QString &bucket, std::chrono::milliseconds limit)
{
    const QString key = QString::fromLatin1(kBucketReadTestObject);
    checkBucketName(bucket);
    // Both names are checked before a request is built, so a bad bucket name fails without any
    // network traffic.
    checkObjectName(key);
    S3RequestTarget target;
    target.bucket = bucket;
    target.key = key;
    S3SendOptions options;
    options.timeout = limit;
    // Tells our own stop from a foreign one. Returning false from the callback aborts the
    // transfer, which surfaces as an Aborted error; it is swallowed only if a body chunk came
    // first. An empty object with status 200 never calls the callback and returns normally, which
    // is success too.
    bool gotBody = false;
    try {
        // The first bytes are proof enough; the rest is not read.
        client.requester().sendStreamedS3Request(target, options, { 200 }, [&](const char *, qsizetype) {
            gotBody = true;
            return false;
        });
    } catch (const HttpError &error) {
        if (!(gotBody && error.kind() == HttpError::Kind::Aborted))
            throw;
    }
}

StorageProfile checkS3Connection(const ConnectionCheckUi &ui, const StorageProfile &profile,
    bool isRegionRetry, const ConnectionCheckOptions &options)
{
    // Kept outside the handler so that the DisplayErrors thrown further down leave the function
    // instead of being caught by the same catch.
    std::exception_ptr failure;
    // Starts as a copy of the input, so the CORS action and the region retry have a profile to use
    // even when parsing throws.
    StorageProfile parsed = profile;
    // A typed endpoint that does not parse belongs under the endpoint field, with its format hint.
    bool endpointFailed = false;
    try {
        try {
            parsed = parseEndpointIntoProfile(profile);
        } catch (const ProfileError &) {
            endpointFailed = true;
            throw;
        }
        const S3Client client = S3Client::fromProfile(parsed);
        const std::exception_ptr readFailure = readWithRetry(client, parsed.bucketName, options);
        // Singles out the refused endpoint for a crash report and sends it to the outer handler;
        // all other failures are dropped here because classify takes them from readFailure again.
        try {
            std::rethrow_exception(readFailure);
        } catch (const ReadValidationFailed &) {
            CrashReporter::reportMessage(
                QStringLiteral("Read validation failed, endpoint: ") + parsed.endpoint);
            throw;
        } catch (...) { }
        std::exception_ptr mapped;
        switch (classify(readFailure, mapped)) {
        case ReadOutcome::Passed:
            return parsed;
        case ReadOutcome::Denied:
            ui.messageBar(
                QStringLiteral("Read check has failed. App functionality may not work properly."), 5s);
            return parsed;
        case ReadOutcome::Failed:
            // Joins the common error path below through the outer catch.
            std::rethrow_exception(mapped);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // The prefix is stripped again because connectionFailureText does so only for plain
    // exceptions, not for storage or profile errors.
    const QString text = removePrefix(connectionFailureText(failure), QStringLiteral("Exception: "));
    log().warning(QStringLiteral("Login: ") + text);

    // Comes before the region handling, so this case ends with the offer to set up CORS and never
    // retries. The action runs later, from the message bar, and therefore holds its own copies of
    // the profile and the callbacks.
    if (text.contains(QLatin1String("XMLHttpRequest error"))) {
        ui.messageBar(
            QStringLiteral("Either request has failed or your bucket isn't configured for Web. Please try "
                           "setting up CORS settings and try again."),
            8s, QStringLiteral("Set up CORS"), [parsed, ui] { setUpCorsFromConnectHint(parsed, ui); });
        DisplayError error;
        error.addDetail(QStringLiteral("endpoint"), text);
        throw error;
    }

    DisplayError error;
    QString shown = text;
    // Endpoint trouble shows the fixed format hint in place of the raw text; the rest goes under
    // the bucket field. The variable shown keeps the raw text in the first case, so the region
    // search below still works on it.
    if (endpointFailed || text.startsWith(QLatin1String("End point"))) {
        error.addDetail(QStringLiteral("endpoint"), endpointFormatText());
    } else {
        shown = malformedXmlMessage(text);
        error.addDetail(QStringLiteral("bucketNameToCreate"), shown);
    }
    // Bounds the recursion: the second run throws its error even if that names yet another region.
    if (isRegionRetry)
        throw error;
    // A text with "expecting 'eu-west-1'" yields eu-west-1, and the check runs again with that
    // region. The class admits letters, digits and hyphens, so an empty or otherwise quoted value
    // does not match and the error is thrown.
    static const QRegularExpression regionPattern(QStringLiteral("expecting '([a-zA-Z0-9-]+)'"));
    const QRegularExpressionMatch match = regionPattern.match(shown);
    if (!match.hasMatch())
        throw error;
    const QString region = match.captured(1);
    log().info(QStringLiteral("Detected region: ") + region);
    StorageProfile retried = parsed;
    retried.region = region;
    // The second run's result or error replaces the first, and a success returns the profile with
    // the new region in it.
    return checkS3Connection(ui, retried, true, options);
}

QFuture<StorageProfile> validateS3Connection(const ConnectionCheckUi &ui, const StorageProfile &profile,
    bool isRegionRetry, const ConnectionCheckOptions &options)
{
    return runOnWorker([ui, profile, isRegionRetry, options] {
        return checkS3Connection(ui, profile, isRegionRetry, options);
    });
}

std::optional<bool> detectVersioningSupport(const StorageProfile &profile)
{
    try {
        const S3Client client = S3Client::fromProfile(profile);
        const S3VersioningConfig config = client.getBucketVersioning(profile.bucketName);
        // The status is compared without regard to case; a missing status gives false, whereas a
        // failed request gives no value at all.
        return config.status && config.status->toLower() == u"enabled";
    } catch (...) {
        log().info(QStringLiteral("Versioning support check results: ")
            + connectionFailureText(std::current_exception()));
        return std::nullopt;
    }
}

namespace {

// Steps 4 to 7 of the connect action, on a worker.
StorageProfile checkAndChooseProfile(
    const ConnectionCheckUi &ui, const StorageProfile &profile, const ConnectionCheckOptions &options)
{
    StorageProfile checked = checkS3Connection(ui, profile, false, options);

    // Shared with the job because the job may outlive this function: after a time-out it still
    // sets its value, and nobody reads it. A future from std::async would block in its destructor
    // and defeat the limit.
    auto promise = std::make_shared<std::promise<std::optional<bool>>>();
    std::future<std::optional<bool>> versioning = promise->get_future();
    versioningPool()->start([promise, checked] { promise->set_value(detectVersioningSupport(checked)); });
    // The limit also covers time spent queued in the pool. A request that fails in time is ready
    // with no value and clears the flag, while a time-out leaves the profile's flag as it was.
    if (versioning.wait_for(options.versioningTimeout) == std::future_status::ready) {
        const std::optional<bool> supported = versioning.get();
        checked.supportVersioning = supported;
        log().info(QStringLiteral("Versioning support: ")
            + (supported ? (*supported ? QStringLiteral("true") : QStringLiteral("false"))
                         : QStringLiteral("null")));
    } else {
        Logger::get(QStringLiteral("warning"))
            .info(QStringLiteral(
                "Failed to detect versioning support. Go to setting in order to set it manually. Timeout."));
        ui.errorToast(
            QStringLiteral("Failed to detect versioning support. Go to setting in order to set it manually"),
            5000ms);
    }
    checked.nativeMount = true;

    // The first stored profile with this identity wins and is returned as stored, so the
    // versioning flag just detected is not carried into it.
    const QString identity = profileIdWithoutEncryptionKey(checked);
    for (const StorageProfile &stored : ProfileStore().listStoredProfiles()) {
        try {
            if (profileIdWithoutEncryptionKey(stored) == identity)
                return stored;
        } catch (const ProfileError &) {
            // A stored profile without a parsed endpoint is not this connection.
        }
    }
    return checked;
}

} // namespace

QFuture<void> connectS3FromForm(const ConnectFormBinding &form, const ConnectionCheckUi &ui,
    ProfileController &controller, const ConnectionCheckOptions &options)
{
    if (form.clearFieldErrors)
        form.clearFieldErrors();
    if (form.validate && !form.validate())
        return QtFuture::makeReadyFuture();
    // Reached only with a valid form; the early return above comes before the overlay is shown, so
    // it has nothing to hide.
    const StorageProfile profile = form.saveAndBuildProfile();

    ui.loadingOverlay(QStringLiteral("Validating..."));
    // The overlay is hidden on every path, even when the form has gone meanwhile.
    const bool hasForm = form.context != nullptr;
    // The pointer is null both when no form was given and when the form was deleted; hasForm tells
    // the two apart, and only the second suppresses the field errors.
    const QPointer<QObject> formObject = form.context;
    // The last step takes the future itself rather than its value, so it also runs when the check
    // or the profile switch failed. unwrap makes it wait for the switch to finish.
    return runOnWorker([ui, profile, options] { return checkAndChooseProfile(ui, profile, options); })
        .then(&controller,
            [&controller](const StorageProfile &chosen) { return controller.switchProfile(chosen); })
        .unwrap()
        .then(
            &controller, [ui, addFieldErrors = form.addFieldErrors, hasForm, formObject](QFuture<void> done) {
                // Must precede waitForFinished, which rethrows a stored failure. A DisplayError is
                // consumed here and the returned future ends normally; other exceptions pass on to
                // the caller.
                ui.hideOverlay();
                try {
                    done.waitForFinished();
                } catch (const DisplayError &error) {
                    // A record without details has nothing to show; the action ends quietly.
                    if (!error.details().isEmpty() && addFieldErrors && (!hasForm || formObject))
                        addFieldErrors(error.details());
                }
            });
}

} // namespace halvane
