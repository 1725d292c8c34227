#pragma once

#include "core/util/clock.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

inline constexpr char kAuthSessionKey[] = "auth_session_key";
// The stored value while signed out.
inline constexpr char kEmptyAuthSession[] = "empty";
inline constexpr char kCodeVerifierKey[] = "auth_session_key-code-verifier";

// The hosted client's session storage: "auth_session_key" in the store of sensitive settings,
// holding "empty" or the session JSON. Store calls run on one worker in the order asked; the
// futures complete on this object's (the UI) thread. The stored text is never logged.
class AuthSessionStore : public QObject
{
    Q_OBJECT

public:
    // Brings the hosted profile up to date from a saved session; its failure reaches the client.
    using SessionSavedHook = std::function<QFuture<void>(const QString &sessionJson)>;

    explicit AuthSessionStore(
        SessionSavedHook onSaved = {}, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~AuthSessionStore() override;

    void initialize() { }
    // True when a text other than "empty" is stored (after the retry of an absent key).
    QFuture<bool> hasStoredAuthSession();
    // The stored session text; none for "empty" or nothing stored. An absent key is read once
    // more after 200 ms, as a store that has just started may not answer yet.
    QFuture<std::optional<QString>> readAuthSession();
    // Writes "empty"; the key is never deleted.
    QFuture<void> clearAuthSession();
    // Writes the text and then runs the saved hook; the text stays stored when the hook fails.
    QFuture<void> persistAuthSession(const QString &sessionJson);

    void setSessionSavedHook(SessionSavedHook hook) { m_onSaved = std::move(hook); }
    // Ends a read still waiting for its retry with an error, so that the steps after it end
    // while their objects live (called before the owner goes).
    void abandonPending();

    // The client's own PKCE code verifier between a sign-up or reset request and the link's
    // exchange, kept under "auth_session_key-code-verifier" until an exchange succeeds (a link
    // that fails, or a stray one, leaves it for the real confirmation link).
    QFuture<void> saveCodeVerifier(const QString &verifier);
    QFuture<std::optional<QString>> readCodeVerifier();
    // Removes it, when it is still the one given (a newer sign-up or reset keeps its own).
    QFuture<void> removeCodeVerifier(const QString &verifier);

private:
    QFuture<std::optional<QString>> readOnce();
    QFuture<void> write(const QString &value);

    QFuture<void> retryDelay();

    SessionSavedHook m_onSaved;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_retryTimer;
    std::shared_ptr<QPromise<void>> m_retry;
    QThreadPool m_storeThread;
};

} // namespace halvane
