#!/usr/bin/python3
"""A room occupant for the group-chat stories (slixmpp with XEP-0045,
XEP-0004, XEP-0115 and XEP-0153, so its room presences carry caps and an
avatar "x" before the room's own "x").

  room-peer.py <prosody.env> roster <owner> <contact>...
      sets the owner's roster to exactly these contacts; prints "ROSTER"
  room-peer.py <prosody.env> serve <user> [autojoin]
      signs <user> in, prints "READY", then prints one JSON line per room
      event ({"event": "invited"|"message"|"presence"|"error", ...}) and per
      contact request ({"event": "subscribe", "sender": ...}), and reads
      commands from stdin, printing "DONE <command>" after each:
        join <room> <nick> [password]
        say <room> <text...>
        leave <room> <nick>
        invite <room> <jid>
        kick <room> <nick>           (as a moderator: the occupant is removed)
        configure <room> <name...>   (as the room's owner: a new name and
                                      archiving on, which the room announces
                                      with status codes 104 and 170)
      With "autojoin", an invitation is accepted at once under <user> as
      nickname, with the invitation's password.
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
action = sys.argv[2]
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)
MUC_USER = "http://jabber.org/protocol/muc#user"


def emit(**fields):
    print(json.dumps(fields), flush=True)


async def connect(user, resource, plugins=()):
    client = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    client.ca_certs = env["VELMORA_TEST_CA"]
    for plugin in plugins:
        client.register_plugin(plugin)
    started = asyncio.Event()
    client.add_event_handler("session_start", lambda _e: started.set())
    client.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 20)
    return client


async def set_roster(owner, contacts):
    client = await connect(owner, "roster")
    roster = await client.get_roster()
    present = [str(j) for j in roster["roster"]["items"].keys()]
    wanted = [f"{c}@{domain}" for c in contacts]
    for jid in set(present) | set(wanted):
        iq = client.make_iq_set()
        query = ET.Element("{jabber:iq:roster}query")
        attributes = {"jid": jid}
        if jid in wanted:
            attributes["name"] = jid.split("@")[0]
        else:
            attributes["subscription"] = "remove"
        ET.SubElement(query, "{jabber:iq:roster}item", attributes)
        iq.append(query)
        await iq.send(timeout=60)
    client.disconnect()
    print("ROSTER", flush=True)


async def serve(user, autojoin):
    client = await connect(user, "room", ["xep_0030", "xep_0004", "xep_0045", "xep_0115", "xep_0153", "xep_0199"])
    # The unlocking of rooms this occupant made, not yet answered.
    unlocking = []
    # The joins under way: room -> (nick, future set once the room answers).
    entering = {}

    def invited(message):
        x = message.xml.find(f"{{{MUC_USER}}}x")
        invite = x.find(f"{{{MUC_USER}}}invite") if x is not None else None
        secret = x.find(f"{{{MUC_USER}}}password") if x is not None else None
        password = secret.text if secret is not None and secret.text else ""
        emit(event="invited", room=str(message["from"].bare),
             inviter=invite.get("from") if invite is not None else "", password=password)
        if autojoin:
            client.plugin["xep_0045"].join_muc(message["from"].bare, user, password=password)

    def room_message(message):
        if message["type"] == "groupchat" and message["body"]:
            emit(event="message", room=str(message["from"].bare), nick=message["from"].resource,
                 body=message["body"])

    def room_presence(presence):
        x = presence.xml.find(f"{{{MUC_USER}}}x")
        codes = [int(s.get("code", "0")) for s in x.findall(f"{{{MUC_USER}}}status")] if x is not None else []
        item = x.find(f"{{{MUC_USER}}}item") if x is not None else None
        emit(event="presence", room=str(presence["from"].bare), nick=presence["from"].resource,
             type=presence["type"], codes=codes, jid=item.get("jid", "") if item is not None else "")
        pending = entering.get(str(presence["from"].bare))
        if pending and (110 in codes or presence["from"].resource == pending[0]) and not pending[1].done():
            pending[1].set_result(True)
        if 201 in codes:
            # A room we made: accepted as it is (an instant room), unlocked.
            # Until the server has taken that, others are refused the room
            # ("item-not-found"), so a command ends only once it is answered.
            iq = client.make_iq_set(ito=presence["from"].bare)
            query = ET.Element("{http://jabber.org/protocol/muc#owner}query")
            ET.SubElement(query, "{jabber:x:data}x", {"type": "submit"})
            iq.append(query)
            unlocking.append(asyncio.ensure_future(iq.send(timeout=60)))

    def presence_error(presence):
        if presence["from"].domain.startswith("conference."):
            emit(event="error", room=str(presence["from"].bare), condition=presence["error"]["condition"])
            pending = entering.get(str(presence["from"].bare))
            if pending and not pending[1].done():
                pending[1].set_result(False)

    client.add_event_handler("groupchat_invite", invited)
    client.add_event_handler("groupchat_message", room_message)
    client.add_event_handler("groupchat_presence", room_presence)
    client.add_event_handler("presence_error", presence_error)
    # A contact request reaching this user (answered as slixmpp does by
    # default, by consenting).
    client.add_event_handler("presence_subscribe",
                             lambda presence: emit(event="subscribe", sender=str(presence["from"].bare)))
    client.send_presence()
    print("READY", flush=True)
    reader = asyncio.StreamReader()
    await asyncio.get_event_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    muc = client.plugin["xep_0045"]
    while True:
        line = (await reader.readline()).decode().strip()
        if not line or line == "quit":
            break
        words = line.split()
        if words[0] == "join":
            # Done once the room has answered: this occupant is in (a room it
            # made also unlocked, below) or was refused.
            entered = asyncio.get_event_loop().create_future()
            entering[words[1]] = (words[2], entered)
            muc.join_muc(words[1], words[2], password=words[3] if len(words) > 3 else "")
            try:
                await asyncio.wait_for(entered, 60)
            except asyncio.TimeoutError:
                print(f"no answer from {words[1]}", file=sys.stderr, flush=True)
            entering.pop(words[1], None)
        elif words[0] == "say":
            client.send_message(mto=words[1], mbody=" ".join(words[2:]), mtype="groupchat")
        elif words[0] == "leave":
            muc.leave_muc(words[1], words[2])
        elif words[0] == "invite":
            muc.invite(words[1], words[2])
        elif words[0] == "kick":
            iq = client.make_iq_set(ito=words[1])
            query = ET.Element("{http://jabber.org/protocol/muc#admin}query")
            ET.SubElement(query, "{http://jabber.org/protocol/muc#admin}item", {"nick": words[2], "role": "none"})
            iq.append(query)
            await iq.send(timeout=10)
        elif words[0] == "configure":
            iq = client.make_iq_set(ito=words[1])
            query = ET.Element("{http://jabber.org/protocol/muc#owner}query")
            form = ET.SubElement(query, "{jabber:x:data}x", {"type": "submit"})
            for var, value in (("FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig"),
                               ("muc#roomconfig_roomname", " ".join(words[2:])),
                               ("muc#roomconfig_enablearchiving", "1")):
                field = ET.SubElement(form, "{jabber:x:data}field", {"var": var})
                ET.SubElement(field, "{jabber:x:data}value").text = value
            iq.append(query)
            await iq.send(timeout=60)
        # A ping round trip: what was sent has reached the server, and the
        # room's answers sent before it (a new room's 201) have arrived.
        await client.plugin["xep_0199"].ping(client.boundjid.domain, timeout=60)
        # A room made by this command is open to others once DONE is said.
        while unlocking:
            try:
                await unlocking.pop(0)
            except Exception as error:  # the test sees the room stay locked
                print(f"unlocking failed: {error!r}", file=sys.stderr, flush=True)
        print("DONE " + line, flush=True)
    client.disconnect()


if action == "roster":
    asyncio.get_event_loop().run_until_complete(set_roster(sys.argv[3], sys.argv[4:]))
elif action == "serve":
    asyncio.get_event_loop().run_until_complete(serve(sys.argv[3], len(sys.argv) > 4 and sys.argv[4] == "autojoin"))
