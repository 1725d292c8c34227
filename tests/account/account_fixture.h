#pragma once

#include "account/auth_session_store.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "core/logging/logger.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "support/auth_standin_peer.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace halvane::test {

// Waits for the future while the event loop runs, then gives its result or rethrows its failure.
template <typename T> T waitFor(QFuture<T> future, int timeoutMs = 20000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        throw std::runtime_error("the future did not finish in time");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Every log record of every logger while it lives, for the checks that secrets stay out.
class AllLogCapture
{
public:
    AllLogCapture()
    {
        m_subscription = Logger::subscribe([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            m_records.append(record);
        });
    }
    ~AllLogCapture() { Logger::unsubscribe(m_subscription); }

    QList<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    // Messages, errors and stacks of every record, one line each.
    QString allText() const
    {
        QString text;
        for (const LogRecord &record : records())
            text += record.loggerName + u' ' + record.message + u' ' + record.error + u' ' + record.stackTrace
                + u'\n';
        return text;
    }
    bool contains(const QString &message) const
    {
        for (const LogRecord &record : records()) {
            if (record.message.contains(message))
                return true;
        }
        return false;
    }

private:
    int m_subscription = 0;
    mutable QMutex m_mutex;
    QList<LogRecord> m_records;
};

// A signed web token with that payload and a made-up signature.
inline QString tokenWith(const nlohmann::json &payload)
{
    const auto part = [](const QByteArray &bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"HS256","typ":"JWT"})") + '.'
        + part(QByteArray::fromStdString(payload.dump())) + '.' + part("signature"));
}

inline HostedServiceConfig standInConfig(
    const QString &origin, const QString &storage = QStringLiteral("http://127.0.0.1:9"))
{
    HostedServiceConfig config;
    config.authServiceOrigin = origin;
    config.anonymousApiKey = AuthStandInPeer::anonymousKey();
    config.hostedStorageEndpoint = storage;
    return config;
}

inline QString uniqueEmail(const char *hint)
{
    static std::atomic<int> counter { 0 };
    return QStringLiteral("%1-%2-%3@example.com")
        .arg(QString::fromLatin1(hint))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

inline QString storedSession()
{
    return SecureSettingsStore().readSecureValue(QString::fromLatin1(kAuthSessionKey)).value_or(QString());
}

// Signs an account up through the client, confirms it with the mailed link and ends the
// session the link gave, so that the account can sign in with its password.
inline void signUpAndConfirm(
    HostedAuthClient &client, const AuthStandInPeer &peer, const QString &email, const QString &password)
{
    waitFor(client.signUp(email, password, QStringLiteral("halvane://halvane/login")));
    const QString location = peer.followLink(peer.lastLink(email, QStringLiteral("signup")));
    ASSERT_TRUE(location.startsWith(QStringLiteral("halvane://halvane/login?code=")))
        << location.toStdString();
    waitFor(client.exchangeCodeForSession(QUrl(location)));
    waitFor(client.signOut());
}

} // namespace halvane::test
