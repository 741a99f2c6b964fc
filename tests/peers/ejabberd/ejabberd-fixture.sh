#!/bin/bash
# Starts or stops a throw-away ejabberd for the live tests that need
# DIGEST-MD5 (ejabberd offers it with plain password storage).
#
#   ejabberd-fixture.sh start DIR
#   ejabberd-fixture.sh stop DIR
#
# DIR receives what the tests read: the test CA (ca.pem), the port on
# 127.0.0.1 the server listens on (c2s.port) and the password of the
# account alice@ejabberd.test (alice.password). The server requires
# STARTTLS, refuses a second binding of a resource in use (conflict), and
# keeps its configuration, certificate, database and logs in a folder of its
# own (named in DIR/server.dir): as root it runs as the system user
# "ejabberd", which may not reach DIR. The Erlang node listens for its
# control commands on a fixed loopback port, without the port mapper.
set -eu

action=$1
dir=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
# Waits scale like the tests' own (scaled_count).
. "$here/../../support/timescale.sh"
# One node per fixture folder, so two builds can run side by side.
node="velmora_ejabberd_$(printf '%s' "$dir" | md5sum | cut -c1-10)@localhost"
srv=""
if [ -f "$dir/server.dir" ]; then srv=$(cat "$dir/server.dir"); fi

ctl() {
    ERL_EPMD_ADDRESS=127.0.0.1 ejabberdctl --config "$srv/ejabberd.yml" --ctl-config "$srv/ejabberdctl.cfg" \
        --logs "$srv/logs" --spool "$srv/spool" --node "$node" "$@"
}

stop() {
    # The server is thrown away with its data: its node is ended by its own
    # name at once, without the two control nodes that a clean stop starts.
    pids=$(pgrep -f -- "-sname $node" || true)
    if [ -n "$pids" ]; then
        kill -KILL $pids 2>/dev/null || true
        for _ in $(seq "$(scaled_count 100)"); do
            alive=""
            for pid in $pids; do if kill -0 "$pid" 2>/dev/null; then alive=1; fi; done
            [ -n "$alive" ] || break
            sleep 0.05
        done
    fi
    case "$srv" in
    /tmp/velmora-ejabberd.*) rm -rf "$srv" ;;
    esac
}

case "$action" in
stop)
    stop
    exit 0
    ;;
start)
    ;;
*)
    echo "usage: $0 start DIR | stop DIR" >&2
    exit 2
    ;;
esac

command -v ejabberdctl >/dev/null || { echo "ejabberd is not installed" >&2; exit 1; }
stop
rm -rf "$dir"
mkdir -p "$dir"
if [ "$(id -u)" = 0 ] && id ejabberd >/dev/null 2>&1; then
    srv=$(mktemp -d /tmp/velmora-ejabberd.XXXXXX)
else
    srv="$dir/server"
fi
printf '%s\n' "$srv" >"$dir/server.dir"
mkdir -p "$srv/logs" "$srv/spool"

# Test CA and server certificate.
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
openssl req -x509 $ec -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 2 \
    -subj "/CN=ejabberd test CA" >/dev/null 2>&1
openssl req $ec -nodes -keyout "$srv/server.key" -out "$srv/server.csr" \
    -subj "/CN=ejabberd.test" >/dev/null 2>&1
printf 'subjectAltName=DNS:ejabberd.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$srv/server.ext"
openssl x509 -req -in "$srv/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$srv/server.crt" -days 2 -extfile "$srv/server.ext" >/dev/null 2>&1
cat "$srv/server.crt" "$srv/server.key" >"$srv/server.pem"

password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
printf '%s' "$password" >"$dir/alice.password"

# The ports are free when picked, but another server starting beside this
# one may take one of them first: then the node ends at once, and the start
# is tried again on new ports.
launch() {
    read -r port dist_port < <(/usr/bin/python3 "$here/../free-ports.py" 2)
    printf '%s\n' "$port" >"$dir/c2s.port"
    cat >"$srv/ejabberd.yml" <<YAML
hosts:
  - ejabberd.test
loglevel: warning
certfiles:
  - "$srv/server.pem"
auth_method: internal
auth_password_format: plain
disable_sasl_mechanisms: []
resource_conflict: closenew
listen:
  -
    port: $port
    ip: "127.0.0.1"
    module: ejabberd_c2s
    starttls_required: true
    max_stanza_size: 262144
s2s_access: none
acl:
  local:
    user_regexp: ""
access_rules:
  local:
    allow: local
  c2s:
    allow: all
modules:
  mod_disco: {}
  mod_roster: {}
  mod_stream_mgmt: {}
  mod_muc:
    host: "conference.ejabberd.test"
    access_create: all
YAML
    cat >"$srv/ejabberdctl.cfg" <<CFG
INET_DIST_INTERFACE=127.0.0.1
ERLANG_NODE=$node
# A fixed distribution port: no port mapper daemon is started or needed.
ERL_DIST_PORT=$dist_port
CFG

    # As root the server runs as its own system user.
    case "$srv" in
    /tmp/velmora-ejabberd.*)
        chown -R ejabberd:ejabberd "$srv"
        chmod 755 "$srv"
        ;;
    esac
    ctl start
}

attempt=1
launch
# Ready when the client port answers (up to 60 s: a loaded machine starts
# Erlang slowly); then the account, through one control node.
i=0
while ! /usr/bin/python3 "$here/../free-ports.py" --check "$port"; do
    i=$((i + 1))
    if [ -z "$(pgrep -f -- "-sname $node" || true)" ] && [ $i -ge 20 ] && [ $attempt -lt 3 ]; then
        echo "ejabberd ended at start on ports $port/$dist_port; trying again" >&2
        attempt=$((attempt + 1))
        i=0
        launch
        continue
    fi
    if [ $i -ge "$(scaled_count 600)" ] || { [ $i -ge 20 ] && [ -z "$(pgrep -f -- "-sname $node" || true)" ]; }; then
        echo "ejabberd did not start on $port; see $srv/logs" >&2
        cat "$srv/logs/"*.log >&2 2>/dev/null || true
        stop
        exit 1
    fi
    sleep 0.1
done
ctl register alice ejabberd.test "$password" >/dev/null
echo "ejabberd ready on 127.0.0.1:$port"
