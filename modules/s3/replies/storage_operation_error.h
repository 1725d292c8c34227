#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace halvane {

// The storage layer's failure: one message text. Its text form (what(), toString()) is
// "Error: " and the message; kinds of it print their own forms. Secrets never reach what().
class StorageOperationError : public std::exception
{
public:
    explicit StorageOperationError(QString message);
    ~StorageOperationError() override;

    QString message() const { return m_message; }
    virtual QString toString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    mutable QByteArray m_what;
};

} // namespace halvane
