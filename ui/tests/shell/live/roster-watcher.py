#!/usr/bin/python3
"""Alice's second resource for the window opener's live story (slixmpp).

  roster-watcher.py <prosody.env> <contact> <name>
      signs alice in as "watcher", puts <contact> with <name> into her
      roster, prints "READY", then "PUSH <jid> <subscription>" for every
      roster push that reaches this resource.
"""
import asyncio
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
contact, name = sys.argv[2], sys.argv[3]
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)


async def main():
    client = slixmpp.ClientXMPP(f"alice@{domain}/watcher", passwords["alice"])
    client.ca_certs = env["VELMORA_TEST_CA"]
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())

    def roster_push(iq):
        for jid, item in iq["roster"]["items"].items():
            print("PUSH", jid, item["subscription"] or "none", flush=True)

    client.add_event_handler("roster_update", roster_push)
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 60)
    await client.get_roster()
    await client.update_roster(contact, name=name)
    await asyncio.sleep(0.5)
    print("READY", flush=True)
    await asyncio.sleep(3600)


asyncio.run(main())
