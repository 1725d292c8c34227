#pragma once

#include "core/desktop/native_channel.h"

#include <QString>

#include <memory>
#include <optional>

namespace halvane {

// Platform content addresses. Errors are not caught: they reach the upload code that asked.
class ContentUriReader
{
public:
    explicit ContentUriReader(
        std::shared_ptr<NativeChannel> channel = nativeChannel(QString::fromLatin1(kContentUriChannel)));

    // Seconds since 1970 (the host answers milliseconds as text), or none.
    std::optional<double> contentUriModTime(const QString &address);
    qint64 contentUriSize(const QString &address);

private:
    std::shared_ptr<NativeChannel> m_channel;
};

// Reading a content address goes in chunks of this size.
inline constexpr qint64 kContentUriChunkBytes = 5 * 1024 * 1024;

} // namespace halvane
