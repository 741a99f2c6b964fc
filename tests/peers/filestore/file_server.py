#!/usr/bin/python3
"""The web server behind the file store's download addresses, on loopback.

Serves the files of DIR over HTTPS (a certificate for localhost and
127.0.0.1 signed by the fixture's test CA) and over plain HTTP, each on a
free port of 127.0.0.1:

  /files/NAME      the whole file (Content-Length given)
  /nolength/NAME   the whole file without Content-Length (connection close)
  /truncated/NAME  announces the whole length, sends half and closes
  /stall/NAME      announces the whole length, sends half and waits
  /redirect/NAME   302 to /files/NAME on the same server
  /tohttp/NAME     302 to http://127.0.0.1:<http port>/files/NAME
  /loop/N          302 to /loop/N+1, without end
  anything else    404

Every request is printed as one JSON line {"path", "query", "auth", "tls"}.
Prints "READY <https port> <http port>" once listening; ends when its
standard input closes.

  file_server.py --dir DIR --certs FIXTURE_CERTS_DIR --work WORKDIR
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
from urllib.parse import unquote, urlsplit

parser = argparse.ArgumentParser()
parser.add_argument("--dir", required=True)
parser.add_argument("--certs", required=True,
                    help="the fixture's certificate folder (ca.crt, ca.key); the localhost certificate is kept there")
parser.add_argument("--work", required=True)
args = parser.parse_args()


def make_certificate(work, certs):
    """The certificate for localhost, made once per fixture: every later
    server of the same test program takes the one kept beside the fixture's
    CA (key generation and signing cost more than the rest of a start)."""
    kept = os.path.join(certs, "web-localhost")
    crt, key = os.path.join(kept, "web.crt"), os.path.join(kept, "web.key")
    if os.path.isfile(crt) and os.path.isfile(key):
        return crt, key
    made = os.path.join(work, "web-localhost")
    os.makedirs(made, exist_ok=True)
    csr = os.path.join(made, "web.csr")
    ext = os.path.join(made, "web.ext")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", os.path.join(made, "web.key"), "-out", csr, "-subj", "/CN=localhost"], **quiet)
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n")
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", os.path.join(certs, "ca.crt"),
                    "-CAkey", os.path.join(certs, "ca.key"), "-set_serial", str(int(time.time() * 1000)),
                    "-days", "2", "-out", os.path.join(made, "web.crt"), "-extfile", ext], **quiet)
    os.remove(csr)
    os.remove(ext)
    # The pair appears in one step (a folder renamed): a server starting
    # beside this one finds both files or neither.
    try:
        os.rename(made, kept)
    except OSError:
        return os.path.join(made, "web.crt"), os.path.join(made, "web.key")
    return crt, key


ports = {}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def record(self, path, query):
        with lock:
            print(json.dumps({"path": path, "query": query, "auth": self.headers.get("Authorization"),
                              "tls": self.server.tls}), flush=True)

    def content(self, name):
        path = os.path.join(args.dir, os.path.basename(unquote(name)))
        with open(path, "rb") as f:
            return f.read()

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        parts = urlsplit(self.path)
        self.record(parts.path, parts.query)
        kind, _, name = parts.path.lstrip("/").partition("/")
        try:
            if kind == "files":
                data = self.content(name)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                for start in range(0, len(data), 1 << 20):
                    self.wfile.write(data[start:start + (1 << 20)])
            elif kind == "nolength":
                data = self.content(name)
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                self.close_connection = True
            elif kind in ("truncated", "stall"):
                data = self.content(name)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                if kind == "stall":
                    time.sleep(30)
                self.close_connection = True
            elif kind == "redirect":
                self.redirect("/files/" + name)
            elif kind == "tohttp":
                self.redirect("http://127.0.0.1:%d/files/%s" % (ports["http"], name))
            elif kind == "loop":
                self.redirect("/loop/%d" % (int(name or "0") + 1))
            else:
                raise FileNotFoundError()
        except (FileNotFoundError, IsADirectoryError, ValueError):
            body = b"not here"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(tls):
    server = Server(("127.0.0.1", 0), Handler)
    server.tls = tls
    if tls:
        crt, key = make_certificate(args.work, args.certs)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(crt, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


ports["http"] = serve(False)
ports["https"] = serve(True)
print("READY %d %d" % (ports["https"], ports["http"]), flush=True)
sys.stdin.read()
