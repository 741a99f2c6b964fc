#!/usr/bin/python3
"""A scripted XMPP server for certificate tests: answers the client's stream
header with features offering STARTTLS, says "proceed", and then speaks TLS
with the chosen certificate (optionally TLS 1.0 only). After a successful
handshake it prints "ENCRYPTED" and echoes nothing further.

  starttls-stub.py --certs DIR --cert NAME --port-file FILE [--tls10]
"""
import argparse
import os
import re
import socket
import ssl
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--certs", required=True)
parser.add_argument("--cert", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--tls10", action="store_true")
args = parser.parse_args()

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(args.certs, args.cert + ".crt"), os.path.join(args.certs, args.cert + ".key"))
if args.tls10:
    context.set_ciphers("DEFAULT:@SECLEVEL=0")
    context.minimum_version = ssl.TLSVersion.TLSv1
    context.maximum_version = ssl.TLSVersion.TLSv1

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(4)
with open(args.port_file + ".tmp", "w") as port_file:
    port_file.write(str(listener.getsockname()[1]))
os.rename(args.port_file + ".tmp", args.port_file)

while True:
    connection, _ = listener.accept()
    data = b""
    while not re.search(rb"<stream:stream[^>]*>", data):
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
    connection.sendall(b"<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                       b"xmlns:stream='http://etherx.jabber.org/streams' from='velmora.test' id='t1' "
                       b"version='1.0'><stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'>"
                       b"<required/></starttls></stream:features>")
    # Only the whole element: bytes left unread would be taken for the start
    # of the TLS handshake.
    data = b""
    while not re.search(rb"<starttls[^>]*/>|</starttls>", data):
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
    connection.sendall(b"<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")
    try:
        tls = context.wrap_socket(connection, server_side=True)
        print("ENCRYPTED", flush=True)
        # Whatever the client still sends is reported; the connection stays
        # open until the client closes it.
        while True:
            received = tls.recv(4096)
            print("AFTER:" + repr(received), flush=True)
            if not received:
                break
        tls.close()
    except (ssl.SSLError, OSError) as error:
        print("REFUSED " + str(error), flush=True)
        connection.close()
