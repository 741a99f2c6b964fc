#!/usr/bin/python3
"""The baseline of the roster sign-in benchmark: slixmpp signs in to the
fixture's Prosody and fetches the roster, without sending presence (as the
client's roster step comes before its first presence).

  slixmpp_fetch_roster.py <prosody.env> <user> <password>
prints {"seconds": <connect to roster received>, "items": <count>}.
"""
import asyncio
import json
import logging
import sys
import time

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp


def load_env(path):
    values = {}
    with open(path, encoding="utf-8") as env:
        for line in env:
            line = line.strip()
            if "=" in line:
                key, value = line.split("=", 1)
                values[key] = value
    return values


async def main():
    env = load_env(sys.argv[1])
    client = slixmpp.ClientXMPP("%s@%s/slixmpp" % (sys.argv[2], env["VELMORA_TEST_DOMAIN"]), sys.argv[3])
    client.ca_certs = env["VELMORA_TEST_CA"]
    done = asyncio.Event()
    result = {}

    async def started(_event):
        await client.get_roster()
        result["seconds"] = time.monotonic() - begin
        result["items"] = len(client.client_roster)
        done.set()

    client.add_event_handler("session_start", started)
    begin = time.monotonic()
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(done.wait(), 60)
    print(json.dumps(result), flush=True)
    client.disconnect()
    await asyncio.sleep(0.2)


logging.basicConfig(level=logging.ERROR)
asyncio.get_event_loop().run_until_complete(main())
