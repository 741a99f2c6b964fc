#!/usr/bin/python3
"""Alice signing in elsewhere under a resource already in use (slixmpp).

  resource-taker.py <prosody.env> <resource>
      signs alice in as <resource>, which makes the server end the session
      that held it ("conflict"), prints "READY" and stays until stopped.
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
resource = sys.argv[2]
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)


async def main():
    client = slixmpp.ClientXMPP(f"alice@{domain}/{resource}", passwords["alice"])
    client.ca_certs = env["VELMORA_TEST_CA"]
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 60)
    print("READY", flush=True)
    await asyncio.sleep(3600)


asyncio.run(main())
