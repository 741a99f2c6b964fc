#!/usr/bin/python3
"""An HTTP CONNECT proxy on loopback whose tunnels a test can cut, for the
cases of a connection lost under a signed-in client.

  cut-proxy.py

Listens on 127.0.0.1 (a free port), prints "READY <port>", then one line per
event: "CONNECT <host:port>" for every tunnel opened, "CUT <n>" after a cut.
Only loopback targets are served (anything else is answered 403). Commands
on standard input, one a line:
  cut    closes every open tunnel at once (both ends); new tunnels still open
  quit   (or the end of input) stops the proxy
"""
import asyncio
import ipaddress
import sys

tunnels = set()


def say(line):
    print(line, flush=True)


def loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


async def pipe(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def serve(client_reader, client_writer):
    try:
        request = await client_reader.readuntil(b"\r\n\r\n")
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
        client_writer.close()
        return
    first = request.split(b"\r\n", 1)[0].decode("latin-1").split()
    if len(first) < 2 or first[0] != "CONNECT" or ":" not in first[1]:
        client_writer.write(b"HTTP/1.1 405 Method Not Allowed\r\n\r\n")
        client_writer.close()
        return
    target = first[1]
    host, _, port = target.rpartition(":")
    if not loopback(host) or not port.isdigit():
        client_writer.write(b"HTTP/1.1 403 Forbidden\r\n\r\n")
        client_writer.close()
        return
    try:
        server_reader, server_writer = await asyncio.open_connection(host.strip("[]"), int(port))
    except OSError:
        client_writer.write(b"HTTP/1.1 502 Bad Gateway\r\n\r\n")
        client_writer.close()
        return
    client_writer.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
    await client_writer.drain()
    say("CONNECT " + target)
    tunnel = (client_writer, server_writer)
    tunnels.add(tunnel)
    try:
        await asyncio.gather(pipe(client_reader, server_writer), pipe(server_reader, client_writer))
    finally:
        tunnels.discard(tunnel)


def cut():
    n = len(tunnels)
    for client_writer, server_writer in list(tunnels):
        for writer in (client_writer, server_writer):
            transport = writer.transport
            # An abort, not a polite close: the connection is lost, as when
            # a cable is pulled or a gateway drops it.
            transport.abort()
    tunnels.clear()
    say("CUT %d" % n)


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    say("READY %d" % server.sockets[0].getsockname()[1])
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        command = line.decode().strip()
        if not line or command == "quit":
            break
        if command == "cut":
            cut()
    cut()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
