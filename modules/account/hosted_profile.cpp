#include "account/hosted_profile.h"

#include "account/async_steps.h"
#include "account/auth_session.h"
#include "account/hosted_auth.h"
#include "core/logging/logger.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_store.h"

#include <QPointer>

#include <stdexcept>

namespace halvane {

namespace {

using Json = nlohmann::json;

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString textOf(const Json &json, const char *key)
{
    const auto it = json.is_object() ? json.find(key) : json.end();
    return json.is_object() && it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                   : QString();
}

std::optional<StorageProfile> firstHostedProfileOf(const QList<StorageProfile> &profiles, const QString &userId)
{
    for (const StorageProfile &profile : profiles) {
        if (profile.managedUserId && *profile.managedUserId == userId)
            return profile;
    }
    return std::nullopt;
}

QFuture<QList<StorageProfile>> listStoredProfilesAsync()
{
    return onWorker(QThreadPool::globalInstance(), [] { return ProfileStore().listStoredProfiles(); });
}

QString sessionIdOf(const QString &accessToken)
{
    const auto payload = decodeJwtPayload(accessToken);
    if (!payload)
        throw AuthSessionError(QStringLiteral("The access token is not a signed web token"));
    const QString id = textOf(*payload, "session_id");
    if (id.isEmpty())
        throw AuthSessionError(QStringLiteral("The access token has no session_id"));
    return id;
}

} // namespace

std::optional<QString> hostedEmailFromUser(const Json &user)
{
    const auto identities = user.is_object() ? user.find("identities") : user.end();
    if (user.is_object() && identities != user.end() && identities->is_array()) {
        for (const Json &identity : *identities) {
            if (textOf(identity, "provider") == QLatin1String("email")) {
                const QString email = textOf(identity.value("identity_data", Json::object()), "email");
                if (!email.isEmpty())
                    return email;
                break;
            }
        }
    }
    const QString fromMetadata = user.is_object() ? textOf(user.value("user_metadata", Json::object()), "email") : QString();
    if (!fromMetadata.isEmpty())
        return fromMetadata;
    return std::nullopt;
}

HostedProfileSync::HostedProfileSync(
    ProfileController &profiles, QString hostedStorageEndpoint, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_endpoint(std::move(hostedStorageEndpoint))
    , m_hooks(std::move(hooks))
{ }

QFuture<void> HostedProfileSync::updateFromSavedSession(const QString &sessionJson)
{
    const Json session = Json::parse(sessionJson.toStdString(), nullptr, false);
    if (session.is_discarded() || !session.is_object())
        return failedFuture(AuthSessionError(QStringLiteral("The saved session is not JSON")));
    const QString accessToken = textOf(session, "access_token");
    const QString refreshToken = textOf(session, "refresh_token");
    const Json user = session.value("user", Json::object());
    const QString userId = textOf(user, "id");
    QString sessionId;
    try {
        sessionId = sessionIdOf(accessToken);
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }

    return listStoredProfilesAsync()
        .then(this,
            [this, accessToken, refreshToken, user, userId, sessionId](
                const QList<StorageProfile> &stored) -> QFuture<void> {
                const auto matched = firstHostedProfileOf(stored, userId);
                // Saved during the first sign-in, before the profile exists.
                if (!matched)
                    return QtFuture::makeReadyFuture();
                if (refreshToken.isEmpty())
                    throw AuthSessionError(QStringLiteral("The saved session has no refresh token"));
                ProfileChanges changes;
                changes.set(&StorageProfile::keyId, QString::fromLatin1(kHostedKeyIdPrefix) + sessionId)
                    .set(&StorageProfile::applicationKey, refreshToken)
                    .set(&StorageProfile::supabaseAccessToken, accessToken)
                    .set(&StorageProfile::endpoint, m_endpoint);
                if (const auto email = hostedEmailFromUser(user))
                    changes.set(&StorageProfile::managedUserEmail, *email);
                const StorageProfile updated = matched->copyWith(changes);
                MergeOptions options;
                options.requireStoredList = true;
                return m_profiles.addProfilesToStore({ updated }, options)
                    .then(this,
                        [this, updated]() -> QFuture<void> {
                            if (!m_hooks.ensureRcloneRemote)
                                return QtFuture::makeReadyFuture();
                            return m_hooks.ensureRcloneRemote(updated);
                        })
                    .unwrap()
                    .then(this, [this, updated] { m_profiles.setCurrentProfileIfSameId(updated); });
            })
        .unwrap();
}

QFuture<void> HostedProfileSync::handleLoginManaged(HostedAuth &auth, AuthChangeEvent event)
{
    if (m_loginInProgress)
        return QtFuture::makeReadyFuture();
    // Taken at once, so that a second event arriving while the client is fetched is dropped too.
    m_loginInProgress = true;
    instanceLog().info(QStringLiteral("HandleLoginManaged: ") + authChangeEventName(event));
    auto overlayShown = std::make_shared<bool>(false);
    return auth.hostedServiceClient()
        .then(this,
            [this, overlayShown](HostedAuthClient *client) -> QFuture<void> {
                const auto session = client->currentSession();
                const quint64 generation = client->sessionGeneration();
                if (!session) {
                    instanceLog().warning(QStringLiteral("Empty session"));
                    return QtFuture::makeReadyFuture();
                }
                if (client->isSessionExpired()) {
                    instanceLog().warning(
                        QStringLiteral("Expired session. Check your system clock and timezone if problem persists."));
                    return QtFuture::makeReadyFuture();
                }
                if (m_hooks.showLoadingOverlay)
                    m_hooks.showLoadingOverlay(QStringLiteral("Logging in..."));
                *overlayShown = true;
                const QPointer<HostedAuthClient> reader(client);
                return listStoredProfilesAsync()
                    .then(this,
                        [this, reader, generation, read = *session](
                            const QList<StorageProfile> &stored) -> QFuture<void> {
                            // A rotation saved meanwhile is the session to write: the one read
                            // before has a refresh token that is already spent.
                            if (!reader)
                                return QtFuture::makeReadyFuture();
                            if (reader->sessionGeneration() != generation)
                                instanceLog().info(
                                    QStringLiteral("HandleLoginManaged: the session changed meanwhile"));
                            const auto latest = reader->sessionGeneration() == generation
                                ? std::optional<AuthSession>(read)
                                : reader->currentSession();
                            if (!latest || latest->userId() != read.userId()) {
                                instanceLog().warning(QStringLiteral("Empty session"));
                                return QtFuture::makeReadyFuture();
                            }
                            const AuthSession &current = *latest;
                            const auto matched = firstHostedProfileOf(stored, current.userId());
                            const QString keyId = QString::fromLatin1(kHostedKeyIdPrefix) + current.sessionIdClaim();
                            if (current.refreshToken().isEmpty())
                                throw AuthSessionError(QStringLiteral("The session has no refresh token"));
                            StorageProfile profile;
                            if (!matched) {
                                profile = StorageProfile(QString::fromLatin1(kHostedBucketName), keyId,
                                    current.refreshToken(), m_endpoint);
                                profile.managedUserId = current.userId();
                                profile.managedUserEmail = current.userEmail();
                                profile.supabaseAccessToken = current.accessToken();
                                profile = parseEndpointIntoProfile(profile);
                                profile.nativeMount = true;
                            } else {
                                profile = parseEndpointIntoProfile(matched->copyWith(
                                    ProfileChanges()
                                        .set(&StorageProfile::keyId, keyId)
                                        .set(&StorageProfile::applicationKey, current.refreshToken())
                                        .set(&StorageProfile::managedUserEmail, current.userEmail())
                                        .set(&StorageProfile::supabaseAccessToken, current.accessToken())
                                        .set(&StorageProfile::endpoint, m_endpoint)));
                            }
                            return m_profiles.switchProfile(profile);
                        })
                    .unwrap();
            })
        .unwrap()
        .onFailed(this,
            [](const std::exception &error) {
                instanceLog().warning(QStringLiteral("HandleLoginManaged failed. ") + QString::fromUtf8(error.what())
                    + QStringLiteral("}; Stack: "));
            })
        .then(this, [this, overlayShown] {
            if (*overlayShown && m_hooks.hideLoadingOverlay)
                m_hooks.hideLoadingOverlay();
            m_loginInProgress = false;
        });
}

} // namespace halvane
