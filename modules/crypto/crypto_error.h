#pragma once

#include <QException>
#include <QString>

#include <string>

namespace halvane {

// A failure of the encryption subsystem. Messages never carry key bytes or passwords.
// A QException, so that it crosses QFuture boundaries with its type intact.
class CryptoError : public QException
{
public:
    enum class Kind {
        Format, // malformed input: bad base64, wrong lengths, impossible sizes, bad headers
        Authentication, // a seal did not verify: wrong key, damaged or reordered data
        Truncated, // the data ended early
        Argument, // a programming error of the caller
        State, // a set-once field set twice or read unset, or a missing key
    };

    CryptoError(Kind kind, const QString &message);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

    void raise() const override { throw *this; }
    CryptoError *clone() const override { return new CryptoError(*this); }

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

// libsodium's own failure text, shared by every seal that does not open.
inline const char *const kSodiumFailureMessage = "A low-level libsodium operation has failed";

} // namespace halvane
