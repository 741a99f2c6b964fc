#!/usr/bin/python3
"""Signs in with slixmpp and receives the roster; prints the milliseconds
from the connection start to the roster's arrival and the number of items.

  slixmpp-roster.py HOST PORT CAFILE JID PASSWORD
"""
import asyncio
import logging
import sys
import time

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp

logging.basicConfig(level=logging.ERROR)


class Client(slixmpp.ClientXMPP):
    def __init__(self, jid, password, done):
        super().__init__(jid, password)
        self.done = done
        self.add_event_handler("session_start", self.started)

    async def started(self, _event):
        roster = await self.get_roster()
        self.done.set_result(len(roster["roster"]["items"]))


async def main():
    host, port, ca, jid, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
    done = asyncio.get_running_loop().create_future()
    client = Client(jid, password, done)
    client.ca_certs = ca
    begin = time.monotonic()
    client.connect((host, port))
    items = await asyncio.wait_for(done, 120)
    print("ROSTER %.3f %d" % ((time.monotonic() - begin) * 1000.0, items), flush=True)
    client.disconnect()


asyncio.run(main())
