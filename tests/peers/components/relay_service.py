#!/usr/bin/python3
"""The relay component ("relay.<domain>"): answers a channel request of
XEP-0278 (Jingle Relay Nodes) with a UDP channel it holds on a TURN server
(coturn on loopback).

For each request it makes two TURN allocations (python3-aioice's client),
lets both loopback host addresses of the ICE tests (127.0.0.2, 127.0.0.3)
send to them, and forwards every datagram that reaches one allocation to the
last sender seen on the other. The answer names the relay's address and the
two relayed ports: "localport" for the asker, "remoteport" for its peer.

Every request is printed as one JSON line
  {"event": "channel", "from", "host", "localport", "remoteport"}
and every first datagram from a new sender on an allocation as
  {"event": "latched", "port", "peer"}.
"""
import argparse
import asyncio
import html

from aioice import turn
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import StanzaPath

from component_base import ComponentBase, parse_args, run

CHANNEL = "{http://jabber.org/protocol/jinglenodes#channel}channel"
PEERS = ("127.0.0.2", "127.0.0.3")


def quote(text):
    return html.escape(text, quote=True)


class Leg(asyncio.DatagramProtocol):
    """One allocation: what reaches it goes to the other leg's sender."""

    def __init__(self, service):
        self.service = service
        self.transport = None
        self.other = None
        self.peer = None
        self.port = 0

    def datagram_received(self, data, addr):
        if self.peer != addr:
            self.peer = addr
            self.service.record(event="latched", port=self.port, peer="%s:%d" % addr)
        if self.other is not None and self.other.peer is not None:
            self.other.transport.sendto(data, self.other.peer)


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
