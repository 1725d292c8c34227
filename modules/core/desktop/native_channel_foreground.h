#pragma once

#include "core/desktop/native_channel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// The foreground service that keeps automatic backup running. Every call gives false on any
// error (no host method, an answer that is not a bool, a failure in the host) and logs nothing.
class ForegroundServiceClient
{
public:
    // callbackHandle: the platform's handle of the background entry, when one can be made;
    // notificationText: the translated text of "backup_background_service_default_notification".
    explicit ForegroundServiceClient(
        std::shared_ptr<NativeChannel> channel = nativeChannel(QString::fromLatin1(kForegroundChannel)),
        std::function<std::optional<qint64>()> callbackHandle = {}, QString notificationText = {});

    bool isSyncEnabledCall();
    bool foregroundServiceIsEnabled();
    // False without a callback handle.
    bool foregroundServiceEnable();
    bool foregroundServiceConfigure(
        bool requireWifi, bool requireCharging, bool requireBatteryNotLow, int further);
    bool foregroundServiceDisable();
    bool foregroundServiceStop();
    bool foregroundServiceIgnoresBatteryOptimizations();

private:
    bool callBool(const QString &method, const QVariant &arguments = {});

    std::shared_ptr<NativeChannel> m_channel;
    std::function<std::optional<qint64>()> m_callbackHandle;
    QString m_notificationText;
};

} // namespace halvane
