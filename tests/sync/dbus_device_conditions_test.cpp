// Power and network state read over D-Bus from python3-dbusmock's UPower, power-profiles-daemon
// and NetworkManager on a private bus, and judged by the sync constraints.
#include "core/logging/logger.h"
#include "support/test_env.h"
#include "sync/dbus_device_conditions.h"

#include <QDBusConnection>
#include <QProcess>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A dbus-daemon that lives as long as the object. Declare it before whatever connects to it, so
// that it is destroyed last.
class PrivateBus
{
public:
    PrivateBus()
    {
        // --nofork keeps the daemon our direct child, so terminate() reaches it; --print-address=1
        // puts the bus address on stdout, where the first line is read as m_address.
        m_daemon.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address=1" });
        if (!m_daemon.waitForStarted(10000) || !m_daemon.waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon did not start");
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// One scenario's stand-ins; gone with the object.
class Mocks
{
public:
    Mocks(const PrivateBus &bus, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The script inherits the machine's environment, but its session bus is the private one.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        m_process.setProcessEnvironment(env);
        // Errors go to the test's own stderr, which leaves stdout for the "ready" line alone to be
        // searched.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            QStringList { sourceDir() + QStringLiteral("/tests/sync/device_conditions_mock.py") } + args);
        // The limit of 20 seconds holds for each wait, not for the whole start. The loop also ends
        // when the script exits early, and then the constructor throws.
        while (m_process.waitForReadyRead(20000)) {
            if (m_process.readAll().contains("ready"))
                return;
        }
        throw std::runtime_error("the D-Bus stand-ins did not start");
    }
    ~Mocks()
    {
        // The script gets its stdin closed and ten seconds to exit by itself; only then is it
        // killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

// Starts the mocks, takes one reading and tears them down again, so that no state passes from one
// scenario to the next.
DeviceConditions readOn(const PrivateBus &bus, const QStringList &args, const QString &sysNet = {})
{
    Mocks mocks(bus, args);
    // Qt keeps bus connections by name, so each reading uses a new one: conditions-1, conditions-2
    // and so on.
    static int connection = 0;
    const QString name = QStringLiteral("conditions-%1").arg(++connection);
    QDBusConnection dbus = QDBusConnection::connectToBus(bus.address(), name);
    // Without a given sysNet the kernel side is an empty folder, which keeps the real network
    // links of the machine out of the result.
    DeviceConditions conditions
        = DbusDeviceConditions(dbus, sysNet.isEmpty() ? makeTempDir("net") : sysNet).readNow();
    QDBusConnection::disconnectFromBus(name);
    return conditions;
}

} // namespace

TEST(DbusDeviceConditions, BatteryPowerProfileAndNetworkDecideTheConstraints)
{
    PrivateBus bus;
    Logger &log = Logger::get(QStringLiteral("dbus-conditions-test"));
    struct Case
    {
        QStringList args;
        bool batteryNotLow, charging, wifi;
        bool allowed;
    };
    // The three flags are the constraints a task asks for, the last value is the verdict. Level 20
    // still counts as low and 21 does not; a full battery does not count as charging. Power-saver
    // blocks even a task with no constraints, unless the battery is charging. A missing network
    // matters only when wifi is asked for.
    const std::vector<Case> cases {
        { { "--battery", "discharging", "--level", "20" }, true, false, true, false },
        { { "--battery", "discharging", "--level", "21" }, true, false, true, true },
        { { "--battery", "full", "--level", "100" }, true, true, true, false },
        { { "--battery", "charging", "--level", "60" }, true, true, true, true },
        { { "--battery", "discharging", "--profile", "power-saver" }, false, false, false, false },
        { { "--battery", "charging", "--profile", "power-saver" }, false, false, false, true },
        { { "--network", "none" }, true, false, true, false },
        { { "--network", "none" }, true, false, false, true },
    };
    for (const Case &c : cases) {
        const DeviceConditions read = readOn(bus, c.args);
        EXPECT_EQ(checkSyncConstraints(log, read, c.batteryNotLow, c.charging, c.wifi), c.allowed)
            << c.args.join(' ').toStdString();
    }

    const DeviceConditions wifi = readOn(bus, { "--battery", "discharging", "--level", "42.4" });
    // Each field holds either a value or an error text. std::get throws on the wrong one, so a
    // failed read also fails the test.
    EXPECT_EQ(std::get<QStringList>(wifi.connections), QStringList { "wifi" });
    // The fractional level 42.4 is read as the whole number 42.
    EXPECT_EQ(std::get<std::optional<int>>(wifi.level), std::optional<int>(42));
    EXPECT_EQ(std::get<bool>(wifi.powerSave), false);

    // A desktop without a battery, on mains: charging, no level.
    const DeviceConditions mains = readOn(bus, { "--battery", "none" });
    EXPECT_EQ(std::get<BatteryState>(mains.battery), BatteryState::charging);
    EXPECT_FALSE(std::get<std::optional<int>>(mains.level).has_value());
    // The missing level does not break the battery constraint: all three pass together on mains.
    EXPECT_TRUE(checkSyncConstraints(log, mains, true, true, true));
}

TEST(DbusDeviceConditions, WithoutNetworkManagerTheKernelLinksCount)
{
    const QString net = makeTempDir("sysnet");
    for (const auto &[name, state, wireless] : std::vector<std::tuple<QString, QByteArray, bool>> {
             { "eth0", "down", false }, { "wlan0", "up", true } }) {
        // Builds a small copy of the sysfs layout. Both links have a device folder, made by
        // writing the uevent file; the wireless folder marks wlan0 as wifi.
        writeFile(net + "/" + name + "/operstate", state + "\n");
        writeFile(net + "/" + name + "/type", "1\n");
        writeFile(net + "/" + name + "/device/uevent", "");
        if (wireless)
            writeFile(net + "/" + name + "/wireless/x", "");
    }
    // veth1 is up but has no device folder, like a virtual link, and so must not appear among the
    // connections.
    writeFile(net + "/veth1/operstate", "up\n");
    writeFile(net + "/veth1/type", "1\n");
    EXPECT_EQ(kernelConnectionKinds(net), QStringList { "wifi" });

    PrivateBus bus;
    // With NetworkManager absent from the bus, the answer has to come from the folder passed as
    // net.
    const DeviceConditions read = readOn(bus, { "--network", "absent" }, net);
    EXPECT_EQ(std::get<QStringList>(read.connections), QStringList { "wifi" });

    // Nothing answers at all: every read carries its error, and only the network has a fallback.
    QDBusConnection empty = QDBusConnection::connectToBus(bus.address(), QStringLiteral("empty"));
    const DeviceConditions none = DbusDeviceConditions(empty, net).readNow();
    EXPECT_TRUE(std::holds_alternative<QString>(none.battery));
    EXPECT_TRUE(std::holds_alternative<QString>(none.powerSave));
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
}
