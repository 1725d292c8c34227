/*
 * Collects the battery, power-save and network readings that a sync run is judged by, through
 * blocking D-Bus property calls. A single helper makes each call and hands back either the value
 * or the error text, so a failed call ends up as text in its own field instead of an exception.
 * The battery fields are filled first, then power save, then connections, where the kernel's
 * interface files stand in when NetworkManager gives no answer. The asynchronous read runs this
 * same blocking sequence on a pool thread.
 */
#include "sync/dbus_device_conditions.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

const char kProperties[] = "org.freedesktop.DBus.Properties";

// One property, or the error text of the call.
std::variant<QVariant, QString> property(const QDBusConnection &bus, const QString &service,
    const QString &path, const QString &interface, const QString &name)
{
    // The interface and property name are arguments of the standard Get method, so one helper
    // serves UPower, the profile daemon and NetworkManager alike.
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, QLatin1String(kProperties), QStringLiteral("Get"));
    call << interface << name;
    // The wait is limited to 3000 ms per call. Calls are made one after another, so several silent
    // services add up their waits, which is why this belongs off the UI thread.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return reply.errorMessage().isEmpty() ? QStringLiteral("No reply from ") + service
                                              : reply.errorMessage();
    // Get wraps its result in a D-Bus variant; unwrapping it here lets callers use toBool, toUInt
    // or toString directly.
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant &value)
{
    // The list may arrive still marshalled as a QDBusArgument or already converted to a Qt list,
    // so both forms are accepted. A value of neither form gives an empty list.
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
        argument >> paths;
    } else {
        paths = qvariant_cast<QList<QDBusObjectPath>>(value);
    }
    return paths;
}

// Maps NetworkManager's type names to the short kinds of DeviceConditions. Only "wifi" and
// "ethernet" satisfy the Wi-Fi-only check, so a new type that should count there must map to one
// of them; unknown types become "other".
QString connectionKind(const QString &type)
{
    if (type == QLatin1String("802-11-wireless"))
        return QStringLiteral("wifi");
    if (type == QLatin1String("802-3-ethernet"))
        return QStringLiteral("ethernet");
    if (type == QLatin1String("gsm") || type == QLatin1String("cdma"))
        return QStringLiteral("mobile");
    if (type == QLatin1String("vpn") || type == QLatin1String("wireguard"))
        return QStringLiteral("vpn");
    return QStringLiteral("other");
}

} // namespace

QStringList kernelConnectionKinds(const QString &sysClassNet)
{
    QStringList kinds;
    for (const QString &name :
        QDir(sysClassNet).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = sysClassNet + QLatin1Char('/') + name;
        QFile state(base + QStringLiteral("/operstate"));
        QFile type(base + QStringLiteral("/type"));
        // An interface whose files can't be opened is skipped, so one that vanishes during the
        // listing doesn't spoil the rest.
        if (!state.open(QIODevice::ReadOnly) || !type.open(QIODevice::ReadOnly))
            continue;
        // ARPHRD_ETHER (1); virtual links (veth, bridges of containers) have no "device".
        if (state.readAll().trimmed() != "up" || type.readAll().trimmed() != "1"
            || !QFileInfo::exists(base + QStringLiteral("/device")))
            continue;
        // Wireless interfaces pass the type test above as well, so the "wireless" entry is what
        // tells them apart. Two wired links that are up give "ethernet" twice; the list is not
        // made unique.
        kinds.append(QFileInfo::exists(base + QStringLiteral("/wireless")) ? QStringLiteral("wifi")
                                                                           : QStringLiteral("ethernet"));
    }
    return kinds;
}

DbusDeviceConditions::DbusDeviceConditions(QDBusConnection bus, QString sysClassNet)
    : m_bus(std::move(bus))
    , m_sysClassNet(sysClassNet.isEmpty() ? QStringLiteral("/sys/class/net") : std::move(sysClassNet))
{ }

QFuture<DeviceConditions> DbusDeviceConditions::read()
{
    // The worker gets its own copy, so this object may be destroyed before the read finishes.
    const DbusDeviceConditions copy = *this;
    return QtConcurrent::run([copy] { return copy.readNow(); });
}

