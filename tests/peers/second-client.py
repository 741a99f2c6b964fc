#!/usr/bin/python3
"""A second XMPP client for live tests (slixmpp): signs in, prints "READY",
then prints every chat or normal message body it receives as one line of
JSON, until it is stopped.

  second-client.py --jid JID --password PASSWORD --host HOST --port PORT --ca CAFILE
"""
import argparse
import asyncio
import json
import logging
import sys

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp

parser = argparse.ArgumentParser()
parser.add_argument("--jid", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--host", required=True)
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--ca", required=True)
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)


class Client(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(args.jid, args.password)
        self.ca_certs = args.ca
        self.add_event_handler("session_start", self.started)
        self.add_event_handler("message", self.message)

    async def started(self, event):
        self.send_presence()
        await self.get_roster()
        print("READY", flush=True)

    def message(self, message):
        if message["type"] in ("chat", "normal"):
            print(json.dumps({"from": str(message["from"]), "body": message["body"]}), flush=True)


client = Client()
client.connect((args.host, args.port))
client.process(forever=True)
