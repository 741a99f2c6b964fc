#!/usr/bin/env bash
# Runs one live ICE test program in a network namespace of its own, so that
# candidate gathering sees only loopback and no check reaches the machine's
# real addresses:
#
#   ice-netns.sh <program> <work-dir> [<prosody-template>]
#
# Inside: lo up with 127.0.0.2 and 127.0.0.3 added, a throw-away Prosody
# (prosody-fixture.sh) in <work-dir>/prosody, coturn on a free loopback port
# with long-term credentials and loopback peers allowed, then the program
# with VELMORA_PEERS_ENV naming that Prosody and VELMORA_TURN_SERVER,
# VELMORA_TURN_USER and VELMORA_TURN_PASSWORD naming coturn. Everything is
# stopped when the program ends; its exit status is the script's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# As root the namespace is a plain network namespace; any other user gets it
# inside a user namespace of its own, where it is root too.
if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" = 0 ]; then exec unshare --net "$0" --inside "$@"; fi
  exec unshare --map-root-user --net "$0" --inside "$@"
fi
shift
program=${1:?program}
work=$(realpath -m "${2:?work directory}")
template=${3:-}
rm -rf "$work"
mkdir -p "$work"

ip link set lo up
ip addr add 127.0.0.2/32 dev lo
ip addr add 127.0.0.3/32 dev lo

turn_pid=""
cleanup() {
  if [ -n "$turn_pid" ]; then
    kill "$turn_pid" 2>/dev/null || true
    wait "$turn_pid" 2>/dev/null || true
  fi
  bash "$here/prosody-fixture.sh" stop "$work/prosody" >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [ -n "$template" ]; then
  bash "$here/prosody-fixture.sh" start "$work/prosody" "$template"
else
  bash "$here/prosody-fixture.sh" start "$work/prosody"
fi

read -r turn_port < <(/usr/bin/python3 "$here/free-ports.py" 1)
turn_user=relay
turn_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
turnserver -n --listening-ip=127.0.0.1 --relay-ip=127.0.0.1 --listening-port="$turn_port" \
  --no-tls --no-dtls --no-cli --lt-cred-mech --realm=velmora.test --user="$turn_user:$turn_password" \
  --allow-loopback-peers --min-port=49152 --max-port=49999 \
  --userdb="$work/turndb" --pidfile="$work/turnserver.pid" --log-file="$work/turnserver.log" --simple-log >/dev/null 2>&1 &
turn_pid=$!

export VELMORA_PEERS_ENV="$work/prosody/prosody.env"
export VELMORA_TURN_SERVER="127.0.0.1:$turn_port"
export VELMORA_TURN_USER="$turn_user"
export VELMORA_TURN_PASSWORD="$turn_password"
export VELMORA_ICE_WORK="$work"
status=0
"$program" || status=$?
exit "$status"
