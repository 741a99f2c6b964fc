#!/usr/bin/python3
"""A second client (slixmpp) that sends in-band transfer requests of its
own: signs in, prints "READY", then runs the jobs read from standard input
(see components/ibbsteps.py), sending raw iq sets or pushing a file the
standard way, and prints every reply as one line of JSON.

With --receive it also takes in-band streams offered to it and prints
{"received": SID, "bytes": N, "sha256": HEX, "seconds": S} for each.

  ibb-client.py --jid JID --password PASSWORD --host HOST --port PORT --ca CAFILE [--receive]
"""
import argparse
import hashlib
import logging
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "components"))

import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp  # noqa: E402
from slixmpp.exceptions import XMPPError  # noqa: E402
from slixmpp.xmlstream.handler import CoroutineCallback  # noqa: E402
from slixmpp.xmlstream.matcher import StanzaPath  # noqa: E402

import ibbsteps  # noqa: E402

NS_IBB = "http://jabber.org/protocol/ibb"

parser = argparse.ArgumentParser()
parser.add_argument("--jid", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--host", required=True)
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--ca", required=True)
parser.add_argument("--receive", action="store_true")
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)


class Client(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(args.jid, args.password)
        self.ca_certs = args.ca
        # The in-band plugin first: stream initiation would load it without
        # this configuration.
        self.register_plugin("xep_0047", {"auto_accept": args.receive, "max_block_size": 65535})
        for plugin in ("xep_0030", "xep_0020", "xep_0095", "xep_0096"):
            self.register_plugin(plugin)
        self.add_event_handler("session_start", self.started)
        # slixmpp 1.8's own handler of offers is a coroutine registered as a
        # plain callback and never runs; offers are answered here instead.
        self.remove_handler("SI Request")
        self.register_handler(CoroutineCallback("SI Request", StanzaPath("iq@type=set/si"), self.offered))
        self.add_event_handler("ibb_stream_start", self.stream_started)

    async def started(self, event):
        self.send_presence()
        ibbsteps.watch_stdin(self, lambda: self.boundjid)
        print("READY", flush=True)

    async def offered(self, iq):
        """Takes an in-band offer (with --receive), naming the method chosen."""
        if not args.receive:
            raise XMPPError("forbidden")
        reply = iq.reply(clear=False)
        reply.clear()
        reply["si"]["feature_neg"]["form"]["type"] = "submit"
        reply["si"]["feature_neg"]["form"].add_field(var="stream-method", ftype="list-single", value=NS_IBB)
        reply.send()

    def stream_started(self, stream):
        if not args.receive:
            return
        started = time.monotonic()
        digest = hashlib.sha256()
        count = [0]
        original = stream._recv_data

        # Every block is hashed as it arrives; nothing is kept.
        def receive(stanza):
            original(stanza)
            while not stream.recv_queue.empty():
                chunk = stream.recv_queue.get_nowait()
                digest.update(chunk)
                count[0] += len(chunk)

        def ended(closed):
            if closed is stream:
                ibbsteps.record(received=stream.sid, bytes=count[0], sha256=digest.hexdigest(),
                                seconds=time.monotonic() - started)

        stream._recv_data = receive
        self.add_event_handler("ibb_stream_end", ended, disposable=True)


client = Client()
client.connect((args.host, args.port))
client.process(forever=True)
