#!/usr/bin/python3
"""A user's client (slixmpp) for the file store's notices: signs in, prints
"READY", then prints one JSON line {"from", "receipt", "type"} for every
delivery receipt ("urn:xmpp:receipts" "received") it gets. A line of JSON on
standard input {"to", "id", "receipt", "file": {...}} makes it send a
message shaped like the store's new-file notice itself (a user pretending to
be the store).

  receipt_client.py --jid JID --password PASSWORD --host HOST --port PORT --ca CAFILE
"""
import argparse
import json
import logging
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

RECEIPTS = "{urn:xmpp:receipts}"
from filestore_store import file_element, FT_NS  # noqa: E402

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
        # slixmpp's own message event wants a body; a receipt has none.
        self.register_handler(Callback("receipts", MatchXPath("{jabber:client}message/%sreceived" % RECEIPTS),
                                       self.message))

    async def started(self, event):
        self.send_presence()
        await self.get_roster()
        self.loop.add_reader(sys.stdin.fileno(), self.command)
        print("READY", flush=True)

    def message(self, message):
        received = message.xml.find(RECEIPTS + "received")
        if received is not None:
            print(json.dumps({"from": str(message["from"]), "receipt": received.get("id"),
                              "type": message["type"]}), flush=True)

    def command(self):
        line = sys.stdin.readline()
        if not line:
            self.loop.remove_reader(sys.stdin.fileno())
            return
        if not line.strip():
            return
        order = json.loads(line)
        message = self.make_message(mto=order["to"])
        if order.get("id"):
            message["id"] = order["id"]
        message.append(file_element(order["file"], FT_NS))
        if order.get("receipt"):
            message.append(ET.Element(RECEIPTS + "request"))
        message.send()
        print(json.dumps({"sent": order.get("id")}), flush=True)


client = Client()
client.connect((args.host, args.port))
client.process(forever=True)
