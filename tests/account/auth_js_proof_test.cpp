// The auth stand-in speaks the hosted service's real protocol: the published client
// (@supabase/auth-js) signs up, confirms through the mailed PKCE link, signs in, refreshes,
// enrols and verifies a TOTP factor with oathtool codes, signs out and recovers a password
// against it, and the API stand-in beside it takes that client's tokens and refuses forged ones.
// Our own clients are tested on the same stand-ins only because this passes.
#include "support/auth_standin_peer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane::test;

TEST(AuthJsProofTest, PublishedClientCompletesEveryFlowAgainstTheStandIn)
{
    AuthStandInPeer peer;
    const ProcessResult result = runProcess(QStringLiteral("node"),
        { sourceDir() + QStringLiteral("/tests/account/auth_js_proof.js"),
            sourceDir() + QStringLiteral("/tests/support/npm/node_modules"), peer.origin(),
            AuthStandInPeer::anonymousKey(), peer.mailboxFile(), peer.apiOrigin() },
        {}, {}, std::chrono::seconds(60));
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("proof ok")) << result.out.toStdString();

    // Every request the published client sent carried the version header and the key.
    const auto requests = peer.requests();
    ASSERT_FALSE(requests.isEmpty());
    for (const QJsonObject &request : requests) {
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        if (request.value(QStringLiteral("path")).toString() == QStringLiteral("/auth/v1/verify"))
            continue;
        EXPECT_EQ(
            headers.value(QStringLiteral("x-supabase-api-version")).toString(), QStringLiteral("2024-01-01"));
        EXPECT_EQ(headers.value(QStringLiteral("apikey")).toString(), AuthStandInPeer::anonymousKey());
    }
}
