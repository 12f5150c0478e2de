#!/bin/sh
# secret-bus.sh keyring|bare COMMAND...
# Runs COMMAND on a private session bus in a throwaway home. "keyring" first starts a keyring
# daemon of its own there, unlocked with a throwaway password; "bare" leaves the bus without
# any Secret Service. The developer's own keyring is never touched.
set -eu
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
case $mode in
bare) dbus-run-session --config-file="$here/secret-bus.conf" -- "$@" ;;
keyring)
    dbus-run-session --config-file="$here/secret-bus.conf" -- sh -c '
        printf throwaway | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
        for _ in $(seq 200); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                grep -q "boolean true" && exec "$@"
            sleep 0.05
        done
        echo "secret-bus.sh: the keyring daemon did not come up" >&2
        exit 1' sh "$@"
    ;;
*)
    echo "usage: secret-bus.sh keyring|bare COMMAND..." >&2
    exit 2
    ;;
esac
