#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A failure of a share operation; its text is shown as it is, so it never holds a link or a key.
class SharingError : public std::runtime_error
{
public:
    explicit SharingError(const QString &message, int status = 0)
        : std::runtime_error(message.toStdString())
        , m_status(status)
    { }
    QString message() const { return QString::fromStdString(what()); }
    // The HTTP status of a failed API call; 0 for other failures.
    int status() const { return m_status; }

private:
    int m_status;
};

// The text of any failure as the share screens show it.
QString sharingErrorText(const std::exception &error);

} // namespace halvane
