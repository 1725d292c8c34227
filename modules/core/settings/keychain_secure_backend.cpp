/*
 * Each call becomes a qtkeychain job that is built, started and finished on one worker thread
 * while the caller blocks on a future. The backend's methods supply a factory for their job,
 * runJob posts it to the worker's event loop, and the finished signal brings the result back as a
 * JobOutcome. A missing entry means no value for a read and success for a removal; other errors
 * become SecureStorageError.
 */
#include "core/settings/keychain_secure_backend.h"

#include "core/settings/secure_storage_error.h"

#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace halvane {

namespace {

// Plain copies taken while finished is being delivered, because the job deletes itself afterwards
// and belongs to another thread than the caller.
struct JobOutcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// The thread where qtkeychain's executor and every job live. Its event loop also delivers the
// secret service's replies.
class JobThread : public QThread
{
public:
    JobThread()
    {
        setObjectName(QStringLiteral("secure-store"));
        start();
        std::unique_lock lock(m_mutex);
        // Waits until run() has published its context, so runJob cannot post to a null object. The
        // condition also covers a thread that was ready before this wait began.
        m_ready.wait(lock, [this] { return m_context != nullptr; });
    }

    ~JobThread() override
    {
        quit();
        wait();
    }

    // Makes the job on the worker thread (so that it and qtkeychain's executor belong to it),
    // starts it and blocks until it finishes.
    JobOutcome runJob(const std::function<QKeychain::Job *()> &makeJob)
    {
        // Blocking here would deadlock: the event loop that has to run the job would itself be
        // waiting for it.
        if (QThread::currentThread() == this)
            throw SecureStorageError(QStringLiteral("Secure store called from its own thread"));
        // Shared because a std::promise cannot be copied with the lambdas, and because it must
        // outlive the posted call until the job finishes.
        auto promise = std::make_shared<std::promise<JobOutcome>>();
        std::future<JobOutcome> outcome = promise->get_future();
        QMetaObject::invokeMethod(
            m_context,
            [makeJob, promise] {
                QKeychain::Job *job = makeJob();
                job->setAutoDelete(true);
                QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *done) {
                    JobOutcome result;
                    result.error = done->error();
                    result.errorString = done->errorString();
                    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                        result.text = read->textData();
                    promise->set_value(result);
                });
                job->start();
            },
            Qt::QueuedConnection);
        return outcome.get();
    }

protected:
    void run() override
    {
        // Created inside run(), so it belongs to the worker and queued calls execute there. The
        // QThread object itself belongs to the thread that created it.
        QObject context;
        {
            std::lock_guard lock(m_mutex);
            m_context = &context;
        }
        m_ready.notify_all();
        exec();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    QObject *m_context = nullptr;
};

JobThread &jobThread()
{
    static JobThread thread;
    return thread;
}

[[noreturn]] void throwFailure(const JobOutcome &outcome)
{
    const QString text
        = outcome.errorString.isEmpty() ? QStringLiteral("Unknown error") : outcome.errorString;
    throw SecureStorageError(text);
}

} // namespace

KeychainSecureBackend::KeychainSecureBackend(const QString &service)
    : m_service(service)
{
}

std::optional<QString> KeychainSecureBackend::read(const QString &key)
{
    const QString service = m_service;
    const JobOutcome outcome = jobThread().runJob([service, key]() -> QKeychain::Job * {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    });
    // Must come before the general check, which would turn an absent key into an exception.
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        throwFailure(outcome);
    return outcome.text;
}

void KeychainSecureBackend::write(const QString &key, const QString &value)
{
    const QString service = m_service;
    const JobOutcome outcome = jobThread().runJob([service, key, value]() -> QKeychain::Job * {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
    if (outcome.error != QKeychain::NoError)
        throwFailure(outcome);
}

void KeychainSecureBackend::remove(const QString &key)
{
    const QString service = m_service;
    const JobOutcome outcome = jobThread().runJob([service, key]() -> QKeychain::Job * {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return job;
    });
    if (outcome.error == QKeychain::EntryNotFound)
        return;
    if (outcome.error != QKeychain::NoError)
        throwFailure(outcome);
}

} // namespace halvane
