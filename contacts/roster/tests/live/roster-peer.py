#!/usr/bin/python3
"""The other side of the roster live tests (slixmpp).

  roster-peer.py <prosody.env> reset
      alice, bob and carol removed from each other's rosters; prints "RESET"
  roster-peer.py <prosody.env> serve
      signs bob in (resource "main"), prints "READY", then reads commands
      from stdin, one a line, and prints "DONE <command>" after each:
        subscribe <user>          bob asks <user>@domain for subscription
        approve-all               bob accepts every request (the default)
        online <resource> <priority> <show>
                                  a second session of bob's with a presence
        offline <resource>        that session ends
        push <alice-full-jid> <item-jid> <subscription> [name]
                                  a forged roster push to that session;
                                  "ANSWERED <type>" if anything answers
        carol-subscribe           carol (whose profile is never asked for)
                                  asks alice for subscription
  roster-peer.py <prosody.env> groups <user>
      signs <user> in on a resource of its own and prints its roster as
      one JSON line {"<item jid>": ["<group>", ...], ...}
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

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
action = sys.argv[2]
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)


async def connect(user, resource, priority=0, show=None, roster=True):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.auto_authorize = True
    client.auto_subscribe = True
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 20)
    if roster:
        await client.get_roster()
    return client


async def remove_all(client, others):
    for other in others:
        iq = client.make_iq_set()
        query = ET.Element("{jabber:iq:roster}query")
        ET.SubElement(query, "{jabber:iq:roster}item", {"jid": f"{other}@{domain}", "subscription": "remove"})
        iq.append(query)
        try:
            await iq.send(timeout=10)
        except slixmpp.exceptions.IqError:
            pass


async def reset():
    users = ["alice", "bob", "carol"]
    clients = {u: await connect(u, "reset") for u in users}
    for user, client in clients.items():
        await remove_all(client, [u for u in users if u != user])
    print("RESET", flush=True)
    return list(clients.values())


async def serve():
    bob = await connect("bob", "main")
    bob.send_presence(ppriority=1)
    sessions = {}
    extra = []
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "subscribe":
            bob.send_presence_subscription(pto=f"{words[1]}@{domain}")
        elif words[0] == "online":
            client = await connect("bob", words[1], roster=False)
            client.send_presence(ppriority=int(words[2]), pshow=None if words[3] == "chat" else words[3])
            sessions[words[1]] = client
        elif words[0] == "offline":
            client = sessions.pop(words[1])
            client.send_presence(ptype="unavailable")
            await asyncio.sleep(0.2)
            client.disconnect()
        elif words[0] == "push":
            # From bob to one of alice's sessions: a push alice must not take,
            # since it does not come from her own account.
            iq = bob.make_iq_set(ito=words[1])
            query = ET.Element("{jabber:iq:roster}query")
            attributes = {"jid": words[2], "subscription": words[3]}
            if len(words) > 4:
                attributes["name"] = words[4]
            ET.SubElement(query, "{jabber:iq:roster}item", attributes)
            iq.append(query)
            iq["id"] = "forged-" + words[2]
            iq.send(callback=lambda reply: print("ANSWERED", reply["type"], flush=True))
        elif words[0] == "carol-subscribe":
            carol = await connect("carol", "req", roster=False)
            carol.send_presence_subscription(pto=f"alice@{domain}")
            extra.append(carol)
        await asyncio.sleep(0.3)
        print("DONE", line, flush=True)
    return [bob] + list(sessions.values()) + extra


async def groups(user):
    client = await connect(user, "groups")
    items = {}
    for jid in client.client_roster:
        item = client.client_roster[jid]
        if item["subscription"] != "remove":
            items[jid] = sorted(item["groups"])
    print(json.dumps(items, sort_keys=True), flush=True)
    return [client]


async def main():
    if action == "groups":
        clients = await groups(sys.argv[3])
    else:
        clients = await (reset() if action == "reset" else serve())
    for client in clients:
        client.disconnect()
    await asyncio.sleep(0.3)


asyncio.get_event_loop().run_until_complete(main())
