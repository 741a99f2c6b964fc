#!/usr/bin/python3
"""A user's slixmpp client for the call-signalling stories: it signs in as
--user (with the fixture's password, or --password for an account made for
the test) on --resource, prints "READY <full JID>", then prints one JSON
line for every iq it gets:

  {"event": "iq", "type", "id", "from", "to",
   "action", "sid", "initiator", "ringing" (true/false),
   "condition", "jingle_condition" (of an error), "xml"}

Every Jingle request (an iq set with a jingle element) is acknowledged with
an empty result, as a client that keeps its calls would, unless told
otherwise ("ack off").

Standard input takes
  send XML    any stanza, sent as it stands (the server stamps "from")
  ack on|off  whether Jingle requests are acknowledged
Each handled line is confirmed with "DONE <word>".

  jingle_peer.py --env <prosody.env> --user bob [--password P] [--resource R]
"""
import argparse
import asyncio
import json
import logging

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

from component_base import load_env
from stdin_control import follow_stdin
from timescale import scaled

JINGLE = "urn:xmpp:tmp:jingle"
STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"
JINGLE_ERRORS = "urn:xmpp:jingle:errors:0"

parser = argparse.ArgumentParser()
parser.add_argument("--env", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", default="")
parser.add_argument("--resource", default="phone")
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)
env = load_env(args.env)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
password = args.password or passwords[args.user]

peer = slixmpp.ClientXMPP("%s@%s/%s" % (args.user, domain, args.resource), password)
peer.ca_certs = env["VELMORA_TEST_CA"]
mode = {"ack": True}


def emit(**fields):
    print(json.dumps(fields, sort_keys=True), flush=True)


def local(tag):
    return tag.split("}", 1)[-1]


def on_iq(stanza):
    xml = stanza.xml
    jingle = xml.find("{%s}jingle" % JINGLE)
    fields = {"event": "iq", "type": xml.get("type", ""), "id": xml.get("id", ""), "to": xml.get("to", ""),
              "from": xml.get("from", ""), "xml": str(stanza)}
    if jingle is not None:
        fields.update(action=jingle.get("action", ""), sid=jingle.get("sid", ""),
                      initiator=jingle.get("initiator", ""),
                      ringing=any(local(child.tag) == "ringing" for child in jingle))
    error = xml.find("{jabber:client}error")
    if error is not None:
        for child in error.iter():
            if child.tag.startswith("{%s}" % STANZAS) and "condition" not in fields:
                fields["condition"] = local(child.tag)
            if child.tag.startswith("{%s}" % JINGLE_ERRORS):
                fields["jingle_condition"] = local(child.tag)
    emit(**fields)
    if jingle is not None and xml.get("type") == "set" and mode["ack"]:
        peer.send_raw("<iq type='result' id='%s' to='%s'/>" % (_quote(xml.get("id", "")), _quote(xml.get("from", ""))))
    elif xml.get("type") in ("get", "set") and jingle is None:
        # Nothing else is served here.
        peer.send_raw("<iq type='error' id='%s' to='%s'><error type='cancel'><service-unavailable xmlns='%s'/>"
                      "</error></iq>" % (_quote(xml.get("id", "")), _quote(xml.get("from", "")), STANZAS))


def _quote(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("'", "&apos;").replace('"', "&quot;"))


def on_line(line):
    word, _, rest = line.partition(" ")
    if word == "send":
        peer.send_raw(rest)
    elif word == "ack":
        mode["ack"] = rest.strip() == "on"
    else:
        return
    print("DONE %s" % word, flush=True)


async def main():
    event = asyncio.Event()
    peer.add_event_handler("session_start", lambda _e: event.set())
    peer.register_handler(Callback("every iq", MatchXPath("{jabber:client}iq"), on_iq))
    peer.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(event.wait(), scaled(60))
    peer.send_presence()
    follow_stdin(peer, on_line)
    print("READY %s" % peer.boundjid.full, flush=True)


asyncio.get_event_loop().run_until_complete(main())
peer.process(forever=True)
