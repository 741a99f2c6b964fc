#!/bin/bash
# Starts or stops a throw-away ejabberd for the live tests that need
# DIGEST-MD5 (ejabberd offers it with plain password storage).
#
#   ejabberd-fixture.sh start DIR
#   ejabberd-fixture.sh stop DIR
#
# DIR receives the configuration, a test CA (ca.pem) and the server's
# certificate for the domain "ejabberd.test", the database and the logs.
# The server listens on a free port of 127.0.0.1 only (written to
# DIR/c2s.port), requires STARTTLS, and
# refuses a second binding of a resource in use (conflict), and
# holds the account alice@ejabberd.test with the password in
# DIR/alice.password. The Erlang node and its distribution port stay on the
# loopback interface.
set -eu

action=$1
dir=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
# One node per fixture folder, so two builds can run side by side.
node="velmora_ejabberd_$(printf '%s' "$dir" | md5sum | cut -c1-10)@localhost"
ctl() {
    ERL_EPMD_ADDRESS=127.0.0.1 ejabberdctl --config "$dir/ejabberd.yml" --ctl-config "$dir/ejabberdctl.cfg" \
        --logs "$dir/logs" --spool "$dir/spool" --node "$node" "$@"
}

stop() {
    if [ -f "$dir/ejabberd.yml" ]; then
        ctl stop >/dev/null 2>&1 || true
        ctl stopped >/dev/null 2>&1 || true
    fi
    # A node that did not answer is ended by its own name only.
    pids=$(pgrep -f -- "-sname $node" || true)
    if [ -n "$pids" ]; then kill $pids 2>/dev/null || true; fi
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
mkdir -p "$dir/logs" "$dir/spool"
read -r port < <(/usr/bin/python3 "$here/../free-ports.py" 1)
printf '%s\n' "$port" >"$dir/c2s.port"

# Test CA and server certificate.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 2 \
    -subj "/CN=ejabberd test CA" >/dev/null 2>&1
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$dir/server.key" -out "$dir/server.csr" \
    -subj "/CN=ejabberd.test" >/dev/null 2>&1
printf 'subjectAltName=DNS:ejabberd.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$dir/server.ext"
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.crt" -days 2 -extfile "$dir/server.ext" >/dev/null 2>&1
cat "$dir/server.crt" "$dir/server.key" >"$dir/server.pem"

password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
printf '%s' "$password" >"$dir/alice.password"

cat >"$dir/ejabberd.yml" <<YAML
hosts:
  - ejabberd.test
loglevel: warning
certfiles:
  - "$dir/server.pem"
define_macro:
  'TLS_OPTS': []
auth_method: internal
auth_password_format: plain
disable_sasl_mechanisms: []
# A second sign-in under a resource in use is refused, not the first one ended.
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
YAML
cat >"$dir/ejabberdctl.cfg" <<CFG
INET_DIST_INTERFACE=127.0.0.1
ERLANG_NODE=$node
CFG

# As root the server runs as its own system user.
if [ "$(id -u)" = 0 ] && id ejabberd >/dev/null 2>&1; then
    chown -R ejabberd:ejabberd "$dir"
    chmod 755 "$dir"
fi

ctl start
if ! ctl started >/dev/null 2>&1; then
    echo "ejabberd did not start; see $dir/logs" >&2
    cat "$dir/logs/"*.log >&2 2>/dev/null || true
    exit 1
fi
ctl register alice ejabberd.test "$password" >/dev/null
# Ready when the port answers.
i=0
while ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 100 ] || { echo "ejabberd does not listen on $port" >&2; exit 1; }
    sleep 0.1
done
echo "ejabberd ready on 127.0.0.1:$port"
