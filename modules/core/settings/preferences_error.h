#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A failure of the preferences store: its file cannot be read, parsed or written, or a key holds
// a value of another type than asked.
class PreferencesError : public std::runtime_error
{
public:
    explicit PreferencesError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace halvane
