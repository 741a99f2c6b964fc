#!/usr/bin/python3
"""A scripted BOSH endpoint for the transport's own tests, over HTTPS on
127.0.0.1 and with no XMPP server behind it.

It creates the session (with stream features as its content), passes the
"velmora:handshake" exchange without checking the answer (the transport is
under test here, not the shared constants), then answers every later body as
the mode says. Each request is printed as one line of JSON:
{"rid": ..., "type": ..., "restart": ..., "cookie": ..., "body": ...}.

  bosh-script-stub.py --certs DIR --cert NAME --port-file FILE [--mode MODE]

Modes:
  normal         a body with content is answered at once with an empty body,
                 a restart with new stream features, a terminate body with a
                 terminate body; an empty (keep-alive) body is held a second
  nested         the first body after the handshake is answered with a body
                 inside another root element
  auth           the first body after the handshake is answered with 401 and
                 a request for credentials
  auth-at-start  the session request is answered so
  cookies        the session answer sets the cookie "first", the first answer
                 after the handshake sets "second"
Ends when its standard input closes.
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import xml.etree.ElementTree as ET

BOSH_NS = "http://jabber.org/protocol/httpbind"
HSK_NS = "velmora:handshake"
XBOSH_NS = "urn:xmpp:xbosh"
FEATURES = ("<stream:features xmlns:stream='http://etherx.jabber.org/streams'>"
            "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism></mechanisms>"
            "</stream:features>")
BIND_FEATURES = ("<stream:features xmlns:stream='http://etherx.jabber.org/streams'>"
                 "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>")
# Any hexadecimal challenge will do: "abc," followed by the hex of "def".
CHALLENGE = b"abc,".hex() + b"def".hex().encode().hex()

parser = argparse.ArgumentParser()
parser.add_argument("--certs", required=True)
parser.add_argument("--cert", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--mode", default="normal")
args = parser.parse_args()

state = {"after_handshake": 0}
lock = threading.Lock()


def body(content="", attributes=""):
    return "<body xmlns='%s'%s>%s</body>" % (BOSH_NS, attributes, content)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *unused):
        pass

    def reply(self, text, status=200, headers=()):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode("utf-8", "replace")
        try:
            root = ET.fromstring(raw)
        except ET.ParseError:
            root = None
        attributes = root.attrib if root is not None else {}
        children = list(root) if root is not None else []
        restart = attributes.get("{%s}restart" % XBOSH_NS, "")
        print(json.dumps({"rid": attributes.get("rid", ""), "type": attributes.get("type", ""),
                          "restart": restart, "cookie": self.headers.get("Cookie", ""), "body": raw}),
              flush=True)

        if "wait" in attributes and "sid" not in attributes:
            if args.mode == "auth-at-start":
                self.reply(body(), 401, [("WWW-Authenticate", 'Basic realm="bosh"')])
                return
            cookie = [("Set-Cookie", "first=1; Path=/")] if args.mode == "cookies" else []
            self.reply(body(FEATURES, " sid='stub-session' ack='%s' wait='%s' requests='2'"
                            % (attributes.get("rid", ""), attributes.get("wait", "20"))), 200, cookie)
            return
        if children and children[0].tag == "{%s}hskstart" % HSK_NS:
            self.reply(body("<hskchallenge xmlns='%s'>%s</hskchallenge>" % (HSK_NS, CHALLENGE)))
            return
        if children and children[0].tag == "{%s}hskresponse" % HSK_NS:
            self.reply(body("<hsksuccess xmlns='%s'/>" % HSK_NS))
            return

        with lock:
            state["after_handshake"] += 1
            first = state["after_handshake"] == 1
        if first and args.mode == "nested":
            self.reply("<wrapper>%s</wrapper>" % body("<message xmlns='jabber:client' id='m1'/>"))
            return
        if first and args.mode == "auth":
            self.reply(body(), 401, [("WWW-Authenticate", 'Basic realm="bosh"')])
            return
        headers = [("Set-Cookie", "second=2; Path=/")] if first and args.mode == "cookies" else []
        if attributes.get("type") == "terminate":
            self.reply(body(attributes=" type='terminate'"), 200, headers)
        elif restart:
            self.reply(body(BIND_FEATURES), 200, headers)
        elif children:
            self.reply(body(), 200, headers)
        else:
            time.sleep(1)
            self.reply(body(), 200, headers)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, args.cert + ".crt"),
                            os.path.join(args.certs, args.cert + ".key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(args.port_file + ".tmp", "w") as port_file:
        port_file.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    sys.stdin.read()


if __name__ == "__main__":
    main()
