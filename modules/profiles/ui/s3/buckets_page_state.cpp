/*
 * Loads, creates and deletes the hosted account's buckets on a worker and reports back through
 * changed(), toasts and futures. Each request builds its own client from the stored profile.
 * Creating and deleting end in fetchBucketsForScreen(), so the list comes from the server and is
 * not edited locally. Failures are caught in the continuations and become an error text, a toast
 * or a CreateOutcome.
 */
#include "profiles/ui/s3/buckets_page_state.h"

#include "core/logging/logger.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_store.h"
#include "s3/checks/connection_check.h"
#include "s3/replies/storage_operation_error.h"
#include "s3/requests/s3_client.h"

#include <QPointer>

namespace halvane {

namespace {

// Called inside the worker lambdas, so the exception for a missing account travels through the
// future and is handled like a failed request. A profile without a host gets its endpoint parsed
// first.
S3Client hostedClient()
{
    const std::optional<StorageProfile> hosted = ProfileStore().findStoredManagedProfile();
    if (!hosted)
        throw StorageOperationError(QStringLiteral("No hosted account is stored"));
    return S3Client::fromProfile(hosted->host ? *hosted : parseEndpointIntoProfile(*hosted));
}

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

} // namespace

BucketsPageState::BucketsPageState(ConnectionScreenHost host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{ }

void BucketsPageState::setBuckets(const QList<S3BucketInfo> &buckets)
{
    // The error has to go before changed() is emitted, since the page prefers an error to a list.
    m_error.reset();
    m_buckets = buckets;
    Q_EMIT changed();
}

QFuture<void> BucketsPageState::fetchBucketsForScreen()
{
    // Emitting with the error cleared lets the page leave its error view while the request runs.
    // m_buckets is left alone.
    m_error.reset();
    Q_EMIT changed();
    QPointer<BucketsPageState> self(this);
    return runOnWorker([] {
        // The continuation takes the future and not its value, so it also runs after a failure;
        // result() then rethrows the worker's exception. Its context is not this object, hence the
        // test of self.
        return hostedClient().listBuckets();
    }).then(pageOutlivingContext(), [self](QFuture<QList<S3BucketInfo>> done) {
        if (!self)
            return;
        try {
            self->m_buckets = done.result();
        } catch (...) {
            self->m_error = connectionFailureText(std::current_exception());
        }
        Q_EMIT self->changed();
    });
}

QFuture<BucketsPageState::CreateOutcome> BucketsPageState::createBucket(const QString &name)
{
    QPointer<BucketsPageState> self(this);
    // Copied into the continuations, so the success toast after the reload needs no living state
    // object.
    const ConnectionScreenHost host = m_host;
    return runOnWorker([name] { hostedClient().createBucket(name); })
        .then(this,
            [self, host](QFuture<void> done) -> QFuture<CreateOutcome> {
                try {
                    // The future is already finished here; the call serves to rethrow the worker's
                    // exception.
                    done.waitForFinished();
                } catch (const StorageOperationError &error) {
                    // Both codes mean that the name is taken, so the text goes under the dialog's
                    // field and no toast appears.
                    if (error.message() == u"BucketAlreadyExists"
                        || error.message() == u"BucketAlreadyOwnedByYou")
                        return QtFuture::makeReadyFuture(
                            CreateOutcome { false, QStringLiteral("Bucket already exists") });
                    const QString text = QStringLiteral("Bucket creation failed: ") + error.toString();
                    host.errorToast(text);
                    log().warning(text);
                    return QtFuture::makeReadyFuture(CreateOutcome {});
                } catch (...) {
                    const QString text = QStringLiteral("Bucket creation failed: ")
                        + connectionFailureText(std::current_exception());
                    host.errorToast(text);
                    log().warning(text);
                    return QtFuture::makeReadyFuture(CreateOutcome {});
                }
                if (!self)
                    return QtFuture::makeReadyFuture(CreateOutcome {});
                // fetchBucketsForScreen() keeps its own errors, so a failed reload still reports
                // the bucket as created.
                return self->fetchBucketsForScreen().then([host] {
                    host.toast(QStringLiteral("Bucket successfully created"));
                    return CreateOutcome { true, std::nullopt };
                });
            })
        .unwrap();
}

QFuture<void> BucketsPageState::deleteBucket(const QString &name)
{
    m_host.overlay(QStringLiteral("Please wait..."));
    QPointer<BucketsPageState> self(this);
    const ConnectionScreenHost host = m_host;
    return runOnWorker([name] { hostedClient().deleteBucket(name); })
        .then(this,
            [self, host](QFuture<void> done) {
                try {
                    done.waitForFinished();
                } catch (...) {
                    const QString text = QStringLiteral("Delete has failed. ")
                        + connectionFailureText(std::current_exception());
                    host.errorToast(text);
                    log().warning(text);
                }
                // Reached after success and failure alike, so the overlay never stays because of a
                // failed delete. The reload follows in both cases.
                host.hideOverlay();
                return self ? self->fetchBucketsForScreen() : QtFuture::makeReadyFuture();
            })
        .unwrap();
}

} // namespace halvane
