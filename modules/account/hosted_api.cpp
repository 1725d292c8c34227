#include "account/hosted_api.h"

#include "account/async_steps.h"
#include "account/auth_session.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "profiles/no_current_profile_error.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "s3/checks/storage_stats.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent>

namespace halvane {

namespace {

constexpr qint64 kAccountUsageFreshSeconds = 300;

template <typename T> QFuture<T> failed(const QString &message)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(HostedApiError(message)));
}

QFuture<QString> missingToken()
{
    return failed<QString>(QStringLiteral("Missing access token"));
}

// The body as text by the charset the reply names (UTF-8 when it names none or one we lack).
QString decodeBody(const HttpResponse &response)
{
    static const QRegularExpression charset(
        QStringLiteral("charset=\"?([^\";\\s]+)"), QRegularExpression::CaseInsensitiveOption);
    const auto match = charset.match(QString::fromLatin1(response.header("content-type")));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(response.body);
    }
    return QString::fromUtf8(response.body);
}

nlohmann::json parseObject(const QString &text)
{
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text.toStdString());
    } catch (const nlohmann::json::exception &) {
        throw HostedApiError(QStringLiteral("The reply is not valid JSON"));
    }
    if (!json.is_object())
        throw HostedApiError(QStringLiteral("The reply is not a JSON object"));
    return json;
}

const nlohmann::json &requiredList(const nlohmann::json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_array())
        throw HostedApiError(
            QStringLiteral("Reply field \"%1\" is missing or not a list").arg(QString::fromLatin1(key)));
    return *it;
}

qint64 requiredInteger(const nlohmann::json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_number_integer())
        throw HostedApiError(
            QStringLiteral("Reply field \"%1\" is missing or not an integer").arg(QString::fromLatin1(key)));
    return it->get<qint64>();
}

void checkStatus(const HttpResponse &response, bool exactly200)
{
    if (exactly200 && response.status != 200)
        throw HostedApiError(QStringLiteral("Invalid status code: %1").arg(response.status));
    if (response.status < 200 || response.status > 299)
        throw HostedApiError(
            QStringLiteral("The hosted API refused the request (HTTP %1)").arg(response.status));
}

} // namespace

HostedApi::HostedApi(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    while (m_dependencies.apiOrigin.endsWith(QLatin1Char('/')))
        m_dependencies.apiOrigin.chop(1);
}

QFuture<QString> HostedApi::usableToken(const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        return missingToken();
    const std::optional<nlohmann::json> payload = decodeJwtPayload(*token);
    const bool expired = payload && payload->contains("exp") && (*payload)["exp"].is_number()
        && (*payload)["exp"].get<qint64>() * 1000 <= m_dependencies.clock->nowMs();
    if (!expired || !m_dependencies.auth)
        return QtFuture::makeReadyFuture(*token);
    const QString subject = payload->contains("sub") && (*payload)["sub"].is_string()
        ? QString::fromStdString((*payload)["sub"].get<std::string>())
        : QString();
    const QString stale = *token;
    // The stored token lags behind the client's session, which refreshes itself; an expired
    // one of the same user is replaced by the session's, refreshed first when needed.
    return m_dependencies.auth->hostedServiceClient()
        .then(appContext(),
            [stale, subject](HostedAuthClient *client) -> QFuture<QString> {
                const std::optional<AuthSession> session = client->currentSession();
                if (!session || subject.isEmpty() || session->userId() != subject)
                    return QtFuture::makeReadyFuture(stale);
                if (!client->isSessionExpired())
                    return QtFuture::makeReadyFuture(session->accessToken());
                return client->refreshSession().then(
                    [](const AuthSession &fresh) { return fresh.accessToken(); });
            })
        .unwrap();
}

QFuture<QString> HostedApi::sessionToken()
{
    if (!m_dependencies.auth)
        return missingToken();
    return m_dependencies.auth->hostedServiceClient()
        .then(appContext(),
            [](HostedAuthClient *client) -> QFuture<QString> {
                const std::optional<AuthSession> session = client->currentSession();
                if (!session)
                    return missingToken();
                if (!client->isSessionExpired())
                    return QtFuture::makeReadyFuture(session->accessToken());
                return client->refreshSession().then(
                    [](const AuthSession &fresh) { return fresh.accessToken(); });
            })
        .unwrap();
}

