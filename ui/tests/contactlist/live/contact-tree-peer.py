#!/usr/bin/python3
"""The other side of the contact-tree live test (slixmpp).

  contact-tree-peer.py <prosody.env> serve
      Gives alice the roster bob (Family), carol (Work), dave (pending,
      never answered): alice's setup session sets the items and asks bob and
      carol, who approve. Then bob is online, away with a status text and the
      capability element; carol is offline. Prints "READY", then reads
      commands from stdin, one a line, and prints "DONE <command>" after each:
        remove <user>               alice's setup session removes <user>
        set <user> <group>...       alice's setup session sets <user>'s groups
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
CAPS = "http://jabber.org/protocol/caps"


async def connect(user, resource):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = True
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


async def until(check, seconds=10):
    for _ in range(int(seconds * 10)):
        if check():
            return True
        await asyncio.sleep(0.1)
    return False


async def serve():
    alice = await connect("alice", "setup")
    bob = await connect("bob", "main")
    carol = await connect("carol", "main")
    # A clean start: nobody on anybody's roster.
    for client, others in ((alice, ["bob", "carol", "dave", "erin"]), (bob, ["alice"]), (carol, ["alice"])):
        for other in others:
            await roster_set(client, other, subscription="remove")
    await roster_set(alice, "bob", ["Family"], name="Bob")
    await roster_set(alice, "carol", ["Work"], name="Carol")
    await roster_set(alice, "dave", [], name="Dave")
    for user in ("bob", "carol"):
        alice.send_presence_subscription(pto=f"{user}@{domain}")
    await asyncio.sleep(0.5)
    # Bob and carol approve (again, should the automatic answer be late).
    for client in (bob, carol):
        client.send_presence(pto=f"alice@{domain}", ptype="subscribed")

    async def subscribed():
        items = {}
        for _ in range(50):
            result = await alice.get_roster()
            items = {str(j): v["subscription"] for j, v in result["roster"]["items"].items()}
            if all(items.get(f"{u}@{domain}") in ("to", "both") for u in ("bob", "carol")):
                break
            await asyncio.sleep(0.2)
        return items

    await subscribed()
    print("SUBSCRIPTIONS", await subscribed(), flush=True)
    carol.disconnect()
    presence = bob.make_presence(pshow="away", pstatus="Out for a walk", ppriority=1)
    presence.append(ET.Element(f"{{{CAPS}}}c", {"node": "velmora:caps", "ver": "0.1", "ext": "voice-v1 groupchat-v1"}))
    presence.send()
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "remove":
            await roster_set(alice, words[1], subscription="remove")
        elif words[0] == "set":
            name = alice.client_roster[f"{words[1]}@{domain}"]["name"] or words[1].capitalize()
            await roster_set(alice, words[1], words[2:], name=name)
        await asyncio.sleep(0.3)
        print("DONE", line, flush=True)
    for client in (alice, bob):
        client.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(serve())
