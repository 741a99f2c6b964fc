#!/usr/bin/python3
"""A gateway component answering the profile requests to its users'
addresses ("http://jabber.org/protocol/profile" at <user>@<label>.<domain>)
with the fields given by --fields (a JSON object of field name to value),
in a data form as the service's servers answer them. It prints
{"profile": ADDRESS} for each request it answered and
{"presence": TYPE, "to": ADDRESS} for each subscription presence to one of
its users. A line "subscribe <user> <JID>" on standard input makes
<user>@<its domain> ask <JID> for a presence subscription.

As the service's profile store ("uprofile") with --store USER: it keeps
the fields of each profile a user stores (a "set" to its own address; the
submitted form replaces the stored profile, as the service's store does),
answers the set and prints {"stored": BARE JID, "fields": {...}}; and it
signs USER in with a resource holding "answersprofile", so that the
profile requests to USER's bare address (the user's own profile asked at
sign-in) are answered with what is stored for USER, printing
{"answered": BARE JID, "fields": {...}}. --fields gives the profile stored
before the first set; --refuse-reads N answers the first N of those
requests with "internal-server-error" (printing {"refused": BARE JID})."""
import argparse
import asyncio
import json
import xml.etree.ElementTree as ET

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

from component_base import ComponentBase, parse_args, run
from stdin_control import follow_stdin

NS_PROFILE = "http://jabber.org/protocol/profile"
NS_DATA = "jabber:x:data"

parser = argparse.ArgumentParser()
parser.add_argument("--fields", default="{}")
parser.add_argument("--store", metavar="USER", help="keep the profiles stored and answer for USER")
parser.add_argument("--refuse-reads", type=int, default=0, metavar="N")


class ProfileService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.fields = json.loads(args.fields)
        self.register_handler(Callback(
            "profile request",
            MatchXPath("{%s}iq/{%s}profile" % (self.default_ns, NS_PROFILE)),
            self._profile))
        self.add_event_handler("presence", self._presence)
        self.stored = {}
        self.answering = None
        self.reads_to_refuse = args.refuse_reads

    async def started(self):
        follow_stdin(self, self._command)
        if self.args.store:
            await self._answer_for(self.args.store)

    async def _answer_for(self, user):
        """USER's session that the test server hands the profile requests
        to USER's bare address to."""
        passwords = dict(a.split(":", 1) for a in self.env["VELMORA_TEST_ACCOUNTS"].split())
        client = slixmpp.ClientXMPP("%s/answersprofile" % self.user(user), passwords[user])
        client.ca_certs = self.env["VELMORA_TEST_CA"]
        started = asyncio.Event()
        client.add_event_handler("session_start", lambda _e: started.set())
        client.register_handler(Callback(
            "own profile request",
            MatchXPath("{%s}iq/{%s}profile" % (client.default_ns, NS_PROFILE)),
            self._own_profile))
        client.connect((self.env["VELMORA_TEST_HOST"], int(self.env["VELMORA_TEST_C2S_PORT"])))
        await asyncio.wait_for(started.wait(), 60)
        self.answering = client
        self.stored.setdefault(self.user(user), dict(self.fields))

    def _form(self, fields):
        profile = ET.Element("{%s}profile" % NS_PROFILE)
        form = ET.SubElement(profile, "{%s}x" % NS_DATA, {"type": "result"})
        for name, value in fields.items():
            field = ET.SubElement(form, "{%s}field" % NS_DATA, {"var": name})
            ET.SubElement(field, "{%s}value" % NS_DATA).text = value
        return profile

    def _own_profile(self, iq):
        if iq["type"] != "get":
            return
        bare = self.user(self.args.store)
        if self.reads_to_refuse > 0:
            self.reads_to_refuse -= 1
            reply = iq.reply(clear=True)
            reply["type"] = "error"
            reply["error"]["condition"] = "internal-server-error"
            reply["error"]["type"] = "wait"
            reply.send()
            self.record(refused=bare)
            return
        fields = self.stored.get(bare, {})
        reply = iq.reply(clear=True)
        reply.append(self._form(fields))
        reply.send()
        self.record(answered=bare, fields=fields)

    def _store(self, iq):
        fields = {}
        for field in iq.xml.iter("{%s}field" % NS_DATA):
            if field.get("type") == "hidden":
                continue
            fields[field.get("var")] = field.findtext("{%s}value" % NS_DATA) or ""
        bare = iq["from"].bare
        self.stored[bare] = fields
        iq.reply(clear=True).send()
        self.record(stored=bare, fields=fields)

    def _command(self, line):
        words = line.split()
        if len(words) == 3 and words[0] == "subscribe":
            self.send_presence(pfrom="%s@%s" % (words[1], self.boundjid.bare), pto=words[2], ptype="subscribe")
            self.record(sent="subscribe", to=words[2])

    def _presence(self, presence):
        if presence["type"] in ("subscribe", "subscribed", "unsubscribe", "unsubscribed"):
            self.record(presence=presence["type"], to=str(presence["to"]))

    def _profile(self, iq):
        if iq["type"] == "set" and self.args.store and iq["to"].bare == self.boundjid.bare:
            self._store(iq)
            return
        if iq["type"] != "get":
            return
        reply = iq.reply(clear=True)
        reply.append(self._form(self.fields))
        reply.send()
        self.record(profile=str(iq["to"]))


if __name__ == "__main__":
    run(ProfileService(parse_args(parser)))
