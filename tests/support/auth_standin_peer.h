#pragma once

#include "support/peer_process.h"
#include "support/s3_access.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>

namespace halvane::test {

// The stand-in of the hosted authentication and database service (auth_standin/auth_standin.js,
// run by node) on 127.0.0.1 with its own mailbox and request log, and in the same process the
// stand-in of the hosted API (api_standin.js) on a second port, sharing its users and sessions. It is proved
// against the published client by tests/account/auth_js_proof.js before our client is tested on it. Starts in
// the constructor (throws PeerError), stops by PID in the destructor.
class AuthStandInPeer
{
public:
    struct Options
    {
        // Lifetime of the access tokens it signs.
        std::chrono::seconds tokenLifetime { 3600 };
        // Also serve the hosted storage (s3rver in the same process, bucket "bucket"), which
        // takes the hosted profile's session keys while their session lives.
        bool hostedStorage = false;
    };

    AuthStandInPeer();
    explicit AuthStandInPeer(Options options);
    ~AuthStandInPeer();

    // The binary's one shared instance, started on first use; throws PeerError.
    static AuthStandInPeer &shared();

    // A test value in the form of the real key: three base64url parts, 203 characters.
    static QString anonymousKey();

    quint16 port() const { return m_port; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    quint16 apiPort() const { return m_apiPort; }
    QString apiOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_apiPort); }
    // The hosted storage's S3 endpoint (with Options::hostedStorage), and s3rver's own key there
    // for an independent client.
    QString storageEndpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_storagePort); }
    S3Access storageAccess() const
    {
        return { storageEndpoint(), QStringLiteral("S3RVER"), QStringLiteral("S3RVER") };
    }
    QString mailboxFile() const { return m_mailbox; }
    QString requestLogFile() const { return m_requestLog; }

    // The mails sent so far, oldest first: {"to", "type" ("signup"/"recovery"), "link"}.
    QList<QJsonObject> mails() const;
    // The link of the newest mail of that type to that address; fails the test when none.
    QString lastLink(const QString &to, const QString &type) const;
    // The requests seen so far: {"method", "path", "query", "headers"}; headers lower-cased.
    QList<QJsonObject> requests() const;
    // The hosted API requests seen so far: {"method", "path", "headers": [[name, value]...] with
    // names as sent, "body": text}.
    QList<QJsonObject> apiRequests() const;
    // The next API request of that method and path (with a valid token) gets this reply; a
    // string body is sent as that text (to send malformed JSON), any other as JSON.
    void scriptApiReply(const QString &method, const QString &path, int status,
        const QJsonValue &body = QJsonValue::Undefined) const;
    // The "/api/account" reply for that user from now on.
    void setAccountReply(const QString &userId, const QJsonObject &reply) const;
    // Follows a mailed verification link and gives where the service redirects ("Location").
    QString followLink(const QString &link) const;

private:
    void postControl(const QString &path, const QJsonObject &body) const;

    quint16 m_port = 0;
    quint16 m_apiPort = 0;
    quint16 m_storagePort = 0;
    QString m_mailbox;
    QString m_requestLog;
    QString m_apiRequestLog;
    PeerProcess m_process;
};

// Today's TOTP code of a base32 secret, from oathtool; throws PeerError when it cannot run.
QString oathtoolCode(const QString &base32Secret);

} // namespace halvane::test
