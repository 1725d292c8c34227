#include "account/auth_session_store.h"

#include "account/async_steps.h"
#include "core/settings/secure_settings_store.h"

#include <QPointer>

#include <chrono>
#include <stdexcept>

namespace halvane {

namespace {

constexpr std::chrono::milliseconds kAbsentKeyRetry { 200 };

} // namespace

AuthSessionStore::AuthSessionStore(SessionSavedHook onSaved, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_onSaved(std::move(onSaved))
    , m_clock(clock)
{
    m_storeThread.setMaxThreadCount(1);
}

AuthSessionStore::~AuthSessionStore()
{
    abandonPending();
    m_storeThread.waitForDone();
}

QFuture<void> AuthSessionStore::retryDelay()
{
    abandonPending();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_retry = promise;
    m_retryTimer = m_clock.startTimer(kAbsentKeyRetry, [promise] { promise->finish(); });
    return promise->future();
}

void AuthSessionStore::abandonPending()
{
    m_retryTimer.reset();
    if (const std::shared_ptr<QPromise<void>> retry = std::exchange(m_retry, nullptr);
        retry && !retry->future().isFinished()) {
        retry->setException(std::make_exception_ptr(std::runtime_error("The session store was closed")));
        retry->finish();
    }
}

QFuture<std::optional<QString>> AuthSessionStore::readOnce()
{
    return onWorker(&m_storeThread,
        [] { return SecureSettingsStore().readSecureValue(QString::fromLatin1(kAuthSessionKey)); });
}

QFuture<void> AuthSessionStore::write(const QString &value)
{
    return onWorker(&m_storeThread,
        [value] { SecureSettingsStore().writeSecureValue(QString::fromLatin1(kAuthSessionKey), value); });
}

QFuture<std::optional<QString>> AuthSessionStore::readAuthSession()
{
    // The steps run in the application's context and check that the store is still there: a
    // step bound to the store itself, pending when the store goes, would end the chain behind it
    // with no context at all.
    QPointer<AuthSessionStore> guard(this);
    return readOnce()
        .then(appContext(),
            [guard](std::optional<QString> value) -> QFuture<std::optional<QString>> {
                if (value || !guard)
                    return QtFuture::makeReadyFuture(value);
                return guard->retryDelay()
                    .then(appContext(),
                        [guard] {
                            return guard ? guard->readOnce()
                                         : QtFuture::makeReadyFuture(std::optional<QString>());
                        })
                    .unwrap();
            })
        .unwrap()
        .then([](std::optional<QString> value) -> std::optional<QString> {
            if (value && *value == QLatin1String(kEmptyAuthSession))
                return std::nullopt;
            return value;
        });
}

QFuture<bool> AuthSessionStore::hasStoredAuthSession()
{
    return readAuthSession().then([](const std::optional<QString> &value) { return value.has_value(); });
}

QFuture<void> AuthSessionStore::clearAuthSession()
{
    return write(QString::fromLatin1(kEmptyAuthSession));
}

QFuture<void> AuthSessionStore::persistAuthSession(const QString &sessionJson)
{
    return write(sessionJson)
        .then(this,
            [this, sessionJson]() -> QFuture<void> {
                if (!m_onSaved)
                    return QtFuture::makeReadyFuture();
                return m_onSaved(sessionJson);
            })
        .unwrap();
}

QFuture<void> AuthSessionStore::saveCodeVerifier(const QString &verifier)
{
    return onWorker(&m_storeThread, [verifier] {
        SecureSettingsStore().writeSecureValue(QString::fromLatin1(kCodeVerifierKey), verifier);
    });
}

QFuture<std::optional<QString>> AuthSessionStore::readCodeVerifier()
{
    return onWorker(&m_storeThread,
        [] { return SecureSettingsStore().readSecureValue(QString::fromLatin1(kCodeVerifierKey)); });
}

QFuture<void> AuthSessionStore::removeCodeVerifier(const QString &verifier)
{
    return onWorker(&m_storeThread, [verifier] {
        const SecureSettingsStore store;
        if (store.readSecureValue(QString::fromLatin1(kCodeVerifierKey)) == verifier)
            store.deleteSecureValue(QString::fromLatin1(kCodeVerifierKey));
    });
}

} // namespace halvane
