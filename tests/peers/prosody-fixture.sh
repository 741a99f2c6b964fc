#!/usr/bin/env bash
# Starts or stops a throw-away Prosody for the live tests.
#
#   prosody-fixture.sh start <dir> [<template>]
#                                    config, certificates, accounts, server;
#                                    with <template>, the certificates and the
#                                    accounts are made there once (and again
#                                    when they near their end) and copied, so
#                                    many servers start cheaply side by side
#   prosody-fixture.sh stop <dir>    stops the server started in <dir>
#   prosody-fixture.sh muc-public-jids <dir> true|false
#                                    whether new rooms show occupants' real
#                                    addresses to everybody (Prosody's
#                                    muc_room_default_public_jids; the start
#                                    value is VELMORA_MUC_PUBLIC_JIDS, else
#                                    false); the running server reloads
#
# Everything lives under <dir>: the configuration, the data folder, a test
# certificate authority with the server's certificate (and a few bad ones for
# refusal tests), the log and the file prosody.env that the test programs
# read (host, ports, domain, CA file, accounts). Only 127.0.0.1 is used, on
# free ports, so several builds can run side by side.
set -euo pipefail

action=${1:?start or stop}
dir=$(realpath -m "${2:?fixture directory}")
here=$(cd "$(dirname "$0")" && pwd)
# Waits scale like the tests' own (scaled_count).
source "$here/../support/timescale.sh"

# The server's pid as this script started it (server.pid, which the server
# never touches); prosody.pid, which the server rewrites while it starts and
# may be empty at any moment then, only for a server started before it.
server_pid() {
  local pid=""
  if [ -s "$dir/server.pid" ]; then pid=$(cat "$dir/server.pid"); fi
  if [ -z "$pid" ] && [ -f "$dir/prosody.pid" ]; then pid=$(cat "$dir/prosody.pid" 2>/dev/null || true); fi
  echo "$pid"
}

