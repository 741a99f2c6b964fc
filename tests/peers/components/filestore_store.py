#!/usr/bin/python3
"""The service's file store ("saf.<domain>") with its stored files: the
uploads of filestore_service.py plus the list, the download address, the
delete and the forward ("velmora:filestore"), and notices of new files.

The stored files are read from the JSON file given with --files on every
request, so a test may change them between requests: a list of objects
{"name", "size", "hash", "date", "sender", "desc", "tags", "url"}; "url" is
the download address the store answers with (escaped once more inside the
attribute, as the store does), absent ones are left out. A name listed in
--refuse is refused with "item-not-found" for get, delete and forward.

A line of JSON on standard input sends a notice:
  {"to": JID, "id": ID, "receipt": true|false, "file": {...as above...}}
Printed events, one JSON line each, beside those of the upload:
  {"event": "list", "from"}   {"event": "get", "from", "name"}
  {"event": "delete", "from", "name"}
  {"event": "forward", "from", "name", "to": [...]}
  {"event": "notice", "to", "id"}
"""
import argparse
import json
import sys
import xml.etree.ElementTree as ET

from component_base import parse_args, run
from filestore_service import FilestoreService

STORE = "{velmora:filestore}"
FT_NS = "http://jabber.org/protocol/si/profile/file-transfer"


def file_element(entry, namespace=None):
    tag = "{%s}file" % namespace if namespace else "file"
    file = ET.Element(tag)
    for attribute in ("name", "size", "hash", "date"):
        if attribute in entry and entry[attribute] is not None:
            file.set(attribute, str(entry[attribute]))
    prefix = "{%s}" % namespace if namespace else ""
    if entry.get("sender") is not None:
        ET.SubElement(file, prefix + "sender").text = entry["sender"]
    if entry.get("desc") is not None:
        ET.SubElement(file, prefix + "desc").text = entry["desc"]
    if entry.get("tags") is not None:
        form = ET.SubElement(file, "{jabber:x:data}x")
        field = ET.SubElement(form, "{jabber:x:data}field", var="tags")
        ET.SubElement(field, "{jabber:x:data}value").text = entry["tags"]
    return file


class FilestoreStore(FilestoreService):
    def __init__(self, args):
        super().__init__(args)

    def files(self):
        with open(self.args.files, encoding="utf-8") as f:
            return json.load(f)

    def _iq(self, iq):
        payload = next(iter(iq.xml), None)
        if payload is not None and payload.tag.startswith(STORE):
            self._store(iq, payload)
            return
        super()._iq(iq)

    def _store(self, iq, payload):
        kind = payload.tag[len(STORE):]
        name = payload.get("name")
        sender = str(iq["from"])
        if kind == "list":
            self.record(event="list", **{"from": sender})
            reply = iq.reply(clear=True)
            listing = ET.Element(STORE + "list")
            for entry in self.files():
                listing.append(file_element(entry))
            reply.append(listing)
            reply.send()
            return
        refused = name in (self.args.refuse or [])
        if kind == "get":
            self.record(event="get", name=name, **{"from": sender})
            entry = next((e for e in self.files() if e.get("name") == name), None)
            if refused or entry is None:
                self._error(iq, "item-not-found", "cancel")
                return
            reply = iq.reply(clear=True)
            get = ET.Element(STORE + "get", name=name)
            # The store escapes the address once more inside the attribute.
            get.set("url", entry.get("url", "").replace("&", "&amp;"))
            reply.append(get)
            reply.send()
        elif kind == "delete":
            self.record(event="delete", name=name, **{"from": sender})
            if refused:
                self._error(iq, "item-not-found", "cancel")
            else:
                iq.reply(clear=True).send()
        elif kind == "forward":
            recipients = [(to.text or "") for to in payload.findall(STORE + "to")]
            self.record(event="forward", name=name, to=recipients, **{"from": sender})
            if refused:
                self._error(iq, "item-not-found", "cancel")
            else:
                iq.reply(clear=True).send()
        else:
            self._error(iq, "feature-not-implemented", "cancel")

    async def started(self):
        self.loop.add_reader(sys.stdin.fileno(), self._command)

    def _command(self):
        line = sys.stdin.readline()
        if not line:
            self.loop.remove_reader(sys.stdin.fileno())
            return
        line = line.strip()
        if not line:
            return
        order = json.loads(line)
        message = self.make_message(mto=order["to"], mfrom=self.boundjid.full)
        if order.get("id"):
            message["id"] = order["id"]
        message.append(file_element(order["file"], FT_NS))
        if order.get("receipt"):
            message.append(ET.Element("{urn:xmpp:receipts}request"))
        message.send()
        self.record(event="notice", to=order["to"], id=order.get("id"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", required=True, help="JSON file of the stored files")
    parser.add_argument("--refuse", action="append", help="a name refused for get, delete and forward")
    parser.add_argument("--refuse-start", metavar="CONDITION")
    parser.add_argument("--silent-start", action="store_true")
    parser.add_argument("--refuse-block", type=int, metavar="K")
    parser.add_argument("--refuse-condition", default="not-acceptable")
    parser.add_argument("--refuse-close", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    run(FilestoreStore(parse_args(parser)))
