#!/usr/bin/python3
"""The Facebook Connect page for the accounts tests: HTTPS on a free loopback
port for fbconnect.velmora.test, with a test CA of its own (made in the
folder given as first argument). /connect sets a cookie and links to
"#done", which closes the connect window. Prints {"event": "ready",
"port": N, "ca": PATH}, then one JSON line per request (path only, never
the query). Ends when its standard input closes.
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading

HOST = "fbconnect.velmora.test"
PAGE = """<!doctype html><title>Facebook Connect</title>
<p>Allow Velmora to connect?</p>
<a id="done" href="https://{host}:{port}/connect#done">Allow</a>
"""


def emit(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    key = os.path.join(folder, "server.key")
    cert = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    ca_key = os.path.join(folder, "ca.key")
    ca = os.path.join(folder, "ca.pem")
    csr = os.path.join(folder, "server.csr")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" % HOST)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=Velmora connect test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + HOST)
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
            "-days", "2", "-extfile", ext)
    return cert, key, ca


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0].split("#")[0]
        emit(event="request", path=path)
        if path != "/connect":
            self.send_error(404)
            return
        body = PAGE.format(host=HOST, port=self.server.server_port).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Set-Cookie", "fbsession=connect-cookie; Max-Age=86400; Secure; Path=/")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


def main():
    cert, key, ca = make_certificates(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    emit(event="ready", port=server.server_port, ca=ca)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


main()
