#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace halvane {

// A method channel of the native host failed: no such method, or the host's call failed.
class NativeChannelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One named method channel of the native host ("quarn/foregroundChannel" and the others).
class NativeChannel
{
public:
    virtual ~NativeChannel() = default;
    virtual QString name() const = 0;
    // Raises NativeChannelError.
    virtual QVariant invokeMethod(const QString &method, const QVariant &arguments = {}) = 0;
};

// The desktop host implements none of these channels: every call fails as a missing method,
// so that each client gives its documented fallback.
class MissingNativeChannel : public NativeChannel
{
public:
    explicit MissingNativeChannel(QString name);
    QString name() const override { return m_name; }
    QVariant invokeMethod(const QString &method, const QVariant &arguments = {}) override;

private:
    QString m_name;
};

inline constexpr char kForegroundChannel[] = "quarn/foregroundChannel";
inline constexpr char kContentUriChannel[] = "quarn/contenturiplugin";
inline constexpr char kMainWindowChannel[] = "io.quarn.main.channel";

// The host's channel of that name; on the desktop a MissingNativeChannel.
std::shared_ptr<NativeChannel> nativeChannel(const QString &name);

} // namespace halvane
