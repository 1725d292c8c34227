// Replies of a hostile or broken auth server: nesting that would overflow the stack, bodies and
// error texts without a size bound, expiry times out of range. Each is a clear error, never a
// crash or a session.
#include "account/auth_api.h"
#include "account/auth_error.h"
#include "account/auth_reply.h"
#include "account/auth_session.h"
#include "support/serving_thread.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace halvane;
using namespace halvane::test;

namespace {

// Answers every token request with the reply set last.
class HostileAuthServer
{
public:
    HostileAuthServer()
    {
        m_server.Post("/auth/v1/token", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            response.status = m_status;
            response.set_content(m_body, "application/json");
        });
        m_port = m_serving.start(m_server);
    }
    void answer(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    AuthApi api() const
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        return AuthApi({ base + QStringLiteral("/auth/v1"), base + QStringLiteral("/rest/v1"),
            QStringLiteral("anon"), QStringLiteral("Halvane test") });
    }

private:
    httplib::Server m_server;
    ServingThread m_serving;
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    int m_port = 0;
};

std::string sessionReply(const std::string &user)
{
    return R"({"access_token":"a.b.c","refresh_token":"r","expires_in":3600,"user":)" + user + "}";
}

AuthError signInError(const HostileAuthServer &server)
{
    try {
        server.api().signInWithPassword(QStringLiteral("a@example.com"), QStringLiteral("pw"));
    } catch (const AuthError &error) {
        return error;
    }
    ADD_FAILURE() << "the reply was accepted";
    return AuthError(QString());
}

} // namespace

TEST(AuthReply, NestingIsMeasuredOnTheBytesWithStringsSkipped)
{
    EXPECT_TRUE(jsonNestingWithin(R"({"a":[[1]],"b":"[[[[[[[[[["})", 3));
    EXPECT_FALSE(jsonNestingWithin(R"({"a":[[[1]]]})", 3));
    EXPECT_TRUE(jsonNestingWithin(R"({"a":"\"[[[[\\"})", 1));
    EXPECT_FALSE(parseAuthReply(std::string(100000, '{')).has_value());
    EXPECT_EQ(parseAuthReply(R"({"user":{"id":"u"}})").value()["user"]["id"], "u");
}

TEST(AuthReply, HostileRepliesAreRefusedWithoutACrash)
{
    HostileAuthServer server;
    // Arrays 200,000 deep and objects 100,000 deep in the user.
    server.answer(200, sessionReply(std::string(200000, '[') + std::string(200000, ']')));
    EXPECT_EQ(signInError(server).code(), QStringLiteral("malformed_reply"));
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += R"({"a":)";
    objects += "1" + std::string(100000, '}');
    server.answer(200, sessionReply(objects));
    EXPECT_EQ(signInError(server).code(), QStringLiteral("malformed_reply"));
    // The same nesting in an error body is not read either; the status still counts.
    server.answer(400, std::string(200000, '['));
    EXPECT_EQ(signInError(server).status(), 400);

    // A token larger than any reply may be.
    server.answer(200, sessionReply(R"({"id":"u"})").insert(18, std::string(kMaxAuthReplyBytes, 'x')));
    EXPECT_EQ(signInError(server).code(), QStringLiteral("reply_too_large"));
    // A huge error text is cut to what a message can show.
    server.answer(400, R"({"msg":")" + std::string(100000, 'e') + R"("})");
    const AuthError longText = signInError(server);
    EXPECT_EQ(longText.status(), 400);
    EXPECT_LE(longText.message().size(), kMaxAuthErrorTextLength + 1);
    EXPECT_TRUE(longText.message().startsWith(QStringLiteral("eee")));

    // A sound reply still reads.
    server.answer(200, sessionReply(R"({"id":"u"})"));
    EXPECT_EQ(
        server.api().signInWithPassword(QStringLiteral("a@example.com"), QStringLiteral("pw"))["user"]["id"],
        "u");
}

TEST(AuthReply, ExpiryTimesOutOfRangeAreAMalformedReply)
{
    const auto reply = [](const std::string &times) {
        return nlohmann::json::parse(R"({"access_token":"a.b.c","refresh_token":"r",)" + times + "}");
    };
    const qint64 now = 1767225600;
    for (const char *times : { R"("expires_in":9223372036854775807)", R"("expires_in":18446744073709551615)",
             R"("expires_in":1e300)", R"("expires_in":-5)", R"("expires_in":-1e300)",
             R"("expires_in":3600,"expires_at":9223372036854775807)",
             R"("expires_in":3600,"expires_at":1e300)", R"("expires_in":3600,"expires_at":-1)",
             R"("expires_in":3600,"expires_at":"soon")" }) {
        EXPECT_THROW(AuthSession::fromTokenReply(reply(times), now), AuthSessionError) << times;
    }
    const AuthSession session = AuthSession::fromTokenReply(reply(R"("expires_in":3600.5)"), now);
    EXPECT_EQ(session.expiresAt(), now + 3600);
    EXPECT_EQ(
        AuthSession::fromTokenReply(reply(R"("expires_in":3600,"expires_at":1767229200)"), now).expiresAt(),
        1767229200);
    // A stored session with such a time is no session either.
    nlohmann::json stored = nlohmann::json::parse(session.toJsonText().toStdString());
    stored["expires_at"] = 1e300;
    EXPECT_THROW(AuthSession::fromJsonText(QString::fromStdString(stored.dump())), AuthSessionError);
}
