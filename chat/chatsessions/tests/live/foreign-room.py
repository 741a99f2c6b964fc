#!/usr/bin/python3
"""A group-chat service of another server, played by a slixmpp component
(XEP-0114) under the name conference.elsewhere.test, which the test
Prosody hosts but does not list in its service discovery. Such a service
may claim anything about its rooms' occupants; the test decides what.

  foreign-room.py <prosody.env>
      connects, prints "READY", then prints one JSON line for every presence
      sent to one of its rooms ({"event": "presence", "from", "to", "type"})
      and reads commands from stdin, printing "DONE <command>" after each:
        invite <room> <to> <inviter>         a room invitation "from" inviter
        occupant <room> <nick> <to> <jid>    an occupant presence claiming jid
        self <room> <nick> <to> <jid>        the same with status 110
        say <room> <nick> <to> <text...>     a group-chat message of nick
        whisper <room> <nick> <to> <text...> a private message of nick
        sync <to>                            a disco#info query to <to>,
                                             answered before DONE: <to> has
                                             read everything sent before
      <room> is the room's node.
"""
import asyncio
import json
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
SERVICE = "conference.elsewhere.test"
MUC_USER = "http://jabber.org/protocol/muc#user"
logging.basicConfig(level=logging.ERROR)


def emit(**fields):
    print(json.dumps(fields, sort_keys=True), flush=True)


class ForeignRooms(slixmpp.ComponentXMPP):
    def __init__(self):
        super().__init__(SERVICE, env["VELMORA_TEST_COMPONENT_SECRET"], "127.0.0.1",
                         int(env["VELMORA_TEST_COMPONENT_PORT"]))
        self.register_plugin("xep_0030")
        self.started = asyncio.Event()
        self.add_event_handler("session_start", lambda _e: self.started.set())
        self.add_event_handler("presence", self.on_presence)

    def on_presence(self, presence):
        emit(event="presence", **{"from": str(presence["from"]), "to": str(presence["to"]),
                                  "type": presence["type"]})

    def room(self, node, nick=""):
        return f"{node}@{SERVICE}" + (f"/{nick}" if nick else "")

    def invite(self, node, to, inviter):
        message = self.make_message(mto=to, mfrom=self.room(node))
        x = ET.SubElement(message.xml, f"{{{MUC_USER}}}x")
        ET.SubElement(x, f"{{{MUC_USER}}}invite", {"from": inviter})
        message["body"] = f"{inviter} invited you to the room {self.room(node)}"
        message.send()

    def occupant(self, node, nick, to, jid, own):
        presence = self.make_presence(pto=to, pfrom=self.room(node, nick))
        x = ET.SubElement(presence.xml, f"{{{MUC_USER}}}x")
        ET.SubElement(x, f"{{{MUC_USER}}}item", {"jid": jid, "affiliation": "none", "role": "participant"})
        if own:
            ET.SubElement(x, f"{{{MUC_USER}}}status", {"code": "110"})
        presence.send()

    def speak(self, node, nick, to, text, kind):
        self.make_message(mto=to, mfrom=self.room(node, nick), mbody=text, mtype=kind).send()

    async def sync(self, to):
        iq = self.make_iq_get(queryxmlns="http://jabber.org/protocol/disco#info", ito=to, ifrom=SERVICE)
        try:
            await iq.send(timeout=10)
        except (slixmpp.exceptions.IqError, slixmpp.exceptions.IqTimeout):
            pass


async def main():
    component = ForeignRooms()
    component.connect()
    await asyncio.wait_for(component.started.wait(), 20)
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "invite":
            component.invite(words[1], words[2], words[3])
        elif words[0] in ("occupant", "self"):
            component.occupant(words[1], words[2], words[3], words[4], words[0] == "self")
        elif words[0] in ("say", "whisper"):
            component.speak(words[1], words[2], words[3], " ".join(words[4:]),
                            "groupchat" if words[0] == "say" else "chat")
        elif words[0] == "sync":
            await component.sync(words[1])
        print("DONE " + line, flush=True)
    component.disconnect()


asyncio.get_event_loop().run_until_complete(main())
