#pragma once

#include "account/hosted_api.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "account/hosted_profile.h"
#include "account_fixture.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_state.h"
#include "support/fake_clock.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace halvane::test {

// A hosted account signed in against the auth stand-in, its hosted profile stored and current,
// and the hosted API client on the API stand-in of the same process. One fake clock for the
// auth client and the API client.
class HostedApiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
        backend->write(QString::fromLatin1(kAuthSessionKey), QString::fromLatin1(kEmptyAuthSession));
        profileState = std::make_unique<ProfileState>();
        controller = std::make_unique<ProfileController>(*profileState);
        HostedProfileSync::Hooks hooks;
        hooks.ensureRcloneRemote = [](const StorageProfile &) { return QtFuture::makeReadyFuture(); };
        sync = std::make_unique<HostedProfileSync>(*controller, kStorageEndpoint(), hooks);
        HostedAuth::Dependencies dependencies;
        const QString origin = peer().origin();
        dependencies.config = [origin] { return standInConfig(origin, kStorageEndpoint()); };
        dependencies.clock = &clock;
        dependencies.autoRefreshToken = false;
        dependencies.onSessionSaved
            = [this](const QString &json) { return sync->updateFromSavedSession(json); };
        auth = std::make_unique<HostedAuth>(std::move(dependencies));
        client = waitFor(auth->hostedServiceClient());
        api = std::make_unique<HostedApi>(HostedApi::Dependencies { .apiOrigin = peer().apiOrigin(),
            .profiles = controller.get(),
            .auth = auth.get(),
            .clock = &clock });
    }

    static QString kStorageEndpoint() { return QStringLiteral("http://127.0.0.1:9321"); }
    static AuthStandInPeer &peer() { return AuthStandInPeer::shared(); }
    static QString password() { return QStringLiteral("api-Password-1"); }

    // A confirmed account signed in with its password; its hosted profile stored and current.
    AuthSession signInHosted(const char *hint)
    {
        email = uniqueEmail(hint);
        signUpAndConfirm(*client, peer(), email, password());
        const AuthSession session = waitFor(client->signInWithPassword(email, password()));
        waitFor(sync->handleLoginManaged(*auth, AuthChangeEvent::signedIn));
        return session;
    }

    StorageProfile hostedProfile() const
    {
        const std::optional<StorageProfile> stored = ProfileStore().findStoredManagedProfile();
        if (!stored)
            throw std::runtime_error("no hosted profile stored");
        return *stored;
    }

    // The API requests logged since the fixture took `mark`.
    QList<QJsonObject> apiRequestsSince(qsizetype mark) const
    {
        const QList<QJsonObject> all = peer().apiRequests();
        return all.mid(mark);
    }
    qsizetype apiMark() const { return peer().apiRequests().size(); }

    // The headers of a logged request with that name exactly as sent (case kept).
    static QStringList headerValues(const QJsonObject &request, const QString &name)
    {
        QStringList values;
        for (const QJsonValue &pair : request.value(QStringLiteral("headers")).toArray()) {
            if (pair.toArray().at(0).toString() == name)
                values.append(pair.toArray().at(1).toString());
        }
        return values;
    }

    std::shared_ptr<InMemorySecureBackend> backend;
    FakeClock clock { QDateTime::currentMSecsSinceEpoch() };
    std::unique_ptr<ProfileState> profileState;
    std::unique_ptr<ProfileController> controller;
    std::unique_ptr<HostedProfileSync> sync;
    std::unique_ptr<HostedAuth> auth;
    HostedAuthClient *client = nullptr;
    std::unique_ptr<HostedApi> api;
    QString email;
};

// The text of the failure of a future that must fail; fails the test when it succeeds.
template <typename T> QString failureOf(QFuture<T> future)
{
    try {
        if constexpr (std::is_void_v<T>)
            waitFor(future);
        else
            (void)waitFor(future);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    ADD_FAILURE() << "the operation succeeded";
    return {};
}

} // namespace halvane::test
