/*
 * Asks the host channel for a content address's modification time and size, and parses the answers
 * as whole numbers from text.
 */
#include "core/desktop/native_channel_content_uri.h"

#include <QVariantMap>

namespace halvane {

ContentUriReader::ContentUriReader(std::shared_ptr<NativeChannel> channel)
    : m_channel(std::move(channel))
{ }

std::optional<double> ContentUriReader::contentUriModTime(const QString &address)
{
    const QVariant answer = m_channel->invokeMethod(
        QStringLiteral("getFileModTime"), QVariantMap { { QStringLiteral("contentURI"), address } });
    // A null answer means no known time, while text that is not a number throws.
    if (answer.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = answer.toString().toLongLong(&ok);
    if (!ok)
        throw NativeChannelError("getFileModTime answered " + answer.toString().toStdString());
    // Milliseconds become fractional seconds: "1500" gives 1.5.
    return double(ms) / 1000.0;
}

qint64 ContentUriReader::contentUriSize(const QString &address)
{
    const QVariant answer = m_channel->invokeMethod(
        QStringLiteral("getFileSize"), QVariantMap { { QStringLiteral("contentURI"), address } });
    bool ok = false;
    const qint64 size = answer.toString().toLongLong(&ok);
    // A null answer turns into empty text, fails to parse and throws here, unlike for the
    // modification time.
    if (!ok)
        throw NativeChannelError("getFileSize answered " + answer.toString().toStdString());
    return size;
}

} // namespace halvane
