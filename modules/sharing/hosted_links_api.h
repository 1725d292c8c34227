#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// The links calls of the hosted API: links, share-key records and the content report. Each call
// blocks (one HTTP exchange on a client of its own): run it on a worker. An unset token fails
// before any request; an error status fails with SharingError carrying the status.
class HostedLinksApi
{
public:
    // The access token of the signed-in account; none when there is no session.
    using TokenProvider = std::function<std::optional<QString>()>;

    HostedLinksApi(QString apiOrigin, TokenProvider token);

    const QString &origin() const { return m_origin; }

    // POST "/api/links": the reply ({"shareId", "files"}).
    QJsonObject createLink(const QByteArray &body) const;
    // GET "/api/links": the reply's "links".
    QJsonArray listLinks() const;
    // DELETE "/api/links/<id>".
    void deleteLink(const QString &shareId) const;
    // GET "/api/link-keys-rewrap": the reply's "keys".
    QJsonArray pendingRewrapKeys() const;
    // POST "/api/get-wrapped-keys" {"keys": [...]}: the reply's "files" (empty when absent).
    QJsonArray wrappedKeys(const QStringList &objectKeys) const;
    // POST "/api/link-keys" with the body {"keys": [...]}.
    void storeLinkKeys(const QByteArray &body) const;
    // POST "/api/report-share/<id>" without body or authorization. Only the share id goes out:
    // the key of the link's fragment never leaves the app.
    void reportShare(const QString &shareId) const;

private:
    QByteArray send(const QByteArray &method, const QString &path, const std::optional<QByteArray> &body,
        bool authorized, bool jsonContentType = true) const;

    QString m_origin;
    TokenProvider m_token;
};

} // namespace halvane
