/*
 * Forwards foreground service commands to a host channel and reduces each outcome to a bool. The
 * public methods only choose a method name and arguments; callBool makes the call and absorbs
 * every exception. A false result therefore does not tell a refusal from a failed call.
 */
#include "core/desktop/native_channel_foreground.h"

#include <QVariantList>

namespace halvane {

ForegroundServiceClient::ForegroundServiceClient(std::shared_ptr<NativeChannel> channel,
    std::function<std::optional<qint64>()> callbackHandle, QString notificationText)
    : m_channel(std::move(channel))
    , m_callbackHandle(std::move(callbackHandle))
    , m_notificationText(std::move(notificationText))
{ }

bool ForegroundServiceClient::callBool(const QString &method, const QVariant &arguments)
{
    try {
        const QVariant answer = m_channel->invokeMethod(method, arguments);
        // The type is checked first because toBool() would also convert numbers and text, such as
        // 1 or "true".
        return answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (...) {
        return false;
    }
}

bool ForegroundServiceClient::isSyncEnabledCall()
{
    return callBool(QStringLiteral("isSyncEnabled"));
}

bool ForegroundServiceClient::foregroundServiceIsEnabled()
{
    return callBool(QStringLiteral("isEnabled"));
}

bool ForegroundServiceClient::foregroundServiceEnable()
{
    std::optional<qint64> handle;
    try {
        // An empty function leaves the handle unset, and a throwing one returns false; in both
        // cases the host is not called.
        if (m_callbackHandle)
            handle = m_callbackHandle();
    } catch (...) {
        return false;
    }
    if (!handle)
        return false;
    return callBool(QStringLiteral("enable"), QVariantList { *handle, m_notificationText, false });
}

bool ForegroundServiceClient::foregroundServiceConfigure(
    bool requireWifi, bool requireCharging, bool requireBatteryNotLow, int further)
{
    // The host gets a plain list without names, so the order of the values is part of the call.
    return callBool(QStringLiteral("configure"),
        QVariantList { requireWifi, requireCharging, requireBatteryNotLow, 5000, further });
}

bool ForegroundServiceClient::foregroundServiceDisable()
{
    return callBool(QStringLiteral("disable"));
}

bool ForegroundServiceClient::foregroundServiceStop()
{
    return callBool(QStringLiteral("stop"));
}

bool ForegroundServiceClient::foregroundServiceIgnoresBatteryOptimizations()
{
    return callBool(QStringLiteral("isIgnoringBatteryOptimizations"));
}

} // namespace halvane
