#!/usr/bin/python3
"""The other side of the contact-menu live test (slixmpp).

  menus-peer.py <prosody.env> serve
      Gives alice the roster bob (Family), carol (Work, "R&D", "&Family")
      and dave named "<b>x</b>" (no group) through her setup session, which
      then follows the server's roster pushes. Prints "READY", then reads
      commands from stdin, one a line:
        groups <user>     prints "GROUPS <user> <groups sorted, joined by |>"
                          or "GROUPS <user> -" when <user> is not on the roster
      and prints "DONE <command>" after each.
"""
import asyncio
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)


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
    attributes = {"jid": f"{user}@{domain}"}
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
    await roster_set(alice, "carol", ["Work", "R&D", "&Family"], name="Carol")
    await roster_set(alice, "dave", [], name="<b>x</b>")
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "groups":
            # What the server pushed to this session, as its roster holds it.
            jid = f"{words[1]}@{domain}"
            roster = alice.client_roster
            if jid in roster and roster[jid]["subscription"] != "remove":
                groups = "|".join(sorted(roster[jid]["groups"])) or "(none)"
            else:
                groups = "-"
            print("GROUPS", words[1], groups, flush=True)
        print("DONE", line, flush=True)
    alice.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(serve())
