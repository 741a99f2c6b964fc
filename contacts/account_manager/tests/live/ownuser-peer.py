#!/usr/bin/python3
"""The other side of the own-user live tests (slixmpp).

  ownuser-peer.py <prosody.env> prepare list|nolist
      alice and bob subscribed to each other; alice has a privacy list
      "invisible" that denies every outgoing presence (list) or none
      (nolist), and no default list; prints "PREPARED <subscription>"
  ownuser-peer.py <prosody.env> watch
      signs bob in, prints "READY", then one JSON line for every presence
      that reaches bob from alice: type, show, priority, status and whether
      it carries the invisibility marker ("ghost")
"""
import asyncio
import json
import logging
import os
import sys
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
action = sys.argv[2]
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)
PRIVACY = "jabber:iq:privacy"


async def connect(user, resource, on_presence=None):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = True
    client.auto_subscribe = True
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    if on_presence:
        client.add_event_handler("presence", on_presence)
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 20)
    await client.get_roster()
    return client


async def privacy(client, *elements):
    iq = client.make_iq_set()
    query = ET.Element(f"{{{PRIVACY}}}query")
    for element in elements:
        query.append(element)
    iq.append(query)
    try:
        await iq.send(timeout=10)
    except slixmpp.exceptions.IqError:
        pass  # removing a list that is not there


async def prepare(with_list):
    alice = await connect("alice", f"prepare{os.getpid()}")
    bob = await connect("bob", f"prepare{os.getpid()}")
    alice.send_presence()
    bob.send_presence()
    alice.send_presence_subscription(pto=f"bob@{domain}")
    bob.send_presence_subscription(pto=f"alice@{domain}")
    for _ in range(50):
        if alice.client_roster[f"bob@{domain}"]["subscription"] == "both":
            break
        await asyncio.sleep(0.1)
    await privacy(alice, ET.Element(f"{{{PRIVACY}}}default"))
    await privacy(alice, ET.Element(f"{{{PRIVACY}}}list", {"name": "invisible"}))
    if with_list:
        listing = ET.Element(f"{{{PRIVACY}}}list", {"name": "invisible"})
        item = ET.SubElement(listing, f"{{{PRIVACY}}}item", {"action": "deny", "order": "1"})
        ET.SubElement(item, f"{{{PRIVACY}}}presence-out")
        await privacy(alice, listing)
    print("PREPARED", alice.client_roster[f"bob@{domain}"]["subscription"], flush=True)
    return [alice, bob]


async def watch():
    def presence(stanza):
        sender = stanza["from"]
        if sender.bare != f"alice@{domain}" or sender.resource.startswith("prepare"):
            return
        ghost = stanza.xml.find("{velmora:ghost}x")
        print(json.dumps({
            "from": str(sender),
            "type": stanza["type"] if stanza["type"] in ("unavailable", "error") else "available",
            "show": stanza.xml.findtext("{jabber:client}show") or "",
            "priority": stanza.xml.findtext("{jabber:client}priority") or "0",
            "status": stanza.xml.findtext("{jabber:client}status") or "",
            "ghost": ghost is not None and (ghost.text or "") == "65535",
        }, sort_keys=True), flush=True)

    bob = await connect("bob", "watcher", presence)
    bob.send_presence()
    print("READY", flush=True)
    await asyncio.sleep(3600)
    return [bob]


async def main():
    if action == "prepare":
        clients = await prepare(sys.argv[3] == "list")
    else:
        clients = await watch()
    for client in clients:
        client.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(main())
