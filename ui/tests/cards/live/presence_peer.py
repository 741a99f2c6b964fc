#!/usr/bin/python3
"""A user's slixmpp client that prints "READY" once signed in and one JSON
line for every presence it gets: {"event": "presence", "from", "type",
"show", "status"}.

  presence_peer.py --env <prosody.env> --user bob [--resource R]
"""
import argparse
import asyncio
import json
import logging

import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from component_base import load_env  # on PYTHONPATH: tests/peers/components

parser = argparse.ArgumentParser()
parser.add_argument("--env", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--resource", default="watch")
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)
env = load_env(args.env)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())


def emit(**fields):
    print(json.dumps(fields), flush=True)


peer = slixmpp.ClientXMPP("%s@%s/%s" % (args.user, domain, args.resource), passwords[args.user])
peer.ca_certs = env["VELMORA_TEST_CA"]


def on_presence(stanza):
    emit(event="presence", **{"from": str(stanza["from"]), "type": stanza["type"], "show": stanza["show"],
                              "status": stanza["status"]})


async def on_start(_):
    await peer.get_roster()
    peer.send_presence()
    print("READY", flush=True)


peer.add_event_handler("session_start", on_start)
peer.add_event_handler("presence", on_presence)
peer.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
asyncio.get_event_loop().run_forever()
