#!/usr/bin/python3
"""The requesters of the contact-request dialog's live test (slixmpp).

  requests-peer.py <prosody.env> serve
      Signs bob and carol in, each with a resource holding "answersprofile"
      (the test server hands them the profile requests to their bare JIDs),
      and clears every subscription between them and alice, through alice's
      setup session too (and any request from 12345@facebook.<domain>). Prints "READY", then reads commands from stdin, one
      a line:
        profile <user> <JSON object>   the profile fields <user> answers with
        subscribe <user>               <user> asks alice for her presence
        sync                           a round trip on every session, so that
                                       all that alice sent has arrived
        gone <resource>                waits until alice/<resource> left (the
                                       server read all it sent), then syncs
      and prints "DONE <command>" after each. After "READY" it prints
        PRESENCE <user> <type>   each subscription presence from alice to
                                 <user> (subscribe, subscribed, unsubscribe,
                                 unsubscribed)
        PROFILE <user>           each profile request <user> answered
"""
import asyncio
import json
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)

NS_PROFILE = "http://jabber.org/protocol/profile"
NS_DATA = "jabber:x:data"
SUBSCRIPTIONS = ("subscribe", "subscribed", "unsubscribe", "unsubscribed")
ALICE = f"alice@{domain}"

recording = False
profiles = {"bob": {}, "carol": {}}
left = set()


def answer_profile(user, iq):
    print("PROFILE", user, flush=True)
    reply = iq.reply(clear=True)
    profile = ET.Element("{%s}profile" % NS_PROFILE)
    form = ET.SubElement(profile, "{%s}x" % NS_DATA, {"type": "result"})
    form_type = ET.SubElement(form, "{%s}field" % NS_DATA, {"var": "FORM_TYPE", "type": "hidden"})
    ET.SubElement(form_type, "{%s}value" % NS_DATA).text = NS_PROFILE
    for name, value in profiles[user].items():
        field = ET.SubElement(form, "{%s}field" % NS_DATA, {"var": name})
        ET.SubElement(field, "{%s}value" % NS_DATA).text = value
    reply.append(profile)
    reply.send()


def watch(user, client):
    def on_presence(presence):
        if recording and presence["type"] in SUBSCRIPTIONS and presence["from"].bare == ALICE:
            print("PRESENCE", user, presence["type"], flush=True)

    client.add_event_handler("presence", on_presence)
    client.register_handler(Callback(
        "profile " + user,
        MatchXPath("{%s}iq/{%s}profile" % (client.default_ns, NS_PROFILE)),
        lambda iq: answer_profile(user, iq) if iq["type"] == "get" else None))


async def connect(user, resource):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    # Nothing answered on its own: the test reads every request and answer.
    client.auto_authorize = None
    client.auto_subscribe = False
    if user in profiles:
        watch(user, client)
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 60)
    await client.get_roster()
    return client


async def roster_remove(client, bare):
    iq = client.make_iq_set()
    query = ET.Element("{jabber:iq:roster}query")
    ET.SubElement(query, "{jabber:iq:roster}item", {"jid": bare, "subscription": "remove"})
    iq.append(query)
    try:
        await iq.send(timeout=10)
    except slixmpp.exceptions.IqError:
        pass


async def round_trip(client):
    # The server answers in order: what it routed before has been read.
    await client.get_roster()


async def serve():
    global recording
    alice = await connect("alice", "setup")
    peers = {"bob": await connect("bob", "answersprofile"), "carol": await connect("carol", "answersprofile")}
    # A clean start: no subscription, and no request left waiting, either way.
    for user, client in peers.items():
        for kind in ("unsubscribe", "unsubscribed"):
            alice.send_presence(pto=f"{user}@{domain}", ptype=kind)
            client.send_presence(pto=ALICE, ptype=kind)
        await roster_remove(alice, f"{user}@{domain}")
        await roster_remove(client, ALICE)
    # The Facebook gateway's user who may ask too.
    alice.send_presence(pto=f"12345@facebook.{domain}", ptype="unsubscribed")
    await roster_remove(alice, f"12345@facebook.{domain}")
    for client in [alice, *peers.values()]:
        await round_trip(client)
    for client in peers.values():
        await round_trip(client)
    # Available: the server hands subscription requests only to available
    # sessions.
    for client in peers.values():
        client.send_presence()
    # alice's setup session sees her other sessions come and go.
    alice.add_event_handler(
        "presence_unavailable",
        lambda presence: left.add(presence["from"].resource) if presence["from"].bare == ALICE else None)
    alice.send_presence()
    recording = True
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split(maxsplit=2)
        if words[0] == "profile":
            profiles[words[1]] = json.loads(words[2])
        elif words[0] == "subscribe":
            peers[words[1]].send_presence(pto=ALICE, ptype="subscribe")
        elif words[0] == "sync":
            for client in [alice, *peers.values()]:
                await round_trip(client)
        elif words[0] == "gone":
            for _ in range(400):
                if words[1] in left:
                    break
                await asyncio.sleep(0.05)
            print("GONE" if words[1] in left else "STILL", words[1], flush=True)
            for client in [alice, *peers.values()]:
                await round_trip(client)
        print("DONE", line, flush=True)
    for client in [alice, *peers.values()]:
        client.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(serve())
