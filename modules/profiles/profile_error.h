#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A profile that cannot be read, identified or parsed. The message names fields, never their values.
class ProfileError : public std::runtime_error
{
public:
    explicit ProfileError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace halvane
