#!/usr/bin/python3
"""Prints N free TCP ports on 127.0.0.1, or with --check exits 0 when every
given port accepts a connection."""
import socket
import sys

if sys.argv[1] == "--check":
    for port in sys.argv[2:]:
        try:
            socket.create_connection(("127.0.0.1", int(port)), timeout=0.5).close()
        except OSError:
            sys.exit(1)
    sys.exit(0)

sockets = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    sockets.append(s)
print(" ".join(str(s.getsockname()[1]) for s in sockets))
