#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// Raised by a time-limited wait that ran out (a connection check's 5-second read, for example).
class TimeoutError : public std::runtime_error
{
public:
    explicit TimeoutError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

} // namespace halvane
