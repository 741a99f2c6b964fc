#!/usr/bin/python3
"""Signs in as a user (slixmpp) and sends one avatar-changed notice
(<message><avatar xmlns='velmora:avatar' md5=.../></message>) to a JID, then
prints {"sent": ...} and leaves. For tests that a notice from anybody but the
avatar component changes nothing."""
import argparse
import asyncio
import json
import sys
import xml.etree.ElementTree as ET

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from timescale import scaled  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--jid", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--host", required=True)
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--ca", required=True)
parser.add_argument("--to", required=True)
parser.add_argument("--md5", required=True)
args = parser.parse_args()


class Sender(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(args.jid, args.password)
        self.ca_certs = args.ca
        self.add_event_handler("session_start", self.started)

    async def started(self, event):
        message = self.make_message(mto=args.to)
        message.append(ET.Element("{velmora:avatar}avatar", {"md5": args.md5}))
        message.send()
        await asyncio.sleep(scaled(0.3))
        sys.stdout.write(json.dumps({"sent": args.md5}) + "\n")
        sys.stdout.flush()
        self.disconnect()


sender = Sender()
sender.connect((args.host, args.port))
asyncio.get_event_loop().run_until_complete(sender.disconnected)
