#!/usr/bin/python3
"""The service's phone-book component ("phonebook.") on the test Prosody.

It keeps one phone book per user, as the service does: the check
(<phonebookcheck xmlns="velmora:phonebook"/>) answers whether one is stored
and how many entries it holds, a get of <phonebook xmlns="velmora:phonebook"/>
returns it, a set of it replaces it, a set of
<phonebook xmlns="velmora:phonebook#merge"> merges the entry it carries
(a new guid for an entry without one) or, for an entry with only a guid,
deletes it. Stored entries answer with their guid and the luid they came
with.

Every request prints {"event": "check"|"get"|"set"|"merge"|"delete", ...}
and every change prints {"event": "stored", "user": ..., "entries": [...]}.
Options:
  --stored FILE        a JSON list of entries (firstname, lastname, numbers,
                       guid) stored for every user at start
  --error EVENT        answer that kind of request with an error
  --silent EVENT       never answer that kind of request
  --delay EVENT=SEC    answer that kind of request that much later
"""
import argparse
import asyncio
import itertools
import json

from component_base import ComponentBase, parse_args, run
import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream import ET
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import StanzaPath

NS = "velmora:phonebook"
MERGE = "velmora:phonebook#merge"

parser = argparse.ArgumentParser()
parser.add_argument("--stored")
parser.add_argument("--error", action="append", default=[])
parser.add_argument("--silent", action="append", default=[])
parser.add_argument("--delay", action="append", default=[])
args = parse_args(parser)


def read_entry(element):
    return {
        "guid": element.get("guid") or "",
        "luid": element.get("luid") or "",
        "firstname": element.findtext("{%s}firstname" % element.tag.split("}")[0][1:]) or "",
        "lastname": element.findtext("{%s}lastname" % element.tag.split("}")[0][1:]) or "",
        "numbers": [(n.get("type") or "0", n.text or "")
                    for n in element.findall("{%s}number" % element.tag.split("}")[0][1:])],
    }


class Phonebook(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.guids = itertools.count(1)
        self.initial = []
        if args.stored:
            with open(args.stored, encoding="utf-8") as stored:
                self.initial = json.load(stored)
        self.books = {}
        self.delays = dict((d.split("=", 1)[0], float(d.split("=", 1)[1])) for d in args.delay)
        self.register_handler(Callback("phonebook", StanzaPath("iq"), self.on_iq))

    def book(self, user):
        if user not in self.books and self.initial:
            self.books[user] = [dict(e, luid="") for e in self.initial]
        return self.books.get(user)

    def stored(self, user):
        self.record(event="stored", user=user,
                    entries=[{k: e[k] for k in ("guid", "firstname", "lastname")} for e in self.books.get(user) or []])

    def on_iq(self, iq):
        if iq["type"] not in ("get", "set"):
            return
        user = iq["from"].bare
        check = iq.xml.find("{%s}phonebookcheck" % NS)
        whole = iq.xml.find("{%s}phonebook" % NS)
        merge = iq.xml.find("{%s}phonebook" % MERGE)
        reply = iq.reply(clear=True)
        if check is not None:
            event = "check"
            book = self.book(user)
            answer = ET.SubElement(reply.xml, "{%s}phonebookcheck" % NS)
            ET.SubElement(answer, "{%s}available" % NS).text = "true" if book is not None else "false"
            ET.SubElement(answer, "{%s}count" % NS).text = str(len(book or []))
        elif whole is not None and iq["type"] == "get":
            event = "get"
            answer = ET.SubElement(reply.xml, "{%s}phonebook" % NS)
            for entry in self.book(user) or []:
                self.write(answer, NS, entry)
        elif whole is not None:
            event = "set"
            entries = [read_entry(e) for e in whole.findall("{%s}entry" % NS)]
            if "set" not in args.error and "set" not in args.silent:
                for entry in entries:
                    entry["guid"] = entry["guid"] or "g%d" % next(self.guids)
                self.books[user] = entries
            answer = ET.SubElement(reply.xml, "{%s}phonebook" % NS)
            for entry in entries:
                self.write(answer, NS, entry)
        elif merge is not None:
            element = merge.find("{%s}entry" % MERGE)
            entry = read_entry(element) if element is not None else None
            deleting = element is not None and len(list(element)) == 0 and entry["guid"] and not entry["luid"]
            event = "delete" if deleting else "merge"
            answer = ET.SubElement(reply.xml, "{%s}phonebook" % MERGE)
            if entry is not None and event not in args.error and event not in args.silent:
                book = self.books.setdefault(user, [])
                if deleting:
                    self.books[user] = [e for e in book if e["guid"] != entry["guid"]]
                else:
                    known = [e for e in book if entry["guid"] and e["guid"] == entry["guid"]]
                    if known:
                        known[0].update({k: entry[k] for k in ("firstname", "lastname", "numbers")})
                    else:
                        entry["guid"] = "g%d" % next(self.guids)
                        book.append(entry)
                    self.write(answer, MERGE, known[0] if known else entry)
        else:
            return
        self.record(event=event, user=user, xml=str(iq))
        if event in args.silent:
            return
        if event in args.error:
            reply = iq.reply(clear=True)
            reply["type"] = "error"
            reply["error"]["condition"] = "internal-server-error"
            reply["error"]["type"] = "wait"
        elif event in ("set", "merge", "delete"):
            self.stored(user)
        delay = self.delays.get(event, 0)
        if delay:
            asyncio.get_event_loop().call_later(delay, reply.send)
        else:
            reply.send()

    @staticmethod
    def write(parent, ns, entry):
        element = ET.SubElement(parent, "{%s}entry" % ns, {"guid": entry["guid"]})
        if entry.get("luid"):
            element.set("luid", entry["luid"])
        if entry["firstname"]:
            ET.SubElement(element, "{%s}firstname" % ns).text = entry["firstname"]
        if entry["lastname"]:
            ET.SubElement(element, "{%s}lastname" % ns).text = entry["lastname"]
        for kind, number in entry["numbers"]:
            ET.SubElement(element, "{%s}number" % ns, {"type": kind}).text = number


run(Phonebook(args))
