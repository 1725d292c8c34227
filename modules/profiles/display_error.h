#pragma once

#include <QMap>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace halvane {

// The error that connection checks throw and screens show: a message, texts for form fields
// ("endpoint", "bucketNameToCreate", ...), and flags that pick the load-error view's title and
// action. The cause's flags are worked out once, when the record is made.
class DisplayError : public std::exception
{
public:
    // The cause may be any exception; a time-out (HttpError of kind Timeout, or a TimeoutError)
    // sets isTimeout, and its text sets isUnknownAccessKey and needsRcloneReconnect.
    explicit DisplayError(std::optional<QString> message = std::nullopt, std::exception_ptr cause = nullptr);

    const QMap<QString, QString> &details() const { return m_details; }
    void addDetail(const QString &field, const QString &text);

    const std::optional<QString> &message() const { return m_message; }
    // What a screen shows: the message, else the first field text (in key order), else empty.
    QString shownText() const;

    bool isNetworkError() const { return m_isNetworkError; }
    void setNetworkError(bool value) { m_isNetworkError = value; }
    bool isTimeout() const { return m_isTimeout; }
    bool isUnknownAccessKey() const { return m_isUnknownAccessKey; }
    bool needsRcloneReconnect() const { return m_needsRcloneReconnect; }

    const char *what() const noexcept override;

private:
    QMap<QString, QString> m_details;
    std::optional<QString> m_message;
    bool m_isNetworkError = false;
    bool m_isTimeout = false;
    bool m_isUnknownAccessKey = false;
    bool m_needsRcloneReconnect = false;
    std::string m_what;
};

} // namespace halvane
