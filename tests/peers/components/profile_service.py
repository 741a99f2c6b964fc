#!/usr/bin/python3
"""A gateway component answering the profile requests to its users'
addresses ("http://jabber.org/protocol/profile" at <user>@<label>.<domain>)
with the fields given by --fields (a JSON object of field name to value),
in a data form as the service's servers answer them. It prints
{"profile": ADDRESS} for each request it answered and
{"presence": TYPE, "to": ADDRESS} for each subscription presence to one of
its users. A line "subscribe <user> <JID>" on standard input makes
<user>@<its domain> ask <JID> for a presence subscription."""
import argparse
import json
import xml.etree.ElementTree as ET

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

from component_base import ComponentBase, parse_args, run
from stdin_control import follow_stdin

NS_PROFILE = "http://jabber.org/protocol/profile"
NS_DATA = "jabber:x:data"

parser = argparse.ArgumentParser()
parser.add_argument("--fields", default="{}")


class ProfileService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.fields = json.loads(args.fields)
        self.register_handler(Callback(
            "profile request",
            MatchXPath("{%s}iq/{%s}profile" % (self.default_ns, NS_PROFILE)),
            self._profile))
        self.add_event_handler("presence", self._presence)

    async def started(self):
        follow_stdin(self, self._command)

    def _command(self, line):
        words = line.split()
        if len(words) == 3 and words[0] == "subscribe":
            self.send_presence(pfrom="%s@%s" % (words[1], self.boundjid.bare), pto=words[2], ptype="subscribe")
            self.record(sent="subscribe", to=words[2])

    def _presence(self, presence):
        if presence["type"] in ("subscribe", "subscribed", "unsubscribe", "unsubscribed"):
            self.record(presence=presence["type"], to=str(presence["to"]))

    def _profile(self, iq):
        if iq["type"] != "get":
            return
        reply = iq.reply(clear=True)
        profile = ET.Element("{%s}profile" % NS_PROFILE)
        form = ET.SubElement(profile, "{%s}x" % NS_DATA, {"type": "result"})
        for name, value in self.fields.items():
            field = ET.SubElement(form, "{%s}field" % NS_DATA, {"var": name})
            ET.SubElement(field, "{%s}value" % NS_DATA).text = value
        reply.append(profile)
        reply.send()
        self.record(profile=str(iq["to"]))


if __name__ == "__main__":
    run(ProfileService(parse_args(parser)))