QFuture<HttpResponse> HostedApi::send(const QByteArray &method, const QString &path,
    const QFuture<QString> &token, const QByteArray &authorizationName, HttpHeaders headers,
    const QByteArray &body)
{
    const QByteArray url = (m_dependencies.apiOrigin + path).toUtf8();
    const auto timeout = m_dependencies.timeout;
    return QFuture<QString>(token)
        .then(appContext(),
            [method, url, authorizationName, headers, body, timeout](const QString &bearer) {
                HttpRequest request;
                request.method = method;
                request.url = url;
                request.headers.append({ authorizationName, "Bearer " + bearer.toUtf8() });
                request.headers.append(headers);
                request.body = body;
                request.timeout = timeout;
                return HttpClient::sendAsync(std::move(request));
            })
        .unwrap()
        .then(appContext(), [](const HttpResponse &response) { return response; });
}

QFuture<nlohmann::json> HostedApi::sendForObject(const QByteArray &method, const QString &path,
    const QFuture<QString> &token, const QByteArray &authorizationName, bool exactly200, HttpHeaders headers,
    const QByteArray &body)
{
    return send(method, path, token, authorizationName, std::move(headers), body)
        .then(appContext(), [exactly200](const HttpResponse &response) {
            checkStatus(response, exactly200);
            return parseObject(decodeBody(response));
        });
}

QFuture<QList<HostedAccessKey>> HostedApi::listHostedAccessKeys(const std::optional<QString> &token)
{
    return sendForObject("GET", QStringLiteral("/api/keys"), usableToken(token), "Authorization", true)
        .then(appContext(), [](const nlohmann::json &reply) {
            QList<HostedAccessKey> keys;
            for (const nlohmann::json &item : requiredList(reply, "keys"))
                keys.append(parseHostedAccessKeyJson(item));
            return keys;
        });
}

QFuture<HostedAccessKey> HostedApi::createHostedAccessKey(const std::optional<QString> &token,
    AccessType accessType, const std::optional<QString> &bucketName, const std::optional<QString> &keyName)
{
    nlohmann::ordered_json body;
    body["accessType"] = enumToName(accessType).toStdString();
    if (bucketName)
        body["bucketName"] = bucketName->toStdString();
    if (keyName)
        body["keyName"] = keyName->toStdString();
    return sendForObject("POST", QStringLiteral("/api/keys"), usableToken(token), "authorization", false,
        { { "content-type", "application/json" } }, QByteArray::fromStdString(body.dump()))
        .then(appContext(), [](const nlohmann::json &reply) { return parseHostedAccessKeyJson(reply); });
}

QFuture<void> HostedApi::deleteHostedAccessKey(
    const std::optional<QString> &token, const QString &accessKeyId)
{
    const QString path
        = QStringLiteral("/api/keys/") + QString::fromLatin1(QUrl::toPercentEncoding(accessKeyId));
    return send("DELETE", path, usableToken(token), "authorization")
        .then(appContext(), [](const HttpResponse &response) { checkStatus(response, false); });
}

QFuture<QList<AccountSession>> HostedApi::listAccountSessions()
{
    return sendForObject("GET", QStringLiteral("/api/sessions"), sessionToken(), "Authorization", true)
        .then(appContext(), [](const nlohmann::json &reply) {
            QList<AccountSession> sessions;
            for (const nlohmann::json &item : requiredList(reply, "sessions"))
                sessions.append(parseAccountSessionJson(item));
            return sessions;
        });
}

QFuture<void> HostedApi::deleteAccountSession(const QString &sessionId)
{
    const std::optional<StorageProfile> current
        = m_dependencies.profiles ? m_dependencies.profiles->state().current() : std::nullopt;
    if (!current)
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(NoCurrentProfileError()));
    const QString path
        = QStringLiteral("/api/session/") + QString::fromLatin1(QUrl::toPercentEncoding(sessionId));
    return send("DELETE", path, usableToken(current->supabaseAccessToken), "authorization")
        .then(appContext(), [](const HttpResponse &response) { checkStatus(response, false); });
}

bool HostedApi::accountUsageIsStale(const std::optional<StorageProfile> &profile, qint64 nowSeconds)
{
    if (!profile || !profile->storageUsageFetchTimestamp)
        return true;
    return nowSeconds - *profile->storageUsageFetchTimestamp > kAccountUsageFreshSeconds;
}

