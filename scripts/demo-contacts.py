#!/usr/bin/python3
"""The demo's contacts that are online: one available with a status text and
one busy, signed in with slixmpp until stopped. Prints "READY" once both
have sent their presence.

  demo-contacts.py HOST PORT CAFILE JID:PASSWORD:SHOW:STATUS ...
"""
import asyncio
import logging
import sys

import slixmpp

logging.basicConfig(level=logging.ERROR)


class Contact(slixmpp.ClientXMPP):
    def __init__(self, jid, password, show, status, ready):
        super().__init__(jid, password)
        self.show_value = show
        self.status_text = status
        self.ready = ready
        self.add_event_handler("session_start", self.started)

    async def started(self, _event):
        await self.get_roster()
        if self.show_value:
            self.send_presence(pshow=self.show_value, pstatus=self.status_text)
        else:
            self.send_presence(pstatus=self.status_text)
        self.ready.set_result(True)


async def main():
    host, port, ca = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    readies = []
    for spec in sys.argv[4:]:
        jid, password, show, status = spec.split(":", 3)
        ready = asyncio.get_running_loop().create_future()
        client = Contact(jid, password, show, status, ready)
        client.ca_certs = ca
        client.connect((host, port))
        readies.append(ready)
    await asyncio.wait_for(asyncio.gather(*readies), 30)
    print("READY", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
