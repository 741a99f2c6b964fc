#!/usr/bin/python3
"""The demo's contacts that are online, signed in with slixmpp until stopped.
Prints "READY" once all of them have sent their presence.

  demo-contacts.py HOST PORT CAFILE CONTACTS.json

CONTACTS.json is a list of objects:
  {"jid", "password", "show" ("" for available), "status",
   "profile": {field: value},   the profile the contact answers with
   "answers": true}             answers every chat message

Each contact signs in under a resource with "answersprofile" in it, so the
server hands it the profile requests to its address. A contact that
answers shows that it types, then writes back, so a newcomer sees a
conversation. Each message it gets and each answer is printed as a line
of JSON ({"to", "from", "body"}, {"answered", "by"}).
"""
import asyncio
import json
import logging
import os
import sys
import xml.etree.ElementTree as ET

# The test peers' loopback guard: the streams connect to the address given,
# with no name lookup of the demo's domain.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401
import slixmpp  # noqa: E402
from slixmpp.xmlstream.handler import Callback  # noqa: E402
from slixmpp.xmlstream.matcher import MatchXPath  # noqa: E402

logging.basicConfig(level=logging.ERROR)

NS_PROFILE = "http://jabber.org/protocol/profile"
NS_DATA = "jabber:x:data"
NS_CHATSTATES = "http://jabber.org/protocol/chatstates"
NS_RECEIPTS = "urn:xmpp:receipts"

# The answering contact's words: the first message gets the welcome, each
# later one is taken up.
WELCOME = ("Hello! I'm Ada, a scripted contact of this demo. I answer every message, "
           "and you can call me: I take calls too.")
REPLY = "You wrote: \u201c%s\u201d. Try the call button above to call me."


class Contact(slixmpp.ClientXMPP):
    def __init__(self, spec, ready):
        super().__init__(spec["jid"] + "/demo-answersprofile", spec["password"])
        self.spec = spec
        self.ready = ready
        self.talked_to = set()
        self.register_plugin("xep_0030")
        self.register_plugin("xep_0199")
        self.add_event_handler("session_start", self.started)
        self.register_handler(Callback(
            "profile request", MatchXPath("{jabber:client}iq/{%s}profile" % NS_PROFILE), self.answer_profile))
        if spec.get("answers"):
            self.add_event_handler("message", self.answer_message)

    async def started(self, _event):
        await self.get_roster()
        if self.spec.get("show"):
            self.send_presence(pshow=self.spec["show"], pstatus=self.spec.get("status", ""), ppriority=10)
        else:
            self.send_presence(pstatus=self.spec.get("status", ""), ppriority=10)
        if not self.ready.done():
            self.ready.set_result(True)

    def answer_profile(self, iq):
        if iq["type"] != "get":
            return
        reply = iq.reply(clear=True)
        profile = ET.Element("{%s}profile" % NS_PROFILE)
        form = ET.SubElement(profile, "{%s}x" % NS_DATA, {"type": "result"})
        for name, value in self.spec.get("profile", {}).items():
            field = ET.SubElement(form, "{%s}field" % NS_DATA, {"var": name})
            ET.SubElement(field, "{%s}value" % NS_DATA).text = value
        reply.append(profile)
        reply.send()

    def chat_state(self, to, state):
        message = self.make_message(mto=to, mtype="chat")
        message.append(ET.Element("{%s}%s" % (NS_CHATSTATES, state)))
        message.send()

    async def answer_message(self, message):
        if message["type"] not in ("chat", "normal") or not message["body"]:
            return
        sender = message["from"]
        print(json.dumps({"to": self.spec["jid"], "from": str(sender), "body": message["body"]}), flush=True)
        # A receipt where one is asked for: the message has arrived.
        if message.xml.find("{%s}request" % NS_RECEIPTS) is not None and message["id"]:
            receipt = self.make_message(mto=sender, mtype=message["type"])
            ET.SubElement(receipt.xml, "{%s}received" % NS_RECEIPTS, {"id": message["id"]})
            receipt.send()
        self.chat_state(sender, "composing")
        await asyncio.sleep(1.0)
        first = sender.bare not in self.talked_to
        self.talked_to.add(sender.bare)
        body = WELCOME if first else REPLY % message["body"][:200]
        answer = self.make_message(mto=sender, mbody=body, mtype="chat")
        answer.append(ET.Element("{%s}active" % NS_CHATSTATES))
        answer.send()
        print(json.dumps({"answered": str(sender), "by": self.spec["jid"]}), flush=True)


async def main():
    host, port, ca, contacts_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(contacts_file, encoding="utf-8") as contacts_in:
        specs = json.load(contacts_in)
    readies = []
    for spec in specs:
        ready = asyncio.get_running_loop().create_future()
        client = Contact(spec, ready)
        client.ca_certs = ca
        client.connect((host, port))
        readies.append(ready)
    await asyncio.wait_for(asyncio.gather(*readies), 60)
    print("READY", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
