#!/usr/bin/python3
"""An XMPP server on 127.0.0.1 that offers no STARTTLS: its features list
SASL PLAIN only. It prints "PORT <n>" once listening, then every piece of
data a client sends, one JSON string per line, so a test can tell whether
credentials were sent in the clear. Ends when its standard input closes.
"""
import json
import socket
import sys
import threading

HEADER = (b"<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
          b"xmlns:stream='http://etherx.jabber.org/streams' from='velmora.test' id='s1' version='1.0'>")
FEATURES = (b"<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
            b"<mechanism>PLAIN</mechanism></mechanisms></stream:features>")


def serve(connection):
    greeted = False
    with connection:
        while True:
            try:
                data = connection.recv(65536)
            except OSError:
                return
            if not data:
                return
            print(json.dumps(data.decode("utf-8", "replace")), flush=True)
            if not greeted and b"<stream:stream" in data:
                greeted = True
                connection.sendall(HEADER + FEATURES)
            if b"</stream:stream>" in data:
                connection.sendall(b"</stream:stream>")
                return


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def accept():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
