/*
 * Starts the work behind two profile actions and words the message for a failed one; bucket and
 * rclone work is handed back as a future, so callers do not wait for it.
 */
#include "settings/profile_actions.h"

#include "core/logging/logger.h"
#include "core/util/text_helpers.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_options.h"
#include "rclone/remotes/managed_remotes.h"
#include "s3/checks/bucket_cors.h"
#include "s3/requests/s3_client.h"

#include <QtConcurrent>

namespace halvane {

QFuture<void> setUpCorsForProfile(const StorageProfile &profile)
{
    return QtConcurrent::run([profile] {
        // A profile that already has a host and useSSL is used as it stands; otherwise the
        // endpoint is parsed first, since the client is built from the result.
        const StorageProfile parsed
            = profile.host && profile.useSSL ? profile : parseEndpointIntoProfile(profile);
        setUpBucketCors(S3Client::fromProfile(parsed), parsed.bucketName);
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .info(QStringLiteral("CORS set up successfully"));
    });
}

QFuture<QString> rcloneRemoteTextForProfile(const StorageProfile &profile)
{
    if (isRcloneProfile(profile))
        return QtFuture::makeReadyFuture(*profile.rcloneRemoteName + u':');
    return ensureRcloneRemoteForProfileAsync(profile);
}

QString failedActionText(const QString &error)
{
    return QStringLiteral("Failed: ") + removePrefix(error, QStringLiteral("MinioError: "));
}

} // namespace halvane
