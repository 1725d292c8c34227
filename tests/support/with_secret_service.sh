#!/bin/sh
# Runs a command inside a private D-Bus session that has an unlocked gnome-keyring secret
# service, with HOME and the XDG folders in a fresh temporary folder so that the keyring never
# lands in the real home. The session bus, and the keyring daemon with it, end with the command.
# Usage: with_secret_service.sh COMMAND [ARGS...]
set -u
base=$(mktemp -d "${TMPDIR:-/tmp}/halvane-keyring-XXXXXX") || exit 2
trap 'rm -rf "$base"' EXIT INT TERM
mkdir -p "$base/home/.local/share" "$base/home/.config" "$base/home/.cache" "$base/runtime"
chmod 700 "$base/runtime"
export HOME="$base/home" XDG_DATA_HOME="$base/home/.local/share" XDG_CONFIG_HOME="$base/home/.config"
export XDG_CACHE_HOME="$base/home/.cache" XDG_RUNTIME_DIR="$base/runtime"
unset GNOME_KEYRING_CONTROL
dbus-run-session -- sh -c 'printf %s halvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' sh "$@"
status=$?
exit $status
