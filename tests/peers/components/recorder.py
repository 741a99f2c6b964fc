#!/usr/bin/python3
"""A service component that records every stanza sent to it as a JSON line
({"kind": "iq"|"message"|"presence", "from": ..., "xml": ...}) and answers
each iq get or set with an empty result. The base of the fixture's own
check and a starting point for scripted components."""
from component_base import ComponentBase, parse_args, run


class Recorder(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.add_event_handler("message", lambda stanza: self._record("message", stanza))
        self.add_event_handler("presence", lambda stanza: self._record("presence", stanza))
        self.register_handler(
            __import__("slixmpp").xmlstream.handler.Callback(
                "any iq",
                __import__("slixmpp").xmlstream.matcher.StanzaPath("iq"),
                self._iq,
            )
        )

    def _record(self, kind, stanza):
        self.record(kind=kind, **{"from": str(stanza["from"]), "xml": str(stanza)})

    def _iq(self, iq):
        self._record("iq", iq)
        if iq["type"] in ("get", "set"):
            iq.reply(clear=True).send()


if __name__ == "__main__":
    run(Recorder(parse_args()))
