#pragma once

#include "sync/device_conditions.h"

#include <QDBusConnection>
#include <QString>

namespace halvane {

// Power and network state from the desktop's services on the system bus: UPower's display
// device (battery state and level; a machine without a battery that runs on mains counts as
// charging), power-profiles-daemon ("power-saver" is the power-save mode) and NetworkManager's
// active connections. Without NetworkManager the kernel's interfaces that are up are reported
// instead. Each read runs on a worker.
class DbusDeviceConditions : public DeviceConditionsSource
{
public:
    explicit DbusDeviceConditions(
        QDBusConnection bus = QDBusConnection::systemBus(), QString sysClassNet = {});

    QFuture<DeviceConditions> read() override;
    // Blocking.
    DeviceConditions readNow() const;

private:
    QDBusConnection m_bus;
    QString m_sysClassNet;
};

// The kinds of the interfaces that are up under /sys/class/net ("wifi" for wireless ones,
// "ethernet" for other Ethernet links; loopback and virtual links left out).
QStringList kernelConnectionKinds(const QString &sysClassNet = QStringLiteral("/sys/class/net"));

} // namespace halvane
