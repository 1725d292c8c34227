// The session JSON, the token payload, the hosted service's configuration and the e-mail rules.
#include "account/auth_session.h"
#include "account/hosted_profile.h"
#include "account/hosted_service_config.h"
#include "account_fixture.h"
#include "core/resources/app_config.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Json = nlohmann::json;

namespace {

// Checks the account layer's pure parts with plain values, so no service runs here. Configuration
// tests feed a document plus an explicit environment to HostedServiceConfig and compare the URLs
// it derives. Session tests turn a token reply into an AuthSession, write it as text and read it
// back, then try input that must be refused. The last tests cover the token payload and the choice
// of e-mail address. Key order is part of what is tested, so keysOf lists an ordered_json's keys
// in their stored order and the tests compare that with a vector.
std::vector<std::string> keysOf(const nlohmann::ordered_json &json)
{
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(HostedServiceConfigTest, EndpointsComeFromTheEmbeddedConfigurationAndTheEnvironmentWins)
{
    const QByteArray document = builtInAppConfigDocument();
    // An empty QProcessEnvironment, not the system one, keeps variables set on the machine from
    // changing the embedded values.
    const HostedServiceConfig embedded = HostedServiceConfig::fromAppConfig(document, QProcessEnvironment());
    EXPECT_EQ(embedded.authServiceOrigin, QStringLiteral("https://auth.halvane.app"));
    EXPECT_EQ(embedded.anonymousApiKey.size(), 203);
    // Three parts between dots is the shape of a JWT: header, payload and signature.
    EXPECT_EQ(embedded.anonymousApiKey.split(u'.').size(), 3);
    EXPECT_EQ(embedded.restUrl(), QStringLiteral("https://auth.halvane.app/rest/v1"));
    EXPECT_EQ(embedded.authUrl(), QStringLiteral("https://auth.halvane.app/auth/v1"));
    EXPECT_EQ(embedded.storageUrl(), QStringLiteral("https://auth.halvane.app/storage/v1"));
    EXPECT_EQ(embedded.functionsUrl(), QStringLiteral("https://auth.halvane.app/functions/v1"));
    // The realtime URL takes its scheme from the origin: https gives wss here, and http gives ws
    // in the override below.
    EXPECT_EQ(embedded.realtimeUrl(), QStringLiteral("wss://auth.halvane.app/realtime/v1"));

    QProcessEnvironment environment;
    // The origin ends in a slash on purpose. The URLs below must still have a single slash before
    // "auth/v1" and "realtime/v1".
    environment.insert(
        QString::fromLatin1(kAuthServiceOriginEnvironment), QStringLiteral("http://127.0.0.1:5555/"));
    environment.insert(
        QString::fromLatin1(kHostedStorageEndpointEnvironment), QStringLiteral("http://127.0.0.1:6666"));
    const HostedServiceConfig overridden = HostedServiceConfig::fromAppConfig(document, environment);
    EXPECT_EQ(overridden.authUrl(), QStringLiteral("http://127.0.0.1:5555/auth/v1"));
    EXPECT_EQ(overridden.realtimeUrl(), QStringLiteral("ws://127.0.0.1:5555/realtime/v1"));
    EXPECT_EQ(overridden.hostedStorageEndpoint, QStringLiteral("http://127.0.0.1:6666"));
    // Only the two variables that are set replace values; the key still comes from the document.
    EXPECT_EQ(overridden.anonymousApiKey, embedded.anonymousApiKey);

    // A document that parses but holds none of the needed settings is an error, not a
    // configuration with empty URLs.
    EXPECT_THROW(
        HostedServiceConfig::fromAppConfig(R"({"settings": {}})", QProcessEnvironment()), AppConfigError);
}

TEST(AuthSessionTest, TokenReplyBecomesTheStoredJsonInTheClientsKeyOrder)
{
    const QString token = tokenWith({ { "sub", "u1" }, { "session_id", "s-1" }, { "aal", "aal1" } });
    // nlohmann::json sorts object keys by name, so the order expected below cannot be carried over
    // from this reply. "extra" and the identity's own "email" are there to show that unknown
    // fields are dropped.
    const Json reply = { { "access_token", token.toStdString() }, { "token_type", "bearer" },
        { "expires_in", 3600 }, { "refresh_token", "r-1" },
        { "user",
            { { "id", "u1" }, { "email", "a@example.com" }, { "extra", 1 },
                { "identities",
                    Json::array({ { { "id", "i1" }, { "provider", "email" }, { "email", "x" } } }) } } } };

    const AuthSession session = AuthSession::fromTokenReply(reply, 1000);
    // Keys the reply lacks, such as "provider_token", are still listed, so the stored object has
    // the same shape whatever the service sent.
    EXPECT_EQ(keysOf(session.json()),
        (std::vector<std::string> { "access_token", "expires_in", "expires_at", "refresh_token", "token_type",
            "provider_token", "provider_refresh_token", "user" }));
    // The reply has no expiry time of its own. It is the given time plus the lifetime, both in
    // seconds: 1000 + 3600 = 4600.
    EXPECT_EQ(session.expiresAt(), 4600);
    EXPECT_EQ(keysOf(session.user()),
        (std::vector<std::string> { "id", "app_metadata", "user_metadata", "aud", "confirmation_sent_at",
            "recovery_sent_at", "email_change_sent_at", "new_email", "invited_at", "action_link", "email",
            "phone", "created_at", "confirmed_at", "email_confirmed_at", "phone_confirmed_at",
            "last_sign_in_at", "role", "updated_at", "identities", "factors", "is_anonymous" }));
    EXPECT_EQ(keysOf(session.user()["identities"][0]),
        (std::vector<std::string> { "id", "user_id", "identity_data", "identity_id", "provider", "created_at",
            "last_sign_in_at", "updated_at" }));
    EXPECT_EQ(session.sessionIdClaim(), QStringLiteral("s-1"));
    EXPECT_EQ(session.assuranceLevel(), QStringLiteral("aal1"));
    // isExpired takes milliseconds while expiresAt is in seconds. The limit itself counts as
    // expired: 4600000 is expired, 4599000 is not.
    EXPECT_TRUE(session.isExpired(4600 * 1000));
    EXPECT_FALSE(session.isExpired(4599 * 1000));

    // The stored text reads back as the same session, key order kept.
    const AuthSession again = AuthSession::fromJsonText(session.toJsonText());
    // Comparing the texts also catches a changed key order, which comparing single fields would
    // miss.
    EXPECT_EQ(again.toJsonText(), session.toJsonText());
    EXPECT_EQ(again.userId(), QStringLiteral("u1"));
    EXPECT_EQ(again.userEmail(), QStringLiteral("a@example.com"));
}

TEST(AuthSessionTest, RepliesAndTextsThatAreNoSessionAreRefused)
{
    // An access token without a refresh token is not enough for a session.
    const Json withoutRefresh = { { "access_token", "a.b.c" }, { "expires_in", 3600 } };
    EXPECT_THROW(AuthSession::fromTokenReply(withoutRefresh, 0), AuthSessionError);
    EXPECT_THROW(AuthSession::fromTokenReply({ { "id", "user-only" } }, 0), AuthSessionError);
    // The texts range from no JSON at all, through JSON that is not an object, to an object with
    // only an access token. Each must give AuthSessionError, so callers have one error type to
    // catch.
    for (const char *text : { "", "empty", "{", "[]", R"({"access_token":"x"})" })
        EXPECT_THROW(AuthSession::fromJsonText(QString::fromLatin1(text)), AuthSessionError) << text;
}

TEST(AuthSessionTest, TokenPayloadIsReadWithoutTheSignature)
{
    const auto payload = decodeJwtPayload(tokenWith({ { "session_id", "abc" } }));
    ASSERT_TRUE(payload);
    EXPECT_EQ((*payload)["session_id"], "abc");
    // A payload that cannot be read gives an empty optional instead of an exception. The inputs
    // include too few parts and characters outside the base64 alphabet.
    for (const char *bad : { "", "a.b", "a.!!!.c", "a.bm90IGpzb24.c", "a.W10.c" })
        EXPECT_FALSE(decodeJwtPayload(QString::fromLatin1(bad))) << bad;

    // A token without "session_id" still makes a valid session. The error comes only when the
    // claim is asked for.
    const AuthSession noClaim
        = AuthSession::fromTokenReply({ { "access_token", tokenWith({ { "sub", "u" } }).toStdString() },
                                          { "refresh_token", "r" }, { "expires_in", 60 } },
            0);
    EXPECT_THROW(noClaim.sessionIdClaim(), AuthSessionError);
}

TEST(HostedEmailRuleTest, EmailIdentityFirstThenUserMetadataElseNone)
{
    struct Case
    {
        const char *user;
        std::optional<QString> email;
    };
    // In the first case the google identity stands first, yet "e@x" wins, so the provider decides
    // and not the position. In the second no "email" identity exists, and the result is "m@x" from
    // the metadata, never google's "g@x". A null "identities" counts as an empty list.
    const Case cases[] = {
        { R"({"identities":[{"provider":"google","identity_data":{"email":"g@x"}},{"provider":"email","identity_data":{"email":"e@x"}}],"user_metadata":{"email":"m@x"}})",
            QStringLiteral("e@x") },
        { R"({"identities":[{"provider":"google","identity_data":{"email":"g@x"}}],"user_metadata":{"email":"m@x"}})",
            QStringLiteral("m@x") },
        { R"({"identities":[],"user_metadata":{}})", std::nullopt },
        { R"({"identities":null})", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(hostedEmailFromUser(Json::parse(c.user)), c.email) << c.user;
}
