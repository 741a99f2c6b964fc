#!/usr/bin/python3
"""The other side of the profile windows' live test (slixmpp).

  profiles-peer.py <prosody.env> serve
      Gives alice the roster bob named "Bob" (Family) through her setup
      session, which then follows the server's roster pushes. Prints
      "READY", then reads commands from stdin, one a line:
        name <user>       prints "NAME <user> <roster name>" or
                          "NAME <user> -" when <user> is not on the roster
        profile <JSON>    the profile fields bob answers with
        contact <JID> <name>
                          puts <JID> on alice's roster under <name>
      and prints "DONE <command>" after each. bob is signed in with a
      resource holding "answersprofile" (the test server hands him the
      profile requests to his bare JID) and prints "PROFILE bob" for each
      request he answered.
"""
import asyncio
import json
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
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
bob_profile = {}


def answer_profile(iq):
    if iq["type"] != "get":
        return
    reply = iq.reply(clear=True)
    profile = ET.Element("{%s}profile" % NS_PROFILE)
    form = ET.SubElement(profile, "{%s}x" % NS_DATA, {"type": "result"})
    for name, value in bob_profile.items():
        field = ET.SubElement(form, "{%s}field" % NS_DATA, {"var": name})
        ET.SubElement(field, "{%s}value" % NS_DATA).text = value
    reply.append(profile)
    reply.send()
    print("PROFILE bob", flush=True)


async def connect(user, resource):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = False
    client.auto_subscribe = False
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 60)
    await client.get_roster()
    return client


async def roster_set(client, user, groups=(), subscription=None, name=None):
    iq = client.make_iq_set()
    query = ET.Element("{jabber:iq:roster}query")
    attributes = {"jid": user if "@" in user else f"{user}@{domain}"}
    if subscription:
        attributes["subscription"] = subscription
    if name:
        attributes["name"] = name
    item = ET.SubElement(query, "{jabber:iq:roster}item", attributes)
    for group in groups:
        ET.SubElement(item, "{jabber:iq:roster}group").text = group
    iq.append(query)
    try:
        await iq.send(timeout=10)
    except slixmpp.exceptions.IqError:
        pass


async def serve():
    alice = await connect("alice", "setup")
    # A clean start: nobody on alice's roster.
    for other in ("bob", "carol", "dave", "erin"):
        await roster_set(alice, other, subscription="remove")
    await roster_set(alice, "bob", ["Family"], name="Bob")
    for item in list(alice.client_roster.keys()):
        if item.endswith(f"@facebook.{domain}"):
            await roster_set(alice, item, subscription="remove")
    bob = await connect("bob", "answersprofile")
    bob.register_handler(Callback(
        "profile", MatchXPath("{%s}iq/{%s}profile" % (bob.default_ns, NS_PROFILE)), answer_profile))
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "name":
            # What the server pushed to this session, as its roster holds it.
            jid = f"{words[1]}@{domain}"
            roster = alice.client_roster
            if jid in roster and roster[jid]["subscription"] != "remove":
                name = roster[jid]["name"] or "(none)"
            else:
                name = "-"
            print("NAME", words[1], name, flush=True)
        elif words[0] == "profile":
            bob_profile.clear()
            bob_profile.update(json.loads(line.split(maxsplit=1)[1]))
        elif words[0] == "contact":
            await roster_set(alice, words[1], name=line.split(maxsplit=2)[2])
        print("DONE", line, flush=True)
    alice.disconnect()
    bob.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(serve())
