"""Shared start-up of the scripted service components (XEP-0114) that play
the service's own servers ("avatar.", "saf.", "uprofile."...) on the test
Prosody.

A component script does:

    from component_base import parse_args, ComponentBase, run
    args = parse_args()                      # adds its own options first if needed
    class Avatar(ComponentBase): ...
    run(Avatar(args))

and is started with `--env <prosody.env> --label avatar --ready-file F`.
Once the component is connected, "1" is written to the ready file and
"READY" printed; every line it prints afterwards is for the test to read.
"""
import argparse
import json
import logging
import os
import sys

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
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


def parse_args(parser=None):
    parser = parser or argparse.ArgumentParser()
    parser.add_argument("--env", required=True, help="the fixture's prosody.env")
    parser.add_argument("--label", required=True, help="component label, e.g. avatar")
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--log", default="ERROR")
    args = parser.parse_args()
    logging.basicConfig(level=getattr(logging, args.log.upper(), logging.ERROR))
    return args


class ComponentBase(slixmpp.ComponentXMPP):
    def __init__(self, args):
        self.env = load_env(args.env)
        self.domain = self.env["VELMORA_TEST_DOMAIN"]
        self.args = args
        super().__init__(
            "%s.%s" % (args.label, self.domain),
            self.env["VELMORA_TEST_COMPONENT_SECRET"],
            "127.0.0.1",
            int(self.env["VELMORA_TEST_COMPONENT_PORT"]),
        )
        self.add_event_handler("session_start", self._ready)
        self.add_event_handler("stream_error", self._refused)
        self._is_ready = False

    def record(self, **fields):
        """One JSON line on standard output for the test to read."""
        print(json.dumps(fields, sort_keys=True), flush=True)

    def user(self, name):
        return "%s@%s" % (name, self.domain)

    def _refused(self, error):
        # Refused before it was ready (an address the server does not serve,
        # or one already connected): it ends at once, so a test waiting for
        # it to start sees the refusal instead of waiting out its time.
        if not self._is_ready:
            print("REFUSED %s" % error["condition"], file=sys.stderr, flush=True)
            os._exit(3)

    async def _ready(self, event):
        self._is_ready = True
        await self.started()
        with open(self.args.ready_file, "w", encoding="utf-8") as ready:
            ready.write("1\n")
        print("READY", flush=True)

    async def started(self):
        """Override for work before the component reports ready."""


def run(component):
    component.connect()
    component.process(forever=True)
    sys.exit(0)
