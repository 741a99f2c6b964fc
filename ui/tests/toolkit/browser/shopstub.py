#!/usr/bin/python3
"""The service's web pages for the browser tests: an HTTPS server on
127.0.0.1 for shop.velmora.test and its subdomains.

  shopstub.py FOLDER [--self-signed]

Makes a test CA and a server certificate in FOLDER (or, with --self-signed,
a certificate that signs itself), listens on a free loopback port and
prints one JSON line {"event": "ready", "port": N, "ca": PATH}. Every request
is printed as {"event": "request", "path", "host", "accept_language"}.
Pages: /index.html (a table of links, a picture, a script), /same.html,
/sub.html, /thanks.html, /tall.html, /short.html, /pic.png, /app.js.
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading

LINKS = """<!doctype html><html><head><title>shop</title>
<script src="/app.js"></script></head><body>
<img src="/pic.png" width="10" height="10">
<a id="same" href="https://shop.velmora.test:{port}/same.html">same</a>
<a id="sub" href="https://www.shop.velmora.test:{port}/sub.html">sub</a>
<a id="spoof" href="https://evil.example/?q=shop.velmora.test">spoof</a>
<a id="lookalike" href="https://shop.velmora.test.evil.example/">lookalike</a>
<a id="http" href="http://shop.velmora.test:{port}/same.html">http</a>
<a id="file" href="file:///etc/hostname">file</a>
<a id="js" href="javascript:document.title='scripted'">js</a>
<a id="custom" href="velmora-test:open">custom</a>
<a id="done" href="https://shop.velmora.test:{port}/thanks.html#done">done</a>
<a id="offsitedone" href="https://evil.example/#done">offsite done</a>
<a id="newwindow" href="https://evil.example/popup" target="_blank">new window</a>
<a id="newwindowinside" href="https://shop.velmora.test:{port}/same.html" target="_blank">new inside</a>
</body></html>"""

PAGES = {
    "/same.html": "<!doctype html><title>same</title><p>same host</p>",
    "/sub.html": "<!doctype html><title>sub</title><p>subdomain</p>",
    "/thanks.html": "<!doctype html><title>thanks</title><p>done</p>",
    "/tall.html": "<!doctype html><title>tall</title><body style='margin:0'><div style='height:3000px'>tall</div></body>",
    "/short.html": "<!doctype html><title>short</title><body style='margin:0'><div style='height:100px'>short</div></body>",
}

# A 1x1 PNG.
PIXEL = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8cfc0f01f0005000201e2219bc70000000049454e44ae426082")


def emit(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder, self_signed):
    key = os.path.join(folder, "server.key")
    cert = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:shop.velmora.test,DNS:*.shop.velmora.test\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    if self_signed:
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                "-subj", "/CN=shop.velmora.test", "-addext",
                "subjectAltName=DNS:shop.velmora.test,DNS:*.shop.velmora.test")
        return cert, key, ""
    ca_key = os.path.join(folder, "ca.key")
    ca = os.path.join(folder, "ca.pem")
    csr = os.path.join(folder, "server.csr")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=Velmora browser test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=shop.velmora.test")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
            "-days", "2", "-extfile", ext)
    return cert, key, ca


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        emit(event="request", path=path, host=self.headers.get("Host", ""),
             accept_language=self.headers.get("Accept-Language", ""))
        if path == "/index.html":
            self.reply(LINKS.format(port=self.server.server_port).encode(), "text/html")
        elif path in PAGES:
            self.reply(PAGES[path].encode(), "text/html")
        elif path == "/pic.png":
            self.reply(PIXEL, "image/png")
        elif path == "/app.js":
            self.reply(b"window.scriptLoaded = true;", "application/javascript")
        else:
            self.send_error(404)

    def reply(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


def main():
    folder = sys.argv[1]
    self_signed = "--self-signed" in sys.argv[2:]
    cert, key, ca = make_certificates(folder, self_signed)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    emit(event="ready", port=server.server_port, ca=ca)
    # Ends when the test closes our standard input.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
