#!/usr/bin/python3
"""The service's phone-number component ("validate.") for the live avatar
stories that run the account manager's second sign-in step: it answers the
query for the user's number with --number and --country, and prints
{"number": JID} for each query.
"""
import argparse
import xml.etree.ElementTree as ET

from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

from component_base import ComponentBase, parse_args, run

NS_VALIDATE = "http://velmora.net/protocol/validate"

parser = argparse.ArgumentParser()
parser.add_argument("--number", default="5551234")
parser.add_argument("--country", default="ES")


class PhoneService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.register_handler(Callback(
            "number query", MatchXPath("{%s}iq/{%s}validate" % (self.default_ns, NS_VALIDATE)), self._query))

    def _query(self, iq):
        reply = iq.reply(clear=True)
        if iq["type"] == "get":
            answer = ET.Element("{%s}validate" % NS_VALIDATE)
            ET.SubElement(answer, "{%s}p" % NS_VALIDATE).text = self.args.number
            ET.SubElement(answer, "{%s}c" % NS_VALIDATE, {"cc": self.args.country})
            reply.append(answer)
        reply.send()
        self.record(number=str(iq["from"]))


if __name__ == "__main__":
    run(PhoneService(parse_args(parser)))
