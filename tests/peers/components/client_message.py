#!/usr/bin/python3
"""Signs in as a fixture account, sends one stanza as it stands (the server
stamps its sender), prints "SENT" and leaves.

  client_message.py --env <prosody.env> --user bob --password PW --stanza XML
"""
import argparse
import asyncio
import logging

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
import slixmpp

from component_base import load_env
from timescale import scaled

parser = argparse.ArgumentParser()
parser.add_argument("--env", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--stanza", required=True)
args = parser.parse_args()
logging.basicConfig(level=logging.ERROR)
env = load_env(args.env)


class Sender(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__("%s@%s/sender" % (args.user, env["VELMORA_TEST_DOMAIN"]), args.password)
        self.ca_certs = env["VELMORA_TEST_CA"]
        self.add_event_handler("session_start", self.started)

    async def started(self, event):
        self.send_raw(args.stanza)
        # A ping round trip: the stanza has left once the answer is back.
        await self.plugin["xep_0199"].ping(self.boundjid.domain, timeout=scaled(10))
        print("SENT", flush=True)
        self.disconnect()


client = Sender()
client.register_plugin("xep_0199")
client.connect(("127.0.0.1", int(env["VELMORA_TEST_C2S_PORT"])))
client.process(forever=False)
