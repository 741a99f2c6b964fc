#!/usr/bin/python3
"""The other side of the group-window live test (slixmpp): alice's second
session.

  pickers-peer.py <prosody.env> serve [carol's name]
      Gives alice the roster bob "Bob" (Family), carol "Carol" or the name
      given (Work) and dave 'D <"&>' (no group) through her setup session,
      which then
      follows the server's roster pushes. Prints "READY", then reads
      commands from stdin, one a line:
        pushes <user>     prints "PUSHES <user> <each pushed item's groups,
                          sorted and joined by |, the items joined by ;>"
                          ("-" for a removal, "(none)" without groups)
      and prints "DONE <command>" after each.
"""
import asyncio
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)
ROSTER = "{jabber:iq:roster}"
pushes = {}


def on_push(iq):
    # Every roster push, in the order the server sent them.
    for item in iq.xml.iter(ROSTER + "item"):
        user = item.get("jid", "").split("@")[0]
        if item.get("subscription") == "remove":
            text = "-"
        else:
            text = "|".join(sorted(g.text or "" for g in item.findall(ROSTER + "group"))) or "(none)"
        pushes.setdefault(user, []).append(text)


async def connect(user, resource):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = False
    client.auto_subscribe = False
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.add_event_handler("roster_update", on_push)
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 60)
    await client.get_roster()
    return client


async def roster_set(client, user, groups=(), subscription=None, name=None):
    iq = client.make_iq_set()
    query = ET.Element(ROSTER + "query")
    attributes = {"jid": f"{user}@{domain}"}
    if subscription:
        attributes["subscription"] = subscription
    if name:
        attributes["name"] = name
    item = ET.SubElement(query, ROSTER + "item", attributes)
    for group in groups:
        ET.SubElement(item, ROSTER + "group").text = group
    iq.append(query)
    try:
        await iq.send(timeout=10)
    except slixmpp.exceptions.IqError:
        pass


async def serve():
    alice = await connect("alice", "setup")
    for other in ("bob", "carol", "dave", "erin"):
        await roster_set(alice, other, subscription="remove")
    await roster_set(alice, "bob", ["Family"], name="Bob")
    await roster_set(alice, "carol", ["Work"], name=sys.argv[3] if len(sys.argv) > 3 else "Carol")
    await roster_set(alice, "dave", [], name='D <"&>')
    await asyncio.sleep(0.3)
    pushes.clear()
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "pushes":
            print("PUSHES", words[1], ";".join(pushes.get(words[1], [])), flush=True)
        print("DONE", line, flush=True)
    alice.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(serve())
