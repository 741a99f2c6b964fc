#!/usr/bin/python3
"""The release version database over HTTPS on loopback: answers every GET
with the body of --body (status --status) and prints one JSON line per
request: {"path", "host", "query": {name: value}}. Serves with the
fixture's certificate for the service's domain and its subdomains.

  version_stub.py --cert C --key K --port-file F --body FILE [--status 200]
"""
import argparse
import http.server
import json
import ssl
import sys
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--body", required=True)
parser.add_argument("--status", type=int, default=200)
args = parser.parse_args()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {name: values[0] for name, values in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        print(json.dumps({"path": url.path, "host": self.headers.get("Host", ""), "query": query}), flush=True)
        with open(args.body, "rb") as body_file:
            body = body_file.read()
        self.send_response(args.status)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *unused):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.minimum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(args.port_file, "w", encoding="utf-8") as port_file:
    port_file.write("%d\n" % server.server_address[1])
print("READY", flush=True)
server.serve_forever()