QFuture<void> HostedApi::fetchAccountUsage(StorageStatsController &stats)
{
    QPointer<StorageStatsController> guard(&stats);
    stats.setBusy(true);
    const auto clearBusy = [guard](QFuture<void> done) {
        if (guard)
            guard->setBusy(false);
        done.waitForFinished();
    };
    const std::optional<StorageProfile> current
        = m_dependencies.profiles ? m_dependencies.profiles->state().current() : std::nullopt;
    if (!current) {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(NoCurrentProfileError()))
            .then(appContext(), clearBusy);
    }
    const StorageProfile profile = *current;
    const QPointer<ProfileController> profiles(m_dependencies.profiles);
    Clock *clock = m_dependencies.clock;
    return sendForObject("GET", QStringLiteral("/api/account"), usableToken(profile.supabaseAccessToken),
        "authorization", false)
        .then(appContext(),
            [profiles, clock, profile](const nlohmann::json &reply) {
                const qint64 quota = requiredInteger(reply, "quotaBytes");
                const qint64 used = requiredInteger(reply, "usedBytes");
                const auto exceeded = reply.find("quotaExceeded");
                if (exceeded == reply.end() || !exceeded->is_boolean())
                    throw HostedApiError(
                        QStringLiteral("Reply field \"quotaExceeded\" is missing or not a boolean"));
                const qint64 revisions = requiredInteger(reply, "revisionCount");

                if (!profiles)
                    throw HostedApiError(QStringLiteral("The profiles were closed"));
                StorageProfile withQuota = profile;
                withQuota.managedQuotaBytes = quota;
                const MergeOptions options { .requireStoredList = true };
                return profiles->addProfilesToStore({ withQuota }, options)
                    .then(appContext(),
                        [profiles, clock, withQuota, quota, used, revisions, options]() {
                            if (!profiles)
                                return QtFuture::makeReadyFuture();
                            profiles->setCurrentProfileIfSameId(withQuota);
                            std::optional<StorageProfile> now = profiles->state().current();
                            // The user may have switched meanwhile; the figures belong to this one only.
                            if (!now
                                || profileIdWithoutEncryptionKey(*now)
                                    != profileIdWithoutEncryptionKey(withQuota))
                                return QtFuture::makeReadyFuture();
                            now->storageUsageFetchTimestamp = clock->nowMs() / 1000;
                            now->managedQuotaBytes = quota;
                            now->storageUsageCurrentBytes = used;
                            now->storageUsageTotalFiles = revisions;
                            return profiles->storeBackgroundUpdate(*now, options);
                        })
                    .unwrap();
            })
        .unwrap()
        .then(appContext(), clearBusy);
}

QFuture<void> HostedApi::refreshAccountUsageIfStale(StorageStatsController &stats)
{
    const std::optional<StorageProfile> current
        = m_dependencies.profiles ? m_dependencies.profiles->state().current() : std::nullopt;
    if (current && current->managedUserId
        && accountUsageIsStale(current, m_dependencies.clock->nowMs() / 1000))
        return fetchAccountUsage(stats);
    return QtFuture::makeReadyFuture();
}

QFuture<HostedReplicationInfo> HostedApi::fetchReplicationInfo(const StorageProfile &profile)
{
    return sendForObject("GET", QStringLiteral("/api/get-replication-info"),
        usableToken(profile.supabaseAccessToken), "authorization", false,
        { { "content-type", "application/json" } })
        .then(appContext(), [](const nlohmann::json &reply) {
            const auto name = reply.find("replicationName");
            const auto expiry = reply.find("expireAt");
            if (name == reply.end() || !name->is_string() || expiry == reply.end() || !expiry->is_string())
                throw HostedApiError(
                    QStringLiteral("The replication info lacks \"replicationName\" or \"expireAt\""));
            const std::optional<IsoDateTime> expireAt
                = IsoDateTime::parse(QString::fromStdString(expiry->get<std::string>()));
            if (!expireAt)
                throw HostedApiError(QStringLiteral("Reply field \"expireAt\" is not a date"));
            HostedReplicationInfo info;
            info.replicationName = QString::fromStdString(name->get<std::string>());
            info.expireAt = expireAt->toDateTime().toUTC();
            return info;
        });
}

QFuture<std::optional<StorageProfile>> HostedApi::findStoredManagedProfile()
{
    return QtConcurrent::run([] {
        return ProfileStore().findStoredManagedProfile();
    }).then(appContext(), [](const std::optional<StorageProfile> &profile) { return profile; });
}

} // namespace halvane
