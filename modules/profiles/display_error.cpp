/*
 * Builds the error shown on screens, classifying its cause by exception type and by phrases in its
 * text. The cause itself is not kept, only the flags drawn from it. The text behind what() is
 * stored and renewed whenever a detail is added.
 */
#include "profiles/display_error.h"

#include "core/network/http_client.h"
#include "profiles/timeout_error.h"

namespace halvane {

namespace {

struct CauseFacts
{
    QString text;
    bool isTimeout = false;
};

// Rethrowing is how the type behind an exception_ptr is found. DisplayError must be caught before
// std::exception, its base, or its time-out flag would be lost when one DisplayError wraps
// another.
CauseFacts factsOf(const std::exception_ptr &cause)
{
    if (!cause)
        return {};
    try {
        std::rethrow_exception(cause);
    } catch (const HttpError &error) {
        return { QString::fromStdString(error.what()), error.kind() == HttpError::Kind::Timeout };
    } catch (const TimeoutError &error) {
        return { QString::fromStdString(error.what()), true };
    } catch (const DisplayError &error) {
        return { error.message().value_or(QString()), error.isTimeout() };
    } catch (const std::exception &error) {
        return { QString::fromStdString(error.what()), false };
    } catch (...) {
        return {};
    }
}

} // namespace

DisplayError::DisplayError(std::optional<QString> message, std::exception_ptr cause)
    : m_message(std::move(message))
{
    const CauseFacts facts = factsOf(cause);
    m_isTimeout = facts.isTimeout;
    m_isUnknownAccessKey
        = facts.text.contains(QLatin1String("The Access Key Id you provided does not exist in our records."));
    m_needsRcloneReconnect = facts.text.contains(QLatin1String("rclone config reconnect"));
    m_what = m_message.value_or(QString()).toStdString();
}

void DisplayError::addDetail(const QString &field, const QString &text)
{
    m_details.insert(field, text);
    // what() returns a pointer into m_what, so a pointer obtained before this call must not be
    // used afterwards.
    m_what = shownText().toStdString();
}

QString DisplayError::shownText() const
{
    if (m_message)
        return *m_message;
    return m_details.isEmpty() ? QString() : m_details.first();
}

const char *DisplayError::what() const noexcept
{
    return m_what.c_str();
}

} // namespace halvane
