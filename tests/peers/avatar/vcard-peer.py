#!/usr/bin/python3
"""Writes or reads an account's own vCard ("vcard-temp") as a second client
of that account (slixmpp), for live tests; prints one JSON line and ends.

  vcard-peer.py --jid JID --password PASSWORD --host HOST --port PORT --ca CAFILE set
                --fn NAME --nickname NICK [--photo FILE --type MIME]
      stores a vCard with these elements; prints {"stored": true}
  vcard-peer.py ... get [--until-no-photo SECONDS]
      prints {"fn": ..., "nickname": ..., "photos": N, "photo_bytes": SIZE,
      "photo_md5": MD5 or "", "photo_type": ...}; with --until-no-photo it
      asks again every 200 ms until the vCard holds no photo bytes or the
      seconds have passed, and prints the last answer
"""
import argparse
import asyncio
import base64
import hashlib
import json
import logging
import time
import xml.etree.ElementTree as ET

import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from timescale import scaled  # noqa: E402

NS = "vcard-temp"

parser = argparse.ArgumentParser()
parser.add_argument("--jid", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--host", required=True)
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--ca", required=True)
commands = parser.add_subparsers(dest="command", required=True)
store = commands.add_parser("set")
store.add_argument("--fn", default="")
store.add_argument("--nickname", default="")
store.add_argument("--photo", default="")
store.add_argument("--type", default="image/png")
read = commands.add_parser("get")
read.add_argument("--until-no-photo", type=float, default=0)
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)


def text_of(parent, name):
    child = parent.find("{%s}%s" % (NS, name))
    return (child.text or "") if child is not None else ""


def describe(vcard):
    photos = vcard.findall("{%s}PHOTO" % NS) if vcard is not None else []
    data = b""
    kind = ""
    if photos:
        data = base64.b64decode("".join(text_of(photos[0], "BINVAL").split()))
        kind = text_of(photos[0], "TYPE")
    return {"fn": text_of(vcard, "FN") if vcard is not None else "",
            "nickname": text_of(vcard, "NICKNAME") if vcard is not None else "",
            "photos": len(photos), "photo_bytes": len(data),
            "photo_md5": hashlib.md5(data).hexdigest() if data else "", "photo_type": kind}


class Peer(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(args.jid, args.password)
        self.ca_certs = args.ca
        self.add_event_handler("session_start", self.started)

    async def fetch(self):
        iq = self.make_iq_get(ito=slixmpp.JID(args.jid).bare)
        iq.append(ET.Element("{%s}vCard" % NS))
        answer = await iq.send(timeout=scaled(10))
        return describe(answer.xml.find("{%s}vCard" % NS))

    async def started(self, event):
        try:
            if args.command == "set":
                vcard = ET.Element("{%s}vCard" % NS)
                ET.SubElement(vcard, "{%s}FN" % NS).text = args.fn
                ET.SubElement(vcard, "{%s}NICKNAME" % NS).text = args.nickname
                if args.photo:
                    with open(args.photo, "rb") as picture:
                        data = picture.read()
                    photo = ET.SubElement(vcard, "{%s}PHOTO" % NS)
                    ET.SubElement(photo, "{%s}TYPE" % NS).text = args.type
                    ET.SubElement(photo, "{%s}BINVAL" % NS).text = base64.b64encode(data).decode()
                iq = self.make_iq_set()
                iq.append(vcard)
                await iq.send(timeout=scaled(10))
                print(json.dumps({"stored": True}), flush=True)
            else:
                deadline = time.monotonic() + scaled(args.until_no_photo)
                seen = await self.fetch()
                while seen["photo_bytes"] and time.monotonic() < deadline:
                    await asyncio.sleep(0.2)
                    seen = await self.fetch()
                print(json.dumps(seen, sort_keys=True), flush=True)
        except Exception as error:  # the test reads the reason
            print(json.dumps({"error": str(error)}), flush=True)
        self.disconnect()


peer = Peer()
peer.connect((args.host, args.port))
peer.process(forever=False)
