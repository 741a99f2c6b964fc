#!/usr/bin/python3
"""The slixmpp side of the room benchmarks, in processes of their own so that
the observer is not paced by the senders' loop:

  room-flood.py <prosody.env> <room> <occupants>
      <occupants> sessions of bob (nicknames o1, o2, ...) join <room> one
      after the other in this one process; prints "READY". Commands on stdin:
        flood <m>   every occupant sends m messages; then prints
                    {"event": "sent", "first": t} (t: the monotonic clock when
                    the first was sent)
        quit

  room-flood.py <prosody.env> <room> <occupants> --one-process-each
      the same, each occupant in a process of its own (the next form), so the
      senders do not share one loop and their pace is not that of one Python
      process; this process starts them, passes the commands on and prints
      READY and {"event": "sent", "first": t} (the earliest first) once every
      one has.

  room-flood.py <prosody.env> <room> --sender <i>
      one session of bob (nickname o<i>) joins <room>; prints "READY" and
      takes the same commands.

  room-flood.py <prosody.env> <room> --observer
      one session of carol (nickname "observer") joins <room>; prints "READY".
      Commands on stdin:
        expect <n>  counts afresh and prints {"event": "expecting"}; once n
                    flood messages arrived (or after 600 s) prints
                    {"event": "count", "received": n, "last": t, "cpu": s}
                    (t: the monotonic clock at the last arrival; s: the
                    processor time this process used since the command, all
                    its threads)
        quit

Both clocks are the system's monotonic clock, shared by the two processes.
"""
import asyncio
import json
import logging
import sys
import time
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
room = sys.argv[2]
observing = sys.argv[3] == "--observer"
alone = sys.argv[3] == "--sender"
apart = "--one-process-each" in sys.argv[4:]
# The nicknames of this process's senders: o<first> ... o<first + occupants - 1>.
first_sender = int(sys.argv[4]) if alone else 1
occupants = 0 if observing else 1 if alone else int(sys.argv[3])
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)


def out(obj):
    print(json.dumps(obj), flush=True)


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


async def leave(clients):
    """Ends the clients' streams, waiting for the server's close, and then
    the tasks they leave behind, so that the loop ends with none pending."""
    await asyncio.gather(*(asyncio.wait_for(c.disconnect(), 10) for c in clients), return_exceptions=True)
    rest = [t for t in asyncio.all_tasks() if t is not asyncio.current_task()]
    for task in rest:
        task.cancel()
    await asyncio.gather(*rest, return_exceptions=True)


async def commands():
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            return
        yield line.split()


async def observe():
    observer = await connect("carol", "observer")
    state = {"received": 0, "expected": None, "last": None, "done": None, "cpu": 0.0}

    def message(m):
        if m["type"] == "groupchat" and m["body"].startswith("flood ") and m["from"].resource != "observer":
            state["received"] += 1
            state["last"] = time.monotonic()
            if state["expected"] is not None and state["received"] >= state["expected"] and state["done"]:
                state["done"].set()

    observer.add_event_handler("groupchat_message", message)
    await join(observer, "observer")
    print("READY", flush=True)
    waiting = None
    async for words in commands():
        if words[0] == "expect":
            state["received"] = 0
            state["last"] = None
            state["expected"] = int(words[1])
            state["done"] = asyncio.Event()
            state["cpu"] = time.process_time()
            out({"event": "expecting"})

            async def report(done):
                try:
                    await asyncio.wait_for(done.wait(), 600)
                except asyncio.TimeoutError:
                    pass
                out({"event": "count", "received": state["received"], "last": state["last"] or time.monotonic(),
                     "cpu": time.process_time() - state["cpu"]})

            waiting = asyncio.ensure_future(report(state["done"]))
    if waiting:
        waiting.cancel()
    await leave([observer])


async def send():
    senders = []
    for i in range(first_sender, first_sender + occupants):
        client = await connect("bob", f"flood{i}")
        await join(client, f"o{i}")
        senders.append((i, client))
    print("READY", flush=True)
    async for words in commands():
        if words[0] == "flood":
            m = int(words[1])
            first = time.monotonic()
            for k in range(m):
                for i, client in senders:
                    client.send_message(mto=room, mbody=f"flood o{i} {k}", mtype="groupchat")
                await asyncio.sleep(0)
            out({"event": "sent", "first": first})
    await leave([client for _, client in senders])


async def send_apart():
    senders = []
    for i in range(1, occupants + 1):
        senders.append(await asyncio.create_subprocess_exec(
            sys.executable, os.path.abspath(__file__), sys.argv[1], room, "--sender", str(i),
            stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE))

    async def event(sender, name):
        while True:
            line = await sender.stdout.readline()
            if not line:
                raise RuntimeError("a sender ended")
            if line.strip() == name.encode():
                return None
            if line.startswith(b"{"):
                obj = json.loads(line)
                if obj.get("event") == name:
                    return obj

    await asyncio.gather(*(event(sender, "READY") for sender in senders))
    print("READY", flush=True)
    async for words in commands():
        for sender in senders:
            sender.stdin.write((" ".join(words) + "\n").encode())
        await asyncio.gather(*(sender.stdin.drain() for sender in senders))
        if words[0] == "flood":
            sent = await asyncio.gather(*(event(sender, "sent") for sender in senders))
            out({"event": "sent", "first": min(s["first"] for s in sent)})
    for sender in senders:
        sender.stdin.write(b"quit\n")
    await asyncio.gather(*(sender.wait() for sender in senders))


asyncio.get_event_loop().run_until_complete(
    observe() if observing else send_apart() if apart else send())
