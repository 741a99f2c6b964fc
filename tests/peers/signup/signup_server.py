#!/usr/bin/python3
"""A loopback stand-in for the service's account sign-up host.

Serves HTTPS on 127.0.0.1 with a certificate of its own throw-away test CA:
  GET  /init?w=..&h=..&f=png[&s=..]  -> the captcha picture, "Session-id" header
  POST /register                     -> a status chosen by the posted fields:
       c=wrong -> 403, un=taken -> 409, un=bad -> 400, un=late -> 408,
       un=broken -> 500, anything else -> 200
Every request is printed to standard output as one JSON line, so the test
sees exactly what the client sent.

Usage: signup_server.py DIR [--mode normal|hang|redirect|nosession] [--png]
                         [--create-in PROSODY_CONFIG DOMAIN]
DIR receives ca.pem, server.pem and server.key. Prints "READY <port> <ca>"
once listening; ends when its standard input closes.
--png serves a real PNG picture of the asked size (a form can show it).
--create-in makes the account in that Prosody (prosodyctl) before a 200,
except for user names starting with "ghost" (a 200 for an account that
does not exist); each made account is printed as {"created": name}.
"""
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import struct
import threading
import zlib
from urllib.parse import urlsplit, parse_qsl


def make_certificates(folder):
    ca_key = os.path.join(folder, "ca.key")
    ca_pem = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "server.key")
    csr = os.path.join(folder, "server.csr")
    pem = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca_key,
                    "-out", ca_pem, "-days", "2", "-subj", "/CN=Sign-up Test CA"], **quiet)
    subprocess.run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", csr,
                    "-subj", "/CN=localhost"], **quiet)
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key,
                    "-CAcreateserial", "-out", pem, "-days", "2", "-extfile", ext], **quiet)
    return ca_pem, pem, key


def png_picture(width, height):
    """A solid blue-grey PNG of the given size."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    row = b"\x00" + b"\x50\x70\x90" * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def report(entry):
    sys.stdout.write(json.dumps(entry) + "\n")
    sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    mode = "normal"
    captchas = 0
    real_png = False
    prosody = None  # (configuration, domain)

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = urlsplit(self.path)
        query = parse_qsl(parts.query, keep_blank_values=True)
        report({"method": "GET", "path": parts.path, "query": query})
        if parts.path != "/init":
            self.answer(404)
            return
        if self.mode == "redirect":
            self.answer(302, headers=[("Location", "https://127.0.0.1:1/elsewhere"), ("Session-id", "moved")])
            return
        Handler.captchas += 1
        picture = b"\x89PNG picture %d" % Handler.captchas
        if self.real_png:
            values = dict(query)
            picture = png_picture(int(values.get("w", "120")), int(values.get("h", "40")))
        headers = [("Content-Type", "image/png")]
        if self.mode != "nosession":
            headers.append(("Session-id", "session-&=%d" % Handler.captchas))
        self.answer(200, picture, headers)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        report({"method": "POST", "path": self.path, "body": body.decode("latin-1")})
        fields = dict(line.split("=", 1) for line in body.decode("latin-1").split("\n") if "=" in line)
        if fields.get("c") == "wrong":
            status = 403
        else:
            status = {"taken": 409, "bad": 400, "late": 408, "broken": 500}.get(fields.get("un"), 200)
        user = fields.get("un", "")
        if status == 200 and self.prosody and not user.startswith("ghost"):
            config, domain = self.prosody
            made = subprocess.run(["prosodyctl", "--config", config, "register", user, domain, fields.get("pw", "")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if made.returncode != 0:
                status = 500
            else:
                report({"created": user})
        self.answer(status, b"status %d" % status)


def hang_forever(listener):
    held = []
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        held.append(connection)  # accepted and never answered


def main():
    folder = sys.argv[1]
    mode = "normal"
    if "--mode" in sys.argv:
        mode = sys.argv[sys.argv.index("--mode") + 1]
    if "--png" in sys.argv:
        Handler.real_png = True
    if "--create-in" in sys.argv:
        at = sys.argv.index("--create-in")
        Handler.prosody = (sys.argv[at + 1], sys.argv[at + 2])
    ca_pem, pem, key = make_certificates(folder)
    if mode == "hang":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        port = listener.getsockname()[1]
        threading.Thread(target=hang_forever, args=(listener,), daemon=True).start()
    else:
        Handler.mode = mode
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(pem, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        port = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
    report({"ready": port, "ca": ca_pem})
    sys.stdin.read()  # the test closes it, or dies


if __name__ == "__main__":
    main()
