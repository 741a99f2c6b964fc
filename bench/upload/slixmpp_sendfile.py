#!/usr/bin/python3
"""The baseline of the upload benchmark: slixmpp's own XEP-0047 sender, signed
in to the fixture's Prosody as bob, sends files to the scripted file store
with the same block size and the same stop-and-wait pace (each block waits
for its answer).

Reads one command per line on standard input and answers each on standard
output, after "READY" once signed in:
  send <path>   ->  {"seconds": <open to close answered>, "bytes": <size>}
  quit
"""
import asyncio
import json
import logging
import sys
import time
import uuid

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


class Sender(slixmpp.ClientXMPP):
    def __init__(self, env):
        accounts = dict(item.split(":", 1) for item in env["VELMORA_TEST_ACCOUNTS"].split())
        self.domain_name = env["VELMORA_TEST_DOMAIN"]
        super().__init__("bob@%s/bench" % self.domain_name, accounts["bob"])
        self.ca_certs = env["VELMORA_TEST_CA"]
        self.register_plugin("xep_0047", {"block_size": 4096})
        self.add_event_handler("session_start", self.session_started)
        self.store = "saf.%s" % self.domain_name

    async def session_started(self, event):
        self.send_presence()
        print("READY", flush=True)
        self.reading = asyncio.ensure_future(self.commands())  # the loop holds tasks weakly

    async def commands(self):
        loop = asyncio.get_running_loop()
        while True:
            line = await loop.run_in_executor(None, sys.stdin.readline)
            words = line.split(maxsplit=1)
            if not words or words[0] == "quit":
                self.disconnect()
                return
            if words[0] == "send":
                print(json.dumps(await self.send_file(words[1].strip())), flush=True)

    async def send_file(self, path):
        with open(path, "rb") as file:
            size = file.seek(0, 2)
            file.seek(0)
            started = time.perf_counter()
            stream = await self["xep_0047"].open_stream(self.store, block_size=4096, sid=str(uuid.uuid4()))
            await stream.sendfile(file)
            await stream.close()
            return {"seconds": time.perf_counter() - started, "bytes": size}


if __name__ == "__main__":
    logging.basicConfig(level=logging.ERROR)
    env = load_env(sys.argv[1])
    client = Sender(env)
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    client.process(forever=False)
