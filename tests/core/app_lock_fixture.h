/*
 * Runs an AppLock over in-memory settings, a fake clock and a hand-operated system prompt, and
 * counts what the lock does to its surroundings. A test writes stored values first, then calls
 * restart(), which builds the settings and the lock and wires the presenter, quit and toast
 * callbacks to counters. The lock exists only after restart(), so submit() needs it to have run.
 * The secure backend is installed process-wide, so the harness removes it again when it goes away.
 */
#pragma once

#include "core/applock/app_lock.h"
#include "core/settings/app_settings.h"
#include "core/util/await_future.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/logging/logger.h"
#include "core/applock/native_authenticator.h"
#include "core/settings/secure_backend.h"
#include "core/settings/use_secure_storage_flag.h"
#include "support/fake_clock.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <memory>

namespace halvane::test {

class CountingPresenter : public LockScreenPresenter
{
public:
    void presentLockScreen() override { ++presented; }
    void dismissLockScreen() override { ++dismissed; }
    int presented = 0;
    int dismissed = 0;
};

// An operating-system prompt the test answers by hand.
class ScriptedAuthenticator : public NativeAuthenticator
{
public:
    // Ends an open prompt as a refusal, so that whoever waits on its future gets false instead of
    // waiting on. Without an open prompt only the counter moves.
    void stopAuthentication() override
    {
        ++stops;
        if (pending) {
            pending->addResult(false);
            pending->finish();
            pending.reset();
        }
    }
    // The future stays unfinished until answer() or stopAuthentication() settles it, which lets a
    // test look at the lock while the prompt is open.
    QFuture<bool> authenticate(const QString &reason, bool) override
    {
        reasons << reason;
        pending = std::make_shared<QPromise<bool>>();
        pending->start();
        return pending->future();
    }
    bool canCheckBiometrics() override
    {
        ++questions;
        return biometrics;
    }
    bool isDeviceSupported() override
    {
        ++questions;
        return false;
    }
    void answer(bool passed)
    {
        // Moved out before finishing: a continuation may ask for authentication again and set a
        // new pending prompt, which must not be lost. A prompt has to be open when this is called.
        auto promise = std::move(pending);
        promise->addResult(passed);
        promise->finish();
    }

    bool biometrics = true;
    int stops = 0;
    // Counts both capability queries together.
    int questions = 0;
    QStringList reasons;
    std::shared_ptr<QPromise<bool>> pending;
};

// Collects log messages of the logger "instance".
class InstanceLog
{
public:
    InstanceLog()
    {
        // The callback captures this, so the destructor unsubscribes before the message list is
        // destroyed.
        m_id = Logger::subscribe([this](const LogRecord &record) {
            if (record.loggerName == QLatin1String(kInstanceLoggerName))
                messages << record.message;
        });
    }
    ~InstanceLog() { Logger::unsubscribe(m_id); }
    QStringList messages;

private:
    int m_id = 0;
};

// Sensitive settings in memory, a fake clock, and "restarts": a fresh AppSettings loaded from
// the same store, with a fresh AppLock over it.
class AppLockHarness
{
public:
    AppLockHarness()
        : clock(QDateTime::currentMSecsSinceEpoch())
    {
        setUseSecureStorageFlag(std::nullopt);
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
    }
    ~AppLockHarness()
    {
        // The lock goes first because it holds plain pointers to the settings and the presenter.
        // Left to member order, the presenter, declared after the lock, would be destroyed before
        // it.
        lock.reset();
        settings.reset();
        setSecureBackend(nullptr);
    }

    void store(const QString &key, const QString &value) { backend->write(key, value); }

    void restart(
        std::shared_ptr<NativeAuthenticator> auth = std::make_shared<UnavailableNativeAuthenticator>())
    {
        // The old lock is dropped before the settings it points to are replaced. Counters and
        // toasts aren't reset, so they add up over several restarts.
        lock.reset();
        settings = std::make_unique<AppSettings>();
        awaitFuture(settings->loadEncryptedSettings());
        lock = std::make_unique<AppLock>(settings.get(), std::move(auth), clock);
        lock->setPresenter(&presenter);
        lock->setQuitAction([this] { ++quits; });
        lock->setWarningToast([this](const QString &text) { toasts << text; });
        // Marks navigation and mouse as just active, so that a lock screen seen after the restart
        // isn't due to inactivity.
        lock->noteRouteChange();
        lock->noteMouseHover();
    }

    PasscodeResult submit(const QString &code) { return awaitFuture(lock->submitPasscode(code)); }

    FakeClock clock;
    std::shared_ptr<InMemorySecureBackend> backend;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppLock> lock;
    CountingPresenter presenter;
    int quits = 0;
    QStringList toasts;
};

} // namespace halvane::test
