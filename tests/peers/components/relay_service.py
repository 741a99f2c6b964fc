#!/usr/bin/python3
"""The relay component ("relay.<domain>"): answers a channel request of
XEP-0278 (Jingle Relay Nodes) with a UDP channel it holds on a TURN server
(coturn on loopback).

For each request it makes two TURN allocations (python3-aioice's client),
lets both loopback host addresses of the ICE tests (127.0.0.2, 127.0.0.3)
send to them, and forwards every datagram that reaches one allocation to
every sender seen on the other. The answer names the relay's address and the
two relayed ports: "localport" for the asker, "remoteport" for its peer.

Every request is printed as one JSON line
  {"event": "channel", "from", "host", "localport", "remoteport"}
and the first datagram from each new sender on an allocation as
  {"event": "latched", "port", "peer"}.
"""
import argparse
import asyncio
import html
import socket
import struct

from aioice import turn
import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import StanzaPath

from component_base import ComponentBase, parse_args, run

CHANNEL = "{http://jabber.org/protocol/jinglenodes#channel}channel"
PEERS = ("127.0.0.2", "127.0.0.3")


def quote(text):
    return html.escape(text, quote=True)


def data_indication(data):
    """(payload, (address, port)) of a TURN Data indication, else None."""
    if len(data) < 20 or data[0:2] != b"\x00\x17" or data[4:8] != b"\x21\x12\xa4\x42":
        return None
    length = struct.unpack("!H", data[2:4])[0]
    end = min(len(data), 20 + length)
    at, peer, payload = 20, None, None
    while at + 4 <= end:
        kind, size = struct.unpack("!HH", data[at:at + 4])
        value = data[at + 4:at + 4 + size]
        if kind == 0x0012 and size == 8 and value[1] == 1:
            port = struct.unpack("!H", value[2:4])[0] ^ 0x2112
            address = bytes(a ^ b for a, b in zip(value[4:8], b"\x21\x12\xa4\x42"))
            peer = (socket.inet_ntoa(address), port)
        elif kind == 0x0013:
            payload = value
        at += 4 + ((size + 3) & ~3)
    return (payload, peer) if payload is not None and peer is not None else None


# The TURN client hands on channel data only; datagrams from a peer without
# a channel of its own come as Data indications, which it would drop.
_channel_only = turn.TurnClientMixin.datagram_received


def _with_indications(self, data, addr):
    indication = data_indication(bytes(data))
    if indication is not None and self.receiver:
        self.receiver.datagram_received(*indication)
        return
    _channel_only(self, data, addr)


turn.TurnClientMixin.datagram_received = _with_indications


class Leg(asyncio.DatagramProtocol):
    """One allocation: what reaches it goes to every sender seen on the
    other leg (a side with two host candidates checks from both)."""

    def __init__(self, service):
        self.service = service
        self.transport = None
        self.other = None
        self.peers = []
        self.port = 0

    def datagram_received(self, data, addr):
        if addr not in self.peers:
            self.peers.append(addr)
            self.service.record(event="latched", port=self.port, peer="%s:%d" % addr)
        if self.other is not None:
            for peer in self.other.peers:
                self.other.transport.sendto(data, peer)


class RelayService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.channels = []
        self.register_handler(Callback("relay iq", StanzaPath("iq"), self._iq))

    async def allocate(self):
        host, port = self.args.turn.rsplit(":", 1)
        transport, leg = await turn.create_turn_endpoint(
            lambda: Leg(self), server_addr=(host, int(port)),
            username=self.args.user, password=self.args.password)
        leg.transport = transport
        leg.port = transport.get_extra_info("sockname")[1]
        # A channel towards each host address (its discard port) installs the
        # permission for that address, so its datagrams are let through
        # whatever port they come from.
        for address in PEERS:
            transport.sendto(b"\0", (address, 9))
        return transport, leg

    def _iq(self, iq):
        if iq["type"] != "get" or iq.xml.find(CHANNEL) is None:
            return
        asyncio.ensure_future(self._answer(iq))

    async def _answer(self, iq):
        head = "<iq xmlns='jabber:component:accept' from='%s' to='%s' id='%s' type='%%s'>" % (
            quote(str(iq["to"])), quote(str(iq["from"])), quote(iq["id"]))
        try:
            (first, near), (second, far) = await self.allocate(), await self.allocate()
        except Exception as error:  # the TURN server refused or is missing
            self.record(event="error", reason=str(error))
            self.send_raw(head % "error" + "<error type='cancel'><service-unavailable "
                          "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
            return
        near.other, far.other = far, near
        self.channels.append((first, second))
        relay = first.get_extra_info("sockname")[0]
        self.record(event="channel", host=relay, localport=near.port, remoteport=far.port,
                    **{"from": str(iq["from"])})
        self.send_raw(head % "result" + "<channel xmlns='http://jabber.org/protocol/jinglenodes#channel' "
                      "protocol='udp' host='%s' localport='%d' remoteport='%d'/></iq>"
                      % (quote(relay), near.port, far.port))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--turn", required=True, help="host:port of the TURN server")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    run(RelayService(parse_args(parser)))
