#!/usr/bin/python3
"""Records what a Prosody server and a slixmpp peer send a client, for the
translators' canned stanzas: the roster answer with three contacts, the
roster pushes, a push forged by another user and the peer's presence with
the service's capability tokens.

  record-traffic.py <prosody.env> <output folder>

Run against the live-test Prosody (tests/peers/prosody-fixture.sh); writes
one file per stanza kind into the output folder.
"""
import asyncio
import logging
import sys
from pathlib import Path

import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "peers", "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
out = Path(sys.argv[2])
out.mkdir(parents=True, exist_ok=True)
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)

CAPS = "velmora-pc jingle-v1 voice-v1 groupchat-v1 velmora-ack"


def client(user, resource):
    c = slixmpp.ClientXMPP(f"{user}@{domain}/{resource}", passwords[user])
    c.ca_certs = env["VELMORA_TEST_CA"]
    c.auto_authorize = True
    c.auto_subscribe = True
    return c


async def main():
    received = []
    alice = client("alice", "desk")
    bob = client("bob", "laptop")
    alice.add_filter("in", lambda stanza: received.append(str(stanza)) or stanza)
    for c in (alice, bob):
        started = asyncio.Event()
        c.add_event_handler("session_start", lambda _e, s=started: s.set())
        c.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
        await asyncio.wait_for(started.wait(), 20)

    # Bob announces himself with the service's capability tokens.
    presence = bob.make_presence(pstatus="Lunch", pshow="away", ppriority="3")
    caps = ET.Element("{http://jabber.org/protocol/caps}c",
                      {"node": "velmora:caps", "ver": "0.1", "ext": CAPS})
    presence.append(caps)
    await bob.get_roster()

    await alice.get_roster()
    for contact, name, groups in (("bob", "Bob", ["Friends"]), ("carol", None, []), ("dave", "Dave", ["Work"])):
        await alice.update_roster(f"{contact}@{domain}", name=name, groups=groups)
    alice.send_presence()
    alice.send_presence_subscription(pto=f"bob@{domain}")
    await asyncio.sleep(1)
    presence.send()
    await asyncio.sleep(1)
    # A second resource of Alice's loads the whole roster afresh.
    desk2 = client("alice", "desk2")
    desk2_received = []
    desk2.add_filter("in", lambda stanza: desk2_received.append(str(stanza)) or stanza)
    started = asyncio.Event()
    desk2.add_event_handler("session_start", lambda _e: started.set())
    desk2.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
    await asyncio.wait_for(started.wait(), 20)
    await desk2.get_roster()
    roster = [s for s in desk2_received if s.startswith("<iq") and 'type="result"' in s and "jabber:iq:roster" in s]

    # Bob tries to push a contact into Alice's roster.
    forged = bob.make_iq_set(ito=f"alice@{domain}/desk")
    query = ET.Element("{jabber:iq:roster}query")
    ET.SubElement(query, "{jabber:iq:roster}item", {"jid": f"mallory@{domain}", "subscription": "both"})
    forged.append(query)
    try:
        await forged.send(timeout=3)
    except Exception:
        pass
    await asyncio.sleep(1)

    def pick(test):
        return [s for s in received if test(s)]

    (out / "roster-result.xml").write_text((roster[-1] if roster else "") + "\n")
    pushes = pick(lambda s: s.startswith("<iq") and "jabber:iq:roster" in s and 'type="set"' in s)
    (out / "roster-pushes.xml").write_text("\n".join(p for p in pushes if f'from="bob@' not in p) + "\n")
    (out / "forged-push.xml").write_text("\n".join(p for p in pushes if f'from="bob@' in p) + "\n")
    presences = pick(lambda s: s.startswith("<presence") and "velmora:caps" in s)
    (out / "peer-presence.xml").write_text((presences[-1] if presences else "") + "\n")
    for c in (alice, bob, desk2):
        c.disconnect()
    await asyncio.sleep(0.5)


asyncio.get_event_loop().run_until_complete(main())
