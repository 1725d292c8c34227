#pragma once

#include "profiles/ui/connection_screen_host.h"
#include "s3/replies/s3_listing.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <optional>

namespace halvane {

// The state of "/buckets": the hosted account's buckets (none until the first load ends) and the
// last load's error. The list of a previous load stays while a reload runs.
class BucketsPageState : public QObject
{
    Q_OBJECT

public:
    explicit BucketsPageState(
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QObject *parent = nullptr);

    const std::optional<QList<S3BucketInfo>> &buckets() const { return m_buckets; }
    // Shows the list as a load's result would.
    void setBuckets(const QList<S3BucketInfo> &buckets);
    const std::optional<QString> &error() const { return m_error; }
    const ConnectionScreenHost &host() const { return m_host; }

    // Lists the buckets of the first stored hosted profile.
    QFuture<void> fetchBucketsForScreen();
    struct CreateOutcome
    {
        bool created = false;
        // The text under the dialog's field ("Bucket already exists").
        std::optional<QString> fieldError;
    };
    // Other failures are shown as an error toast.
    QFuture<CreateOutcome> createBucket(const QString &name);
    QFuture<void> deleteBucket(const QString &name);

Q_SIGNALS:
    void changed();

private:
    ConnectionScreenHost m_host;
    std::optional<QList<S3BucketInfo>> m_buckets;
    std::optional<QString> m_error;
};

} // namespace halvane
