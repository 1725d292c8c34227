#pragma once

#include "profiles/profile_controller.h"
#include "profiles/storage_profile.h"
#include "s3/checks/connection_check_ui.h"
#include "s3/requests/retry_backoff.h"
#include "s3/requests/s3_client.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace halvane {

// The object the read check asks for. A bucket that holds it cannot be connected: that is how
// an endpoint which answers every key with success is told from a real one.
inline constexpr char kBucketReadTestObject[] = ".halvane_bucket_read_test";

struct ConnectionCheckOptions
{
    std::chrono::milliseconds readTimeout { 5000 };
    std::chrono::milliseconds versioningTimeout { 5000 };
    // The wait before the second read attempt (default: sleeps).
    RetrySleeper retrySleeper;
};

// The text a failure of a connection screen's S3 call is shown with: the storage error's text
// form, a profile error's message, or the exception's text without a leading "Exception: ".
QString connectionFailureText(std::exception_ptr failure);

// Network failures (connection and socket errors of the HTTP client) and time-outs; never an
// S3 error reply.
bool isRetriableNetworkError(std::exception_ptr failure);

// Reads the test object under the time limit; returns when the service gave it (or answered
// with success), throws the client's errors otherwise. Blocks.
void readBucketTestObject(const S3Client &client, const QString &bucket, std::chrono::milliseconds limit);

// Proves that the profile's endpoint answers as an S3 service and that its keys reach the
// bucket. Returns the profile with its endpoint parsed (and the region a region hint named).
// Failures are DisplayErrors with the text under the form field to blame ("endpoint" or
// "bucketNameToCreate"). Blocks: call it on a worker; the message bars are posted to the UI.
StorageProfile checkS3Connection(const ConnectionCheckUi &ui, const StorageProfile &profile,
    bool isRegionRetry = false, const ConnectionCheckOptions &options = {});
// checkS3Connection on the thread pool.
QFuture<StorageProfile> validateS3Connection(const ConnectionCheckUi &ui, const StorageProfile &profile,
    bool isRegionRetry = false, const ConnectionCheckOptions &options = {});

// True for a bucket with versioning enabled, false for suspended or never enabled, absent when
// the request failed. Blocks.
std::optional<bool> detectVersioningSupport(const StorageProfile &profile);

// What the connect action needs of the S3 connect form.
struct ConnectFormBinding
{
    // The form; the action's steps on the UI thread stop when it goes.
    QObject *context = nullptr;
    std::function<void()> clearFieldErrors;
    std::function<bool()> validate;
    // Saves the field values and builds the new profile from them.
    std::function<StorageProfile()> saveAndBuildProfile;
    // Adds texts under the named fields and validates the form again to show them.
    std::function<void(const QMap<QString, QString> &)> addFieldErrors;
};

// The "Connect" action: validates the form, checks the connection and its versioning, and
// switches to the new profile (or to the stored one with the same identity). Call it on the UI
// thread. DisplayErrors end up under the form's fields; other failures propagate.
QFuture<void> connectS3FromForm(const ConnectFormBinding &form, const ConnectionCheckUi &ui,
    ProfileController &controller, const ConnectionCheckOptions &options = {});

} // namespace halvane
