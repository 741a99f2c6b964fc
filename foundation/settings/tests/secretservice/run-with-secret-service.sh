#!/bin/sh
# Runs a test program against a secret service of its own, never the user's:
# a throw-away home and XDG folders, a private session bus and an unlocked
# keyring daemon that serves only secrets (--keyring), or no reachable
# session bus at all (--no-service).
#   run-with-secret-service.sh --keyring|--no-service <program> [arguments...]
set -eu

mode=$1
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-secrets.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$scratch/home" "$scratch/run" "$scratch/logs"
chmod 700 "$scratch/run"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
export VELMORA_TEST_LOG_DIR="$scratch/logs"
# The test main keeps this home instead of making its own.
export VELMORA_KEEP_TEST_HOME=1
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP KDE_FULL_SESSION DESKTOP_SESSION GNOME_KEYRING_CONTROL || true

case "$mode" in
  --keyring)
    for tool in dbus-run-session gnome-keyring-daemon; do
      command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
    done
    export VELMORA_SECRET_SERVICE=keyring
    # The daemon lives as long as the private bus: dbus-run-session ends both.
    dbus-run-session -- sh -c '
      printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
      "$@"' velmora-secrets "$@"
    ;;
  --no-service)
    export VELMORA_SECRET_SERVICE=none
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/run/no-bus-here"
    "$@"
    ;;
  *)
    echo "usage: $0 --keyring|--no-service <program> [arguments...]" >&2
    exit 2
    ;;
esac
