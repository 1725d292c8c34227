/*
 * Calls the hosted API's link endpoints over HTTP. Every call runs through send, which builds the
 * request, adds the token where needed and turns a status outside 200 to 299 into a SharingError.
 * Calls that return data pass the body on to parseObject, and the list calls then take one array
 * out of it with arrayOf. Apart from the origin and the token provider nothing is kept between
 * calls.
 */
#include "sharing/hosted_links_api.h"

#include "core/network/http_client.h"
#include "sharing/sharing_error.h"

#include <QJsonDocument>
#include <QUrl>

namespace halvane {

namespace {

using namespace std::chrono_literals;

// An empty body or a top-level array is refused as well, so calls that expect no data must not
// pass their reply through here.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw SharingError(QStringLiteral("The server's reply is not a JSON object"));
    return document.object();
}

// With required off, a missing or null list counts as empty. A value of another type, such as a
// string, throws in both cases.
QJsonArray arrayOf(const QJsonObject &reply, const QString &key, bool required)
{
    const QJsonValue value = reply.value(key);
    if (value.isArray())
        return value.toArray();
    if (!required && (value.isUndefined() || value.isNull()))
        return {};
    throw SharingError(QStringLiteral("The server's reply has no list \"%1\"").arg(key));
}

} // namespace

HostedLinksApi::HostedLinksApi(QString apiOrigin, TokenProvider token)
    : m_origin(std::move(apiOrigin))
    , m_token(std::move(token))
{
    // The paths begin with a slash, so one left on the origin would double it.
    while (m_origin.endsWith(QLatin1Char('/')))
        m_origin.chop(1);
}

QByteArray HostedLinksApi::send(const QByteArray &method, const QString &path,
    const std::optional<QByteArray> &body, bool authorized, bool jsonContentType) const
{
    HttpRequest request;
    request.method = method;
    // Escapes already in the path survive the encoding: "%2F" stays "%2F" and does not become a
    // separator.
    request.url = QUrl(m_origin + path).toEncoded();
    request.timeout = 60s;
    if (jsonContentType)
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
    if (authorized) {
        // The token is asked for on each call, so a renewed one is picked up without a new object.
        // An unset provider counts as signed out, since calling an empty std::function would
        // throw.
        const std::optional<QString> token = m_token ? m_token() : std::nullopt;
        if (!token || token->isEmpty())
            throw SharingError(QStringLiteral("Not signed in: the account has no access token"));
        request.headers.append(qMakePair(QByteArray("authorization"), "Bearer " + token->toUtf8()));
    }
    if (body)
        request.body = *body;
    HttpClient client;
    const HttpResponse response = client.send(request);
    // The status travels with the error so that callers can tell one refusal from another.
    if (response.status < 200 || response.status >= 300)
        throw SharingError(QStringLiteral("Request failed with %1").arg(response.status), response.status);
    return response.body;
}

QJsonObject HostedLinksApi::createLink(const QByteArray &body) const
{
    return parseObject(send("POST", QStringLiteral("/api/links"), body, true));
}

QJsonArray HostedLinksApi::listLinks() const
{
    return arrayOf(parseObject(send("GET", QStringLiteral("/api/links"), std::nullopt, true)),
        QStringLiteral("links"), true);
}

void HostedLinksApi::deleteLink(const QString &shareId) const
{
    // Percent-encoding keeps the id one path segment: "a/b" is sent as "a%2Fb".
    send("DELETE", QStringLiteral("/api/links/") + QString::fromLatin1(QUrl::toPercentEncoding(shareId)),
        std::nullopt, true, false);
}

QJsonArray HostedLinksApi::pendingRewrapKeys() const
{
    return arrayOf(parseObject(send("GET", QStringLiteral("/api/link-keys-rewrap"), std::nullopt, true)),
        QStringLiteral("keys"), true);
}

QJsonArray HostedLinksApi::wrappedKeys(const QStringList &objectKeys) const
{
    const QByteArray body
        = QJsonDocument(QJsonObject { { QStringLiteral("keys"), QJsonArray::fromStringList(objectKeys) } })
              .toJson(QJsonDocument::Compact);
    return arrayOf(parseObject(send("POST", QStringLiteral("/api/get-wrapped-keys"), body, true)),
        QStringLiteral("files"), false);
}

void HostedLinksApi::storeLinkKeys(const QByteArray &body) const
{
    // The reply's body is ignored; returning without an exception is the sign of success.
    send("POST", QStringLiteral("/api/link-keys"), body, true);
}

void HostedLinksApi::reportShare(const QString &shareId) const
{
    // The token provider is not asked here, so a report also works without a session.
    send("POST", QStringLiteral("/api/report-share/") + QString::fromLatin1(QUrl::toPercentEncoding(shareId)),
        std::nullopt, false, false);
}

} // namespace halvane
