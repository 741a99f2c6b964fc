#!/usr/bin/python3
"""The token component ("token.<domain>"): answers the web-page token
queries ("velmora:token") with an address in the query's text.

Every query is printed as one JSON line
  {"event": "query", "category", "from", "id", "xml"}
and answered as the options say: a result holding --url (addressed to the
asker's full address, or its bare one with --to-bare), an error with a
legacy "code" (--error CODE, or --error nocode for none), or nothing
(--silent).
"""
import argparse
import html

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp import JID
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import StanzaPath

from component_base import ComponentBase, parse_args, run

TOKEN = "{velmora:token}"
STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"


def quote(text):
    return html.escape(text, quote=True)


class TokenService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.register_handler(Callback("token iq", StanzaPath("iq"), self._iq))

    def _iq(self, iq):
        if iq["type"] not in ("get", "set"):
            return
        query = iq.xml.find(TOKEN + "query")
        category = query.findtext(TOKEN + "category") if query is not None else None
        self.record(event="query", category=category, id=iq["id"],
                    **{"from": str(iq["from"]), "xml": str(iq)})
        if self.args.silent:
            return
        to = JID(iq["from"]).bare if self.args.to_bare else str(iq["from"])
        head = "<iq xmlns='jabber:component:accept' from='%s' to='%s' id='%s' type='%s'>" % (
            quote(str(iq["to"])), quote(to), quote(iq["id"]), "error" if self.args.error else "result")
        if self.args.error:
            code = "" if self.args.error == "nocode" else " code='%s'" % quote(self.args.error)
            self.send_raw(head + "<error type='cancel'%s><item-not-found xmlns='%s'/></error></iq>" % (code, STANZAS))
            return
        self.send_raw(head + "<query xmlns='velmora:token'>%s</query></iq>" % quote(self.args.url))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", default="https://welkin.velmora.test/shop?token=abc&lang=en")
    parser.add_argument("--error", default="")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--to-bare", action="store_true")
    run(TokenService(parse_args(parser)))
