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

import slixmpp  # noqa: E402

import ibbsteps  # noqa: E402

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
        for plugin in ("xep_0030", "xep_0020", "xep_0095", "xep_0096"):
            self.register_plugin(plugin)
        self.register_plugin("xep_0047", {"auto_accept": True, "max_block_size": 65535})
        self.add_event_handler("session_start", self.started)
        self.add_event_handler("si_request", self.offered)
        self.add_event_handler("ibb_stream_start", self.stream_started)

    async def started(self, event):
        self.send_presence()
        ibbsteps.watch_stdin(self, lambda: self.boundjid)
        print("READY", flush=True)

    async def offered(self, iq):
        if args.receive:
            await self["xep_0095"].accept(iq["from"], iq["si"]["id"], ifrom=iq["to"])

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