DeviceConditions DbusDeviceConditions::readNow() const
{
    DeviceConditions out;
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    const QString display = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
    const QString device = QStringLiteral("org.freedesktop.UPower.Device");
    const auto present = property(m_bus, upower, display, device, QStringLiteral("IsPresent"));
    const auto state = property(m_bus, upower, display, device, QStringLiteral("State"));
    // An unreadable State marks both the battery and the level as failed with the same text, and
    // the percentage is not asked for. A failed IsPresent alone is ignored and the device is
    // handled as a present battery.
    if (const auto *error = std::get_if<QString>(&state)) {
        out.battery = *error;
        out.level = *error;
    } else if (std::holds_alternative<QVariant>(present) && !std::get<QVariant>(present).toBool()) {
        // No battery: a desktop on mains power is as good as charging; on battery it is not.
        const auto onBattery = property(
            m_bus, upower, QStringLiteral("/org/freedesktop/UPower"), upower, QStringLiteral("OnBattery"));
        // Mains needs a successful answer of false: OnBattery false gives charging, while true or
        // a failed call gives unknown.
        const bool mains
            = std::holds_alternative<QVariant>(onBattery) && !std::get<QVariant>(onBattery).toBool();
        out.battery = mains ? BatteryState::charging : BatteryState::unknown;
        // An empty optional means there is no level to report, which is different from the error
        // text of a failed read.
        out.level = std::optional<int>();
    } else {
        // Several State numbers share one result: 2, 3 and 6 all become discharging. Numbers not
        // listed become unknown.
        switch (std::get<QVariant>(state).toUInt()) {
        case 1:
            out.battery = BatteryState::charging;
            break;
        case 2:
        case 3:
        case 6:
            out.battery = BatteryState::discharging;
            break;
        case 4:
            out.battery = BatteryState::full;
            break;
        case 5:
            // Kept apart from charging because the constraint check accepts only the charging
            // state as a connected charger.
            out.battery = BatteryState::pluggedNotCharging;
            break;
        default:
            out.battery = BatteryState::unknown;
        }
        const auto percentage = property(m_bus, upower, display, device, QStringLiteral("Percentage"));
        if (const auto *value = std::get_if<QVariant>(&percentage))
            out.level = std::optional<int>(qRound(value->toDouble()));
        else
            out.level = std::get<QString>(percentage);
    }

    // power-profiles-daemon, under its old and its new name.
    auto profile = property(m_bus, QStringLiteral("net.hadess.PowerProfiles"),
        QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("net.hadess.PowerProfiles"),
        QStringLiteral("ActiveProfile"));
    // The second name is tried only when the first gave an error. If both fail, the error text
    // kept is that of the second call.
    if (std::holds_alternative<QString>(profile))
        profile = property(m_bus, QStringLiteral("org.freedesktop.UPower.PowerProfiles"),
            QStringLiteral("/org/freedesktop/UPower/PowerProfiles"),
            QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("ActiveProfile"));
    if (const auto *value = std::get_if<QVariant>(&profile))
        out.powerSave = value->toString() == QLatin1String("power-saver");
    else
        out.powerSave = std::get<QString>(profile);

    const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
    const auto active = property(m_bus, nm, QStringLiteral("/org/freedesktop/NetworkManager"), nm,
        QStringLiteral("ActiveConnections"));
    // An answer from NetworkManager is final even when it lists nothing: an empty list means no
    // connection and does not start the kernel fallback.
    if (const auto *value = std::get_if<QVariant>(&active)) {
        QStringList kinds;
        for (const QDBusObjectPath &path : objectPaths(*value)) {
            const QString connection = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
            // Each connection is queried on its own object path. One that closes in between makes
            // these calls fail and is simply left out.
            const auto type = property(m_bus, nm, path.path(), connection, QStringLiteral("Type"));
            const auto activated = property(m_bus, nm, path.path(), connection, QStringLiteral("State"));
            // 2: activated.
            if (std::holds_alternative<QVariant>(type) && std::holds_alternative<QVariant>(activated)
                && std::get<QVariant>(activated).toUInt() == 2)
                kinds.append(connectionKind(std::get<QVariant>(type).toString()));
        }
        out.connections = kinds;
    } else {
        // The fallback returns a list, possibly empty, so this source does not put error text into
        // connections.
        out.connections = kernelConnectionKinds(m_sysClassNet);
    }
    return out;
}

} // namespace halvane
