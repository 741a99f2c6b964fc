#!/usr/bin/python3
"""A gateway component answering the profile requests to its users'
addresses ("http://jabber.org/protocol/profile" at <user>@<label>.<domain>)
with the fields given by --fields (a JSON object of field name to value),
in a data form as the service's servers answer them. It prints
{"profile": ADDRESS} for each request it answered."""
import argparse
import json
import xml.etree.ElementTree as ET

from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

from component_base import ComponentBase, parse_args, run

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
