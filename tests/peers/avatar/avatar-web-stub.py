#!/usr/bin/python3
"""The avatar component's web host for live tests, HTTPS on 127.0.0.1.

GET /getAvatar answers by a table of modes keyed by the "jid" parameter
(set with POST /mode, a JSON object {jid: mode}); the default mode is "200".
Modes: "200" (picture + Content-MD5), "200-nomd5", "200-badmd5", "304",
"404", "400", "500", "huge" (a body over 5 MiB), "hang" (no answer),
"200-cut" (status, headers and half the picture, then the connection closes),
"404-until-upload" (404 until an upload was taken, then "200"), "hold" (no
answer until the address is given another mode, then that mode's answer).
POST /upload takes a multipart/form-data body and answers 200 when it is
well formed (mode of the key "upload": "200" or "500"). Every request is
printed as one JSON line (unless --quiet); GET /count gives the counts.
--default-mode sets the mode of every address without one of its own;
--picture FILE serves that file's bytes in place of the built-in picture;
addresses beginning with "missing" answer 404.
--feed FILE answers the release version queries
(/dbrequests/vm_latest_version.php, the update feed and the version
database) with that file, so one web host serves everything the client
asks of the service's web hosts (the demo of `make run`).
"""
import argparse
import hashlib
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time
from urllib.parse import urlsplit, parse_qsl

PICTURE = b"\x89PNG\r\n\x1a\n" + b"velmora-test-picture" * 20
lock = threading.Lock()
modes = {}
counts = {}


DEFAULT_MODE = "200"
QUIET = False
FEED = None
FEED_PATH = "/dbrequests/vm_latest_version.php"


def report(entry):
    if QUIET:
        return
    sys.stdout.write(json.dumps(entry) + "\n")
    sys.stdout.flush()


def parse_multipart(content_type, body):
    match = re.match(r'multipart/form-data; boundary=(\S+)$', content_type or "")
    if not match:
        return None
    boundary = match.group(1).encode()
    if not body.startswith(b"--" + boundary + b"\r\n") or not body.endswith(b"\r\n--" + boundary + b"--\r\n"):
        return None
    inner = body[len(boundary) + 4:-(len(boundary) + 8)]
    head, sep, data = inner.partition(b"\r\n\r\n")
    if not sep:
        return None
    field = re.search(rb'Content-Disposition: form-data; name="([^"]+)"; filename="([^"]+)"', head)
    if not field:
        return None
    return {"field": field.group(1).decode(), "filename": field.group(2).decode(), "size": len(data),
            "md5": hashlib.md5(data).hexdigest(), "boundary": boundary.decode()}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def count(self, key):
        with lock:
            counts[key] = counts.get(key, 0) + 1

    def answer(self, code, body=b"", headers=None):
        self.send_response(code)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        parts = urlsplit(self.path)
        if parts.path == "/count":
            with lock:
                self.answer(200, json.dumps(counts).encode(), {"Content-Type": "application/json"})
            return
        query = dict(parse_qsl(parts.query, keep_blank_values=True))
        if FEED is not None and parts.path == FEED_PATH:
            report({"method": "GET", "path": parts.path, "rawquery": parts.query, "query": query})
            self.answer(200, FEED, {"Content-Type": "text/xml"})
            return
        jid = query.get("jid", "")
        self.count("get:" + jid)
        report({"method": "GET", "path": parts.path, "rawquery": parts.query, "query": query})
        with lock:
            mode = modes.get(jid, "404" if jid.startswith("missing") else DEFAULT_MODE)
            if mode == "404-until-upload":
                mode = "200" if counts.get("post:/upload", 0) else "404"
        md5 = hashlib.md5(PICTURE).hexdigest()
        deadline = time.monotonic() + 50
        while mode == "hold" and time.monotonic() < deadline:
            time.sleep(0.05)
            with lock:
                mode = modes.get(jid, DEFAULT_MODE)
        if mode == "hold":
            return
        if mode == "hang":
            time.sleep(30)
            return
        if mode == "200":
            self.answer(200, PICTURE, {"Content-Type": "image/png", "Content-MD5": md5})
        elif mode == "200-nomd5":
            self.answer(200, PICTURE, {"Content-Type": "image/png"})
        elif mode == "200-badmd5":
            self.answer(200, PICTURE, {"Content-Type": "image/png", "Content-MD5": "0" * 32})
        elif mode == "200-cut":
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-MD5", md5)
            self.send_header("Content-Length", str(len(PICTURE)))
            self.end_headers()
            self.wfile.write(PICTURE[:len(PICTURE) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif mode == "huge":
            self.answer(200, b"x" * (5 * 1024 * 1024 + 4096), {"Content-Type": "image/png"})
        else:
            self.answer(int(mode))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        parts = urlsplit(self.path)
        if parts.path == "/mode":
            with lock:
                modes.update(json.loads(body.decode()))
            self.answer(200)
            return
        self.count("post:" + parts.path)
        parsed = parse_multipart(self.headers.get("Content-Type"), body) if body else None
        report({"method": "POST", "path": parts.path, "length": length, "received": len(body),
                "multipart": parsed})
        with lock:
            mode = modes.get("upload", "200")
        if body and parsed is None:
            self.answer(400)
        else:
            self.answer(int(mode))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--default-mode", default="200")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--picture", default="")
    parser.add_argument("--feed", default="")
    args = parser.parse_args()
    global DEFAULT_MODE, QUIET, PICTURE, FEED
    if args.picture:
        with open(args.picture, "rb") as picture:
            PICTURE = picture.read()
    if args.feed:
        with open(args.feed, "rb") as feed:
            FEED = feed.read()
    DEFAULT_MODE = args.default_mode
    QUIET = args.quiet
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".tmp", "w") as port_file:
        port_file.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
