#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// An error of the hosted auth client: a refusal of the service (with its status and error code)
// or a request that could not be made (status 0). Its message is the service's own text, fit to
// show; it never carries a token.
class AuthError : public std::runtime_error
{
public:
    AuthError(const QString &message, int status = 0, const QString &code = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_status(status)
        , m_code(code)
    { }

    QString message() const { return m_message; }
    int status() const { return m_status; }
    QString code() const { return m_code; }

    // The client's refusal when an operation needs a session and there is none.
    static AuthError sessionMissing() { return AuthError(QStringLiteral("Auth session missing!"), 400, QStringLiteral("session_missing")); }

private:
    QString m_message;
    int m_status;
    QString m_code;
};

} // namespace halvane
