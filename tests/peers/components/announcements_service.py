#!/usr/bin/python3
"""The service's announcement component ("announcements.<domain>"): sends,
on cue, announcements as normal messages and headlines from a sender of its
domain.

Standard input takes
  announce TO SUBJECT|BODY   a normal message from news@<component> to TO
  headline TO BODY           a headline from news@<component> to TO
  raw XML                    any stanza, sent as it stands
and prints {"event": "sent", "kind": ...} after each.
"""
import html

from component_base import ComponentBase, parse_args, run
from stdin_control import follow_stdin


def quote(text):
    return html.escape(text, quote=True)


class Announcements(ComponentBase):
    async def started(self):
        follow_stdin(self, self._command)

    def _sender(self):
        return "news@%s" % self.boundjid.bare

    def _command(self, line):
        word, _, rest = line.partition(" ")
        if word == "announce":
            to, _, text = rest.partition(" ")
            subject, _, body = text.partition("|")
            self.send_raw("<message xmlns='jabber:component:accept' from='%s' to='%s' type='normal'>"
                          "<subject>%s</subject><body>%s</body></message>"
                          % (quote(self._sender()), quote(to), quote(subject), quote(body)))
        elif word == "headline":
            to, _, body = rest.partition(" ")
            self.send_raw("<message xmlns='jabber:component:accept' from='%s' to='%s' type='headline'>"
                          "<body>%s</body></message>" % (quote(self._sender()), quote(to), quote(body)))
        elif word == "raw":
            self.send_raw(rest)
        else:
            return
        self.record(event="sent", kind=word)


if __name__ == "__main__":
    run(Announcements(parse_args()))
