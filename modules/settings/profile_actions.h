#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

namespace halvane {

// "Set up CORS": installs the web app's CORS rule on the profile's bucket, on the thread pool.
// The future fails with the client's error.
QFuture<void> setUpCorsForProfile(const StorageProfile &profile);
// "Rclone remote": the remote text an rclone command takes for the profile ("name:"), the
// app-made remote made first when missing; on an rclone worker.
QFuture<QString> rcloneRemoteTextForProfile(const StorageProfile &profile);

// The toast of a failed action: "Failed: " and the error without its "MinioError: " prefix.
QString failedActionText(const QString &error);

} // namespace halvane
