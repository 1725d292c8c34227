#include "core/desktop/native_channel.h"

namespace halvane {

MissingNativeChannel::MissingNativeChannel(QString name)
    : m_name(std::move(name))
{ }

QVariant MissingNativeChannel::invokeMethod(const QString &method, const QVariant &)
{
    throw NativeChannelError(
        "No implementation found for method " + method.toStdString() + " on channel " + m_name.toStdString());
}

std::shared_ptr<NativeChannel> nativeChannel(const QString &name)
{
    return std::make_shared<MissingNativeChannel>(name);
}

} // namespace halvane
