#!/usr/bin/python3
"""UPower, power-profiles-daemon and NetworkManager stand-ins (python3-dbusmock) on the session
bus of DBUS_SESSION_BUS_ADDRESS, set up for one scenario. Prints "ready", then serves until its
standard input closes."""
import argparse
import subprocess
import sys

import dbus
import dbusmock

parser = argparse.ArgumentParser()
parser.add_argument('--battery', choices=['none', 'charging', 'discharging', 'full'], default='discharging')
parser.add_argument('--level', type=float, default=80.0)
parser.add_argument('--on-battery', action='store_true')
parser.add_argument('--profile', default='balanced')
parser.add_argument('--network', choices=['wifi', 'none', 'absent'], default='wifi')
args = parser.parse_args()

servers = []


def spawn(template, parameters=None):
    server, obj = dbusmock.DBusTestCase.spawn_server_template(
        template, parameters or {}, stdout=subprocess.DEVNULL, system_bus=False)
    servers.append(server)
    return obj


upower = spawn('upower', {'OnBattery': args.on_battery, 'DaemonVersion': '0.99'})
state = {'none': 0, 'charging': 1, 'discharging': 2, 'full': 4}[args.battery]
upower.SetupDisplayDevice(dbus.UInt32(2), dbus.UInt32(state), dbus.Double(args.level), 40.0, 50.0, 10.0,
                          dbus.Int64(3600), dbus.Int64(0), args.battery != 'none', 'battery', dbus.UInt32(1),
                          dbus_interface=dbusmock.MOCK_IFACE)

spawn('power_profiles_daemon', {'ActiveProfile': args.profile})

if args.network != 'absent':
    nm = spawn('networkmanager')
    if args.network == 'wifi':
        device = nm.AddWiFiDevice('mock_wifi', 'wlan0', dbus.UInt32(100), dbus_interface=dbusmock.MOCK_IFACE)
        ap = nm.AddAccessPoint(device, 'mock_ap', 'home', '00:11:22:33:44:55', dbus.UInt32(2), dbus.UInt32(2425),
                               dbus.UInt32(5400), dbus.Byte(82), dbus.UInt32(0x100), dbus_interface=dbusmock.MOCK_IFACE)
        connection = nm.AddWiFiConnection(device, 'mock_connection', 'home', '', dbus_interface=dbusmock.MOCK_IFACE)
        nm.AddActiveConnection([device], connection, ap, 'mock_active', dbus.UInt32(2),
                               dbus_interface=dbusmock.MOCK_IFACE)
    else:
        nm.AddEthernetDevice('mock_eth', 'eth0', dbus.UInt32(20), dbus_interface=dbusmock.MOCK_IFACE)

print('ready', flush=True)
sys.stdin.read()
for server in servers:
    server.terminate()
    server.wait()
