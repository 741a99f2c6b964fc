#!/usr/bin/python3
"""The slixmpp side of the group-chat benchmark: <occupants> sessions of bob
(nicknames o1, o2, ...) and one of carol (nickname "observer") join <room>;
prints "READY". Commands on stdin:
  flood <m>   every occupant sends m messages; then the observer prints
              {"event": "count", "received": n, "seconds": s} once it has
              all of them (s from the first send to the last arrival)
  quit

  room-flood.py <prosody.env> <room> <occupants>
"""
import asyncio
import json
import logging
import sys
import time
from pathlib import Path

import slixmpp

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
room = sys.argv[2]
occupants = int(sys.argv[3])
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)


async def connect(user, resource):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    client.register_plugin("xep_0045")
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 60)
    return client


async def join(client, nick):
    joined = asyncio.Event()

    def presence(p):
        if p["from"].bare == room and p["from"].resource == nick:
            joined.set()

    client.add_event_handler("groupchat_presence", presence)
    client.plugin["xep_0045"].join_muc(room, nick)
    await asyncio.wait_for(joined.wait(), 60)


async def main():
    observer = await connect("carol", "observer")
    state = {"received": 0, "expected": None, "first": None, "last": None}

    def message(m):
        if m["type"] == "groupchat" and m["body"].startswith("flood ") and m["from"].resource != "observer":
            state["received"] += 1
            state["last"] = time.monotonic()

    observer.add_event_handler("groupchat_message", message)
    await join(observer, "observer")
    senders = []
    for i in range(occupants):
        client = await connect("bob", f"flood{i + 1}")
        await join(client, f"o{i + 1}")
        senders.append(client)
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "flood":
            m = int(words[1])
            state["received"] = 0
            state["first"] = time.monotonic()
            for k in range(m):
                for i, client in enumerate(senders):
                    client.send_message(mto=room, mbody=f"flood o{i + 1} {k}", mtype="groupchat")
                await asyncio.sleep(0)
            total = m * len(senders)
            deadline = time.monotonic() + 600
            while state["received"] < total and time.monotonic() < deadline:
                await asyncio.sleep(0.01)
            last = state["last"] or time.monotonic()
            print(json.dumps({"event": "count", "received": state["received"],
                              "seconds": last - state["first"]}), flush=True)
    for client in senders + [observer]:
        client.disconnect()
    await asyncio.sleep(0.5)


asyncio.get_event_loop().run_until_complete(main())
