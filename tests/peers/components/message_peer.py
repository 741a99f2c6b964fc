#!/usr/bin/python3
"""A user's slixmpp client for the message and location stories: it signs
in as --user on --resource, prints "READY", then prints one JSON line for
every message stanza it gets and for every location query:

  {"event": "message", "type", "from", "to", "body", "subject",
   "items": [{"jid", "name", "action"}...] (roster item exchange), "xml"}
  {"event": "geoloc", "from", "to", "id", "xml"}

Location queries are answered as the mode says (--geoloc, or a line
"geoloc MODE" on standard input): "LAT LON" a position, "lat LAT" a
position without longitude, "error" a feature-not-implemented error,
"silent" no answer.

Standard input also takes
  send XML      any stanza, sent as it stands (the server stamps "from")
  presence EXT  an available presence whose capability element carries EXT
Each handled line is confirmed with "DONE <word>".

  message_peer.py --env <prosody.env> --user bob [--resource R]
                  [--befriend alice] [--ext 'gps-v1'] [--geoloc '52.37 4.89']

--befriend makes the two accounts subscribed to each other both ways
before READY (the other account signs in briefly for that).
"""
import argparse
import asyncio
import html
import json
import logging

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

from component_base import load_env
from stdin_control import follow_stdin
from timescale import scaled

GEOLOC = "http://jabber.org/protocol/geoloc"
ROSTERX = "http://jabber.org/protocol/rosterx"
STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"

parser = argparse.ArgumentParser()
parser.add_argument("--env", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--resource", default="peer")
parser.add_argument("--befriend", default="")
parser.add_argument("--ext", default="")
parser.add_argument("--geoloc", default="silent")
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)
env = load_env(args.env)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())


def quote(text):
    return html.escape(text, quote=True)


def emit(**fields):
    print(json.dumps(fields, sort_keys=True), flush=True)


def client_for(user, resource):
    client = slixmpp.ClientXMPP("%s@%s/%s" % (user, domain, resource), passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = True
    client.auto_subscribe = True
    return client


async def started(client):
    event = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: event.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(event.wait(), scaled(60))
    await client.get_roster()


def subscription(client, jid):
    return client.client_roster[jid]["subscription"] if jid in client.client_roster else "none"


async def befriend(peer, other_user):
    other = client_for(other_user, "setup")
    await started(other)
    other.send_presence()
    peer_jid = peer.boundjid.bare
    other.send_presence(pto=peer_jid, ptype="subscribe")
    for _ in range(int(scaled(200))):
        if subscription(peer, other.boundjid.bare) == "both" and subscription(other, peer_jid) == "both":
            break
        await asyncio.sleep(0.05)
    other.disconnect()
    emit(event="befriended", subscription=subscription(peer, other.boundjid.bare))


peer = client_for(args.user, args.resource)
mode = {"geoloc": args.geoloc}


def presence(ext):
    stanza = peer.make_presence()
    caps = ET.Element("{http://jabber.org/protocol/caps}c",
                      {"node": "velmora:caps", "ver": "1", "hash": "sha-1", "ext": ext})
    stanza.append(caps)
    stanza.send()


def on_message(stanza):
    xml = stanza.xml
    items = []
    x = xml.find("{%s}x" % ROSTERX)
    if x is not None:
        for item in x.findall("{%s}item" % ROSTERX):
            items.append({"jid": item.get("jid"), "name": item.get("name"), "action": item.get("action")})
    body = xml.find("{jabber:client}body")
    subject = xml.find("{jabber:client}subject")
    emit(event="message", type=xml.get("type", ""), to=xml.get("to", ""), items=items,
         body=body.text if body is not None else None,
         subject=subject.text if subject is not None else None,
         xml=str(stanza), **{"from": xml.get("from", "")})


def on_geoloc(stanza):
    xml = stanza.xml
    if xml.get("type") != "get":
        return
    emit(event="geoloc", id=xml.get("id", ""), to=xml.get("to", ""), xml=str(stanza),
         **{"from": xml.get("from", "")})
    answer = mode["geoloc"]
    if answer == "silent":
        return
    head = "<iq type='%%s' id='%s' to='%s'>" % (quote(xml.get("id", "")), quote(xml.get("from", "")))
    if answer == "error":
        peer.send_raw((head % "error") + "<error type='cancel' code='501'><feature-not-implemented xmlns='%s'/>"
                      "</error></iq>" % STANZAS)
        return
    words = answer.split()
    if words[0] == "lat":
        position = "<lat>%s</lat>" % quote(words[1])
    else:
        position = "<lat>%s</lat><lon>%s</lon>" % (quote(words[0]), quote(words[1]))
    peer.send_raw((head % "result") + "<geoloc xmlns='%s'>%s</geoloc></iq>" % (GEOLOC, position))


def on_line(line):
    word, _, rest = line.partition(" ")
    if word == "send":
        peer.send_raw(rest)
    elif word == "presence":
        presence(rest)
    elif word == "geoloc":
        mode["geoloc"] = rest
    else:
        return
    print("DONE %s" % word, flush=True)


async def main():
    peer.register_handler(Callback("every message", MatchXPath("{jabber:client}message"), on_message))
    peer.register_handler(Callback("location query", MatchXPath("{jabber:client}iq/{%s}geoloc" % GEOLOC), on_geoloc))
    await started(peer)
    # Available first: the server holds subscription requests until then.
    if args.ext:
        presence(args.ext)
    else:
        peer.send_presence()
    if args.befriend:
        await befriend(peer, args.befriend)
    follow_stdin(peer, on_line)
    print("READY", flush=True)


asyncio.get_event_loop().run_until_complete(main())
peer.process(forever=True)
