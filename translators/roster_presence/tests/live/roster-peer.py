#!/usr/bin/python3
"""The other side of the roster and presence live tests (slixmpp).

  roster-peer.py <prosody.env> prepare
      gives alice three contacts (bob, carol, dave), bob and alice
      subscribed to each other
  roster-peer.py <prosody.env> presence
      signs bob in with the service's capability tokens, prints "SENT" and
      stays online until its standard input closes
  roster-peer.py <prosody.env> forge <full jid>
      bob sends the full JID a roster push of his own, prints "SENT"
"""
import asyncio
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

CAPS = "velmora-pc jingle-v1 voice-v1 groupchat-v1 velmora-ack"


async def connect(user, resource):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = True
    client.auto_subscribe = True
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 20)
    await client.get_roster()
    return client


async def prepare():
    alice = await connect("alice", f"prepare{os.getpid()}")
    bob = await connect("bob", f"prepare{os.getpid()}")
    for contact, name, groups in (("bob", "Bob", ["Friends"]), ("carol", None, []), ("dave", "Dave", ["Work"])):
        await alice.update_roster(f"{contact}@{domain}", name=name, groups=groups)
    alice.send_presence()
    bob.send_presence()
    alice.send_presence_subscription(pto=f"bob@{domain}")
    bob.send_presence_subscription(pto=f"alice@{domain}")
    for _ in range(50):
        roster = alice.client_roster[f"bob@{domain}"]
        if roster["subscription"] == "both":
            break
        await asyncio.sleep(0.1)
    print("PREPARED", alice.client_roster[f"bob@{domain}"]["subscription"], flush=True)
    return [alice, bob]


async def presence():
    bob = await connect("bob", "laptop")
    stanza = bob.make_presence(pstatus="Lunch", pshow="away", ppriority="3")
    stanza.append(ET.Element("{http://jabber.org/protocol/caps}c",
                             {"node": "velmora:caps", "ver": "0.1", "ext": CAPS}))
    stanza.send()
    print("SENT", flush=True)
    # Online until the test closes our standard input (a minute at most).
    try:
        await asyncio.wait_for(asyncio.get_event_loop().run_in_executor(None, sys.stdin.read), 60)
    except asyncio.TimeoutError:
        pass
    return [bob]


async def forge(target):
    bob = await connect("bob", f"forger{os.getpid()}")
    forged = bob.make_iq_set(ito=target)
    query = ET.Element("{jabber:iq:roster}query")
    ET.SubElement(query, "{jabber:iq:roster}item", {"jid": f"mallory@{domain}", "subscription": "both"})
    forged.append(query)
    try:
        await forged.send(timeout=3)
    except Exception:
        pass
    print("SENT", flush=True)
    return [bob]


async def main():
    if action == "prepare":
        clients = await prepare()
    elif action == "presence":
        clients = await presence()
    else:
        clients = await forge(sys.argv[3])
    for client in clients:
        client.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(main())