# Whether the process catches SIGHUP. Prosody sets its signal handlers in the
# first turn of its main loop, after its ports are open: a SIGHUP before then
# ends it.
hup_caught() {  # pid
  local key value mask=""
  while read -r key value; do
    if [ "$key" = "SigCgt:" ]; then mask=$value; break; fi
  done 2>/dev/null < "/proc/$1/status" || true
  [ -n "$mask" ] && (( (16#$mask & 1) != 0 ))
}

# Whether every given port of 127.0.0.1 takes a connection. Bash opens the
# connection itself: the start looks ten times a second, and a program
# started for every look cost more than the server's own start.
listening() {  # port...
  local port
  for port in "$@"; do
    { : ; } 2>/dev/null 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  done
}

stop_server() {
  pid=$(server_pid)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq "$(scaled_count 50)"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/prosody.pid" "$dir/server.pid"
}

if [ "$action" = muc-public-jids ]; then
  value=${3:?true or false}
  case "$value" in true|false) ;; *) echo "true or false" >&2; exit 2;; esac
  sed -i "s/^  muc_room_default_public_jids = .*/  muc_room_default_public_jids = $value/" "$dir/prosody.cfg.lua"
  pid=$(server_pid)
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then echo "prosody is not running" >&2; exit 1; fi
  # A server started just now may not catch the signal yet (up to 60 s, scaled).
  for _ in $(seq "$(scaled_count 600)"); do hup_caught "$pid" && break; sleep 0.1; done
  hup_caught "$pid" || { echo "prosody does not take SIGHUP" >&2; exit 1; }
  before=$(grep -c "Reloading configuration file" "$dir/prosody.log" || true)
  kill -HUP "$pid"
  # Up to 60 s (scaled): a loaded machine runs Lua slowly.
  for _ in $(seq "$(scaled_count 600)"); do
    now=$(grep -c "Reloading configuration file" "$dir/prosody.log" || true)
    [ "$now" -gt "$before" ] && exit 0
    kill -0 "$pid" 2>/dev/null || { echo "prosody ended instead of reloading" >&2; exit 1; }
    sleep 0.1
  done
  echo "prosody did not reload its configuration" >&2; exit 1
fi

if [ "$action" = stop ]; then
  stop_server
  # Tests that look for a running server must not find a stale address.
  rm -f "$dir/prosody.env"
  exit 0
fi

stop_server
rm -rf "$dir"
mkdir -p "$dir/data" "$dir/certs"
cd "$dir"

domain=velmora.test

# The service's own components (played by scripted XEP-0114 components in the
# tests) share one throw-away secret.
component_secret=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
component_labels="avatar saf uprofile validate phonebook invite token update vout voutservice iplocation proxy icq msn live yahoo facebook fb relay rp jingle sip twitter voicemail concheck announcements"

# Modules of the project's own (what only the service's server answers) are
# enabled by dropping mod_<name>.lua into prosody-modules/.
project_modules=""
for module in "$here"/prosody-modules/mod_*.lua; do
  [ -e "$module" ] || continue
  name=$(basename "$module" .lua); name=${name#mod_}
  project_modules="$project_modules \"$name\";"
done

accounts="alice:alice-secret-1 bob:bob-secret-2 carol:carol-secret-3"
# The SCRAM work factor of the accounts: the least that RFC 5802 asks for
# rather than Prosody's 10000. The peers (slixmpp) derive the salted password
# in Python at every sign-in, and the live tests sign hundreds of them in.
scram_iterations=4096
root_line=""
if [ "$(id -u)" = 0 ]; then root_line="run_as_root = true"; fi

# Registers the accounts in the data folder that the configuration names.
register_accounts() {  # config
  local attempt
  for account in $accounts; do
    user=${account%%:*}; password=${account#*:}
    # Retried: on a loaded machine a single attempt has been seen to fail.
    for attempt in 1 2 3; do
      if prosodyctl --config "$1" register "$user" "$domain" "$password" >"$dir/prosodyctl.out" 2>&1; then
        break
      fi
      if [ "$attempt" = 3 ]; then
        echo "prosodyctl could not register $user:" >&2; cat "$dir/prosodyctl.out" >&2; exit 1
      fi
      sleep 1
    done
  done
}

# The certificates and the registered accounts of the template, made under a
# lock by the first server that needs them: again when this script, the
# certificate script or the accounts change, or when the server's certificate
# ends within two days.
fill_template() {  # template
  local template=$1 stamp
  mkdir -p "$template"
  stamp=$(cat "$here/make-certs.sh" "$0" | md5sum | cut -c1-32)
  exec 9>"$template/lock"
  flock 9
  if [ "$(cat "$template/stamp" 2>/dev/null)" != "$stamp" ] ||
     ! openssl x509 -checkend 172800 -noout -in "$template/certs/server.crt" >/dev/null 2>&1; then
    rm -rf "$template/certs" "$template/data" "$template/stamp"
    mkdir -p "$template/certs" "$template/data"
    bash "$here/make-certs.sh" "$template/certs" "$domain" >/dev/null 2>&1
    printf '%s\ndata_path = "%s"\nauthentication = "internal_hashed"\ndefault_iteration_count = %s\nVirtualHost "%s"\n' \
      "$root_line" "$template/data" "$scram_iterations" "$domain" >"$template/register.cfg.lua"
    register_accounts "$template/register.cfg.lua"
    echo "$stamp" >"$template/stamp"
  fi
  cp -a "$template/certs/." "$dir/certs/"
  cp -a "$template/data/." "$dir/data/"
  exec 9>&-
}

# A test CA, the server's certificate and the bad certificates; the accounts
# follow once the configuration is written.
template=${3:-}
if [ -n "$template" ]; then
  fill_template "$(realpath -m "$template")"
else
  bash "$here/make-certs.sh" "$dir/certs" "$domain" >/dev/null 2>&1
fi

muc_public_jids=false
if [ "${VELMORA_MUC_PUBLIC_JIDS:-}" = true ]; then muc_public_jids=true; fi

# Writes the configuration on free ports and starts the server; 0 once it
# listens on them and takes signals. A port picked free can be taken by
# another server starting beside this one before this one opens it: the
# client port then answers, but for someone else. Such a start fails, and the
# caller tries again on new ports.
launch() {
read -r c2s_port http_port https_port component_port < <(/usr/bin/python3 "$here/free-ports.py" 4)

cat > prosody.cfg.lua <<CFG
$root_line
pidfile = "$dir/prosody.pid"
data_path = "$dir/data"
interfaces = { "127.0.0.1" }
local_interfaces = { "127.0.0.1" }
c2s_ports = { $c2s_port }
c2s_interfaces = { "127.0.0.1" }
s2s_ports = { }
http_ports = { $http_port }
http_interfaces = { "127.0.0.1" }
https_ports = { $https_port }
https_interfaces = { "127.0.0.1" }
https_ssl = { certificate = "$dir/certs/server.crt"; key = "$dir/certs/server.key" }
https_certificate = "$dir/certs/server.crt"
component_ports = { $component_port }
component_interfaces = { "127.0.0.1" }
plugin_paths = { "$here/prosody-modules" }
ssl = { certificate = "$dir/certs/server.crt"; key = "$dir/certs/server.key" }
c2s_require_encryption = true
allow_registration = false
authentication = "internal_hashed"
default_iteration_count = $scram_iterations
storage = "internal"
consider_bosh_secure = true
bosh_max_inactivity = 30
modules_enabled = {
  "roster"; "saslauth"; "tls"; "dialback"; "disco"; "private"; "vcard_legacy";
  "version"; "uptime"; "time"; "ping"; "blocklist"; "carbons"; "pep"; "bosh";
  "privacy_lists"; "lastactivity";$project_modules
}
modules_disabled = { "s2s"; "offline" }
log = { debug = "$dir/prosody.log"; error = "$dir/prosody.err" }

VirtualHost "$domain"
  ssl = { certificate = "$dir/certs/server.crt"; key = "$dir/certs/server.key" }

Component "conference.$domain" "muc"
  modules_enabled = { "muc_mam" }
  restrict_room_creation = false
  muc_room_default_public_jids = $muc_public_jids
CFG

for label in $component_labels; do
  printf '\nComponent "%s.%s"\n  component_secret = "%s"\n' "$label" "$domain" "$component_secret" >> prosody.cfg.lua
done
# A group-chat service of another server, which this server does not list.
printf '\nComponent "conference.elsewhere.test"\n  component_secret = "%s"\n' "$component_secret" >> prosody.cfg.lua

if [ -z "$template" ] && [ "$attempt" = 1 ]; then register_accounts "$dir/prosody.cfg.lua"; fi
: >"$dir/prosody.err"

setsid prosody --config "$dir/prosody.cfg.lua" -F >"$dir/prosody.out" 2>&1 < /dev/null &
server_pid=$!
echo "$server_pid" > "$dir/server.pid"
echo "$server_pid" > "$dir/prosody.pid"

# Ready when the client port and the HTTPS port answer (up to 60 s, scaled: a
# loaded machine starts Lua slowly). The server rewrites its pid file while it
# starts, so the file may be empty at any moment: the pid is the one started.
for _ in $(seq "$(scaled_count 600)"); do
  if listening "$c2s_port" "$https_port" "$component_port"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "prosody did not start:" >&2; cat "$dir/prosody.out" "$dir/prosody.err" >&2 || true; return 1
  fi
  sleep 0.1
done
listening "$c2s_port" "$https_port" "$component_port" || { echo "prosody is not listening" >&2; return 1; }
# Ready for a test's SIGHUP (muc-public-jids) only once its main loop runs.
for _ in $(seq "$(scaled_count 600)"); do
  hup_caught "$server_pid" && break
  kill -0 "$server_pid" 2>/dev/null || { echo "prosody ended while starting:" >&2; cat "$dir/prosody.err" >&2 || true; return 1; }
  sleep 0.1
done
hup_caught "$server_pid" || { echo "prosody does not take signals" >&2; return 1; }
if grep -q "Failed to open server port" "$dir/prosody.err"; then
  echo "prosody could not open its ports:" >&2; cat "$dir/prosody.err" >&2
  return 1
fi
}

for attempt in 1 2 3; do
  if launch; then break; fi
  stop_server
  if [ "$attempt" = 3 ]; then exit 1; fi
  echo "prosody: starting again on other ports" >&2
done

cat > prosody.env <<ENV
VELMORA_TEST_DOMAIN=$domain
VELMORA_TEST_HOST=127.0.0.1
VELMORA_TEST_C2S_PORT=$c2s_port
VELMORA_TEST_HTTP_PORT=$http_port
VELMORA_TEST_HTTPS_PORT=$https_port
VELMORA_TEST_BOSH_URL=https://127.0.0.1:$https_port/http-bind
VELMORA_TEST_MUC=conference.$domain
VELMORA_TEST_CA=$dir/certs/ca.crt
VELMORA_TEST_CERTS=$dir/certs
VELMORA_TEST_ACCOUNTS=$accounts
VELMORA_TEST_PEERS=$here
VELMORA_TEST_COMPONENT_PORT=$component_port
VELMORA_TEST_COMPONENT_SECRET=$component_secret
VELMORA_TEST_COMPONENTS=$component_labels
ENV
echo "prosody started in $dir (c2s $c2s_port, https $https_port)"
