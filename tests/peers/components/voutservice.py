#!/usr/bin/python3
"""The paid-call component ("voutservice.<domain>"): answers the five
queries (send SMS, call rate, SMS rate, account balance, refill URL) and
pushes balance messages on cue.

Every query is printed as one JSON line
  {"event": "query", "kind": "sendsms"|"callrate"|..., "type", "from", "id", "xml"}
and answered as the options say: a result with --currency and --amount
(rates and balance) or --url (refill page), an error with a legacy "code"
(--error CODE, or --error nocode for none), or nothing (--silent).

Standard input takes
  push TO CURRENCY AMOUNT   a balance message from this component to TO
  raw XML                   any stanza, sent as it stands
"""
import argparse
import html

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import StanzaPath

from component_base import ComponentBase, parse_args, run
from stdin_control import follow_stdin

STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"


def quote(text):
    return html.escape(text, quote=True)


class VoutService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.register_handler(Callback("vout iq", StanzaPath("iq"), self._iq))

    async def started(self):
        follow_stdin(self, self._command)

    def _command(self, line):
        word, _, rest = line.partition(" ")
        if word == "push":
            to, currency, amount = rest.split(" ", 2)
            self.send_raw(
                "<message xmlns='jabber:component:accept' from='%s' to='%s'>"
                "<voutbalance cur='%s' bal='%s'/></message>"
                % (quote(self.boundjid.bare), quote(to), quote(currency), quote(amount)))
            self.record(event="pushed", to=to)
        elif word == "raw":
            self.send_raw(rest)
            self.record(event="sent")

    def _iq(self, iq):
        if iq["type"] not in ("get", "set"):
            return
        query = next(iter(iq.xml), None)
        kind = ""
        if query is not None and "#" in query.tag:
            kind = query.tag.split("}")[0].split("#")[-1]
        self.record(event="query", kind=kind, type=iq["type"], id=iq["id"],
                    **{"from": str(iq["from"]), "xml": str(iq)})
        if self.args.silent:
            return
        head = "<iq xmlns='jabber:component:accept' from='%s' to='%s' id='%s' type='%s'>" % (
            quote(str(iq["to"])), quote(str(iq["from"])), quote(iq["id"]),
            "error" if self.args.error else "result")
        if self.args.error:
            code = "" if self.args.error == "nocode" else " code='%s'" % quote(self.args.error)
            self.send_raw(head + "<error type='cancel'%s><undefined-condition xmlns='%s'/></error></iq>"
                          % (code, STANZAS))
            return
        body = ""
        if kind in ("callrate", "smsrate", "accountbalance"):
            body = "<query xmlns='%s'><currency>%s</currency><amount>%s</amount></query>" % (
                quote(query.tag[1:].split("}")[0]), quote(self.args.currency), quote(self.args.amount))
        elif kind == "refillurl":
            body = "<query xmlns='%s'><url>%s</url></query>" % (
                quote(query.tag[1:].split("}")[0]), quote(self.args.url))
        self.send_raw(head + body + "</iq>")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--currency", default="EUR")
    parser.add_argument("--amount", default="1250")
    parser.add_argument("--url", default="https://shop.velmora.test/refill?user=alice")
    parser.add_argument("--error", default="")
    parser.add_argument("--silent", action="store_true")
    run(VoutService(parse_args(parser)))
