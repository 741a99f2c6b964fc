#!/usr/bin/python3
"""The crash-collection server over HTTPS on loopback. Every POST body is
parsed as the multipart form it claims to be (email.parser) and printed as
one JSON line: {"path", "host", "user_agent", "content_type", "boundary",
"boundary_count", "parts": [{"name", "filename", "value_b64"}]}.

  crashreport_stub.py --cert C --key K --port-file F [--status 200] [--silent]

--silent reads the request and never answers.
"""
import argparse
import base64
import email.parser
import email.policy
import http.server
import json
import ssl
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--status", type=int, default=200)
parser.add_argument("--silent", action="store_true")
args = parser.parse_args()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        content_type = self.headers.get("Content-Type", "")
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
        boundary = message.get_boundary() or ""
        parts = []
        if message.is_multipart():
            for part in message.iter_parts():
                parts.append({
                    "name": part.get_param("name", header="content-disposition"),
                    "filename": part.get_filename(),
                    "value_b64": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
                })
        print(json.dumps({
            "path": self.path,
            "host": self.headers.get("Host", ""),
            "user_agent": self.headers.get("User-Agent", ""),
            "content_type": content_type,
            "boundary": boundary,
            "boundary_count": body.count(boundary.encode("latin-1")) if boundary else 0,
            "ends_with": base64.b64encode(body[-(len(boundary) + 8):]).decode("ascii"),
            "parts": parts,
        }), flush=True)
        if args.silent:
            threading.Event().wait()
        answer = b"OK"
        self.send_response(args.status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *unused):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.minimum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(args.port_file, "w", encoding="utf-8") as port_file:
    port_file.write("%d\n" % server.server_address[1])
print("READY", flush=True)
server.serve_forever()
