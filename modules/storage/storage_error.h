#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A failure of a local database: opening, upgrading, a statement, or a refused query.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace halvane
