#!/usr/bin/python3
"""The service's BOSH front door, for tests.

No public server speaks the "velmora:handshake" exchange, so this stub plays
it: it listens for HTTPS on 127.0.0.1, passes the session request on to
Prosody's BOSH endpoint (adding the ack the client expects), answers the
handshake itself with a challenge made from the shared constants, and then
passes every body on to Prosody, renumbering the request ids the handshake
used.

  bosh-handshake-stub.py --env prosody.env --port-file FILE [--mode MODE]

Modes: normal; refuse (the handshake ends in hskerror type "auth"); hang (no
request after the handshake is ever answered); terminate (the first request
after the handshake is answered with a terminate body). The chosen port is
written to the port file once the stub listens. The handshake constants come
from VELMORA_HANDSHAKE_KEY1..3 or default to the client's defaults.
"""
import argparse
import hashlib
import http.server
import os
import re
import secrets
import socketserver
import ssl
import sys
import threading
import urllib.request
import xml.etree.ElementTree as ET

BOSH_NS = "http://jabber.org/protocol/httpbind"
HSK_NS = "velmora:handshake"
KEYS = [os.environ.get("VELMORA_HANDSHAKE_KEY1", "5b3e91").encode(),
        os.environ.get("VELMORA_HANDSHAKE_KEY2", "c07a4d").encode(),
        os.environ.get("VELMORA_HANDSHAKE_KEY3", "9f2c6e18a4d07b35e1c89f406ab2d753").encode()]


def md5hex(data):
    return hashlib.md5(data).hexdigest().encode()


class Session:
    def __init__(self):
        self.nonce_a = b""
        self.nonce_b = b""
        self.passed = False
        self.offset = 0


sessions = {}
lock = threading.Lock()
stop = threading.Event()


def read_env(path):
    values = {}
    with open(path) as env:
        for line in env:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                values[key] = value
    return values


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body, status=200):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def forward(self, data):
        request = urllib.request.Request(self.server.upstream, data=data,
                                         headers={"Content-Type": "text/xml; charset=utf-8"})
        with urllib.request.urlopen(request, context=self.server.upstream_tls, timeout=120) as answer:
            return answer.read()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        try:
            body = ET.fromstring(data)
        except ET.ParseError:
            self.reply("bad body", 400)
            return
        rid = body.get("rid", "")
        sid = body.get("sid")
        mode = self.server.mode
        if not sid:
            answer = self.forward(data)
            upstream = ET.fromstring(answer)
            with lock:
                sessions[upstream.get("sid")] = Session()
            # The answer goes back as Prosody wrote it (prefixes included),
            # with the ack the client expects.
            self.reply(answer.replace(b"<body ", b"<body ack='%s' " % rid.encode(), 1))
            return
        with lock:
            session = sessions.get(sid)
        if session is None:
            self.reply("<body type='terminate' condition='item-not-found' xmlns='%s'/>" % BOSH_NS)
            return
        child = body[0] if len(body) else None
        if child is not None and child.tag == "{%s}hskstart" % HSK_NS:
            session.nonce_a = secrets.token_hex(8).encode()
            session.nonce_b = secrets.token_hex(8).encode()
            challenge = (session.nonce_a[:5] + KEYS[0] + session.nonce_a[5:] + b"," +
                         (session.nonce_b + KEYS[1]).hex().encode()).hex()
            self.reply("<body xmlns='%s'><hskchallenge xmlns='%s'>%s</hskchallenge></body>"
                       % (BOSH_NS, HSK_NS, challenge))
            return
        if child is not None and child.tag == "{%s}hskresponse" % HSK_NS:
            expected = (session.nonce_a + md5hex(md5hex(session.nonce_b + KEYS[2] + session.nonce_a))).hex()
            if mode == "refuse" or (child.text or "").strip() != expected:
                self.reply("<body xmlns='%s'><hskerror xmlns='%s' type='auth'/></body>" % (BOSH_NS, HSK_NS))
                return
            session.passed = True
            session.offset = 2
            self.reply("<body xmlns='%s'><hsksuccess xmlns='%s'/></body>" % (BOSH_NS, HSK_NS))
            return
        if not session.passed:
            self.reply("<body type='terminate' condition='policy-violation' xmlns='%s'/>" % BOSH_NS)
            return
        if mode == "hang":
            stop.wait()
            return
        if mode == "terminate":
            self.reply("<body type='terminate' condition='system-shutdown' xmlns='%s'/>" % BOSH_NS)
            return
        renumbered = re.sub(rb"""rid=(['"])(\d+)\1""",
                            lambda m: b"rid='%d'" % (int(m.group(2)) - session.offset), data, count=1)
        self.reply(self.forward(renumbered))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--env", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--mode", default="normal", choices=["normal", "refuse", "hang", "terminate"])
    parser.add_argument("--cert", default="server")
    args = parser.parse_args()
    env = read_env(args.env)
    ET.register_namespace("", BOSH_NS)
    server = Server(("127.0.0.1", 0), Handler)
    server.mode = args.mode
    server.upstream = env["VELMORA_TEST_BOSH_URL"].replace("127.0.0.1", env["VELMORA_TEST_DOMAIN"])
    server.upstream_tls = ssl.create_default_context(cafile=env["VELMORA_TEST_CA"])
    # Prosody is reached by its domain name, which only this process maps to
    # the loopback address.
    real_getaddrinfo = __import__("socket").getaddrinfo

    def getaddrinfo(host, *rest, **kw):
        if host == env["VELMORA_TEST_DOMAIN"]:
            host = "127.0.0.1"
        return real_getaddrinfo(host, *rest, **kw)
    __import__("socket").getaddrinfo = getaddrinfo
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    certs = env["VELMORA_TEST_CERTS"]
    context.load_cert_chain(os.path.join(certs, args.cert + ".crt"), os.path.join(certs, args.cert + ".key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".tmp", "w") as port_file:
        port_file.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    try:
        server.serve_forever()
    finally:
        stop.set()


if __name__ == "__main__":
    sys.exit(main())
