#!/usr/bin/python3
"""The friend-invitation component ("invite.<domain>"): answers the three
requests of the invite-a-friend protocol.

  languages  get  <query xmlns='BASE/protocol/inviteafriend' type='email'/>
             -> <template> with one <language iso_639_3_code iso_639_3_name/>
                per --languages entry ("fin=Suomi,eng=English")
  text       get  <query xmlns='BASE/protocol/inviteafriend#message'
                         type='email' iso_639_3_code='fin'/>
             -> <template><language iso_639_3_code='fin'><body>--text</body>
  send       set  <query xmlns='BASE/protocol/inviteafriend' type='email'
                         iso_639_3_code emailAddress fromName/>
             -> an empty result

Every request is printed as one JSON line
  {"event": "query", "kind": "languages"|"text"|"send", "type", "from", "id",
   "to", "attributes": {...}, "xml"}
and answered as the mode says: "answer" (the default), "error CONDITION"
(a cancel error with that condition and the text "invitations are off"),
or "silent" (no answer). --error and --silent choose the starting mode;
a line "mode answer|silent|error CONDITION" on standard input changes it.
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


class InviteService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.invite_ns = args.base + "/protocol/inviteafriend"
        self.message_ns = self.invite_ns + "#message"
        self.mode = "silent" if args.silent else ("error " + args.error if args.error else "answer")
        self.register_handler(Callback("invite iq", StanzaPath("iq"), self._iq))

    async def started(self):
        follow_stdin(self, self._command)

    def _command(self, line):
        word, _, rest = line.partition(" ")
        if word == "mode":
            self.mode = rest
            self.record(event="mode", mode=rest)

    def _kind(self, iq, query):
        if query is None:
            return ""
        if query.tag == "{%s}query" % self.message_ns:
            return "text"
        if query.tag == "{%s}query" % self.invite_ns:
            return "send" if iq["type"] == "set" else "languages"
        return ""

    def _iq(self, iq):
        if iq["type"] not in ("get", "set"):
            return
        query = next(iter(iq.xml), None)
        kind = self._kind(iq, query)
        attributes = dict(query.attrib) if query is not None else {}
        self.record(event="query", kind=kind, type=iq["type"], id=iq["id"], to=str(iq["to"]),
                    attributes=attributes, **{"from": str(iq["from"]), "xml": str(iq)})
        if self.mode == "silent":
            return
        head = "<iq xmlns='jabber:component:accept' from='%s' to='%s' id='%s' type='%%s'>" % (
            quote(str(iq["to"])), quote(str(iq["from"])), quote(iq["id"]))
        if self.mode.startswith("error") or not kind:
            condition = self.mode.partition(" ")[2] or "feature-not-implemented"
            self.send_raw((head % "error")
                          + "<error type='cancel'><%s xmlns='%s'/><text xmlns='%s'>invitations are off</text>"
                            "</error></iq>" % (quote(condition), STANZAS, STANZAS))
            return
        body = ""
        if kind == "languages":
            languages = "".join(
                "<language iso_639_3_code='%s' iso_639_3_name='%s'/>" % (quote(code), quote(name))
                for code, name in (entry.split("=", 1) for entry in self.args.languages.split(",") if entry))
            body = "<query xmlns='%s' type='email'><template>%s</template></query>" % (
                quote(self.invite_ns), languages)
        elif kind == "text":
            code = attributes.get("iso_639_3_code", "")
            body = ("<query xmlns='%s' type='email'><template><language iso_639_3_code='%s'>"
                    "<body>\n  %s\n</body></language></template></query>") % (
                quote(self.message_ns), quote(code), quote(self.args.text))
        self.send_raw((head % "result") + body + "</iq>")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", default="http://velmora.net")
    parser.add_argument("--languages", default="fin=Suomi,eng=English,deu=Deutsch")
    parser.add_argument("--text", default="Join me on Velmora: <https://velmora.test/join?a=1&b=2> 'now'")
    parser.add_argument("--error", default="")
    parser.add_argument("--silent", action="store_true")
    run(InviteService(parse_args(parser)))
