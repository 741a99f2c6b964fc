#!/usr/bin/python3
"""Signs in with slixmpp, asks one full JID for its software version
(jabber:iq:version) and prints the answer as one line of JSON:
{"name": ..., "version": ..., "os": ...} or {"error": ...}; then ends.

  ask-version.py --jid JID --password PASSWORD --host HOST --port PORT --ca CAFILE --target FULLJID
"""
import argparse
import asyncio
import json
import logging

import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.exceptions import IqError, IqTimeout
from timescale import scaled  # noqa: E402

parser = argparse.ArgumentParser()
for name in ("--jid", "--password", "--host", "--ca", "--target"):
    parser.add_argument(name, required=True)
parser.add_argument("--port", type=int, required=True)
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)


class Asker(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(args.jid, args.password)
        self.ca_certs = args.ca
        self.register_plugin("xep_0092")
        self.add_event_handler("session_start", self.started)

    async def started(self, event):
        try:
            answer = await self["xep_0092"].get_version(args.target, timeout=scaled(10))
            version = answer["software_version"]
            print(json.dumps({"name": version["name"], "version": version["version"], "os": version["os"]}),
                  flush=True)
        except IqError as error:
            print(json.dumps({"error": error.iq["error"]["condition"]}), flush=True)
        except IqTimeout:
            print(json.dumps({"error": "timeout"}), flush=True)
        self.disconnect()


asker = Asker()
asker.connect((args.host, args.port))
asker.process(forever=False)
