#pragma once

#include <QString>

#include <stdexcept>

namespace halvane::test {

// A test peer that could not start or answer; the text carries the tail of its log.
class PeerError : public std::runtime_error
{
public:
    explicit PeerError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

} // namespace halvane::test
