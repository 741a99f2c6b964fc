#!/usr/bin/python3
"""A chat partner for the chat live tests and the chat benchmark (slixmpp).

  chat-peer.py <prosody.env> <user> <resource> [--no-auto-ack] [--quiet]

Signs in, prints "READY", then one JSON line for every message that reaches
it: from, to, type, id, body, thread, the chat state, the receipt element
("request", "received" or "on-sender-server") with its id, and the delay
stamp. With auto-ack (the default) every message that asks for a receipt is
answered with XEP-0184 "received" naming its id. Commands on standard input,
one a line:
  send <to> <id> <body...>   a chat message with body, "active" and a receipt request
  state <to> <state>         a chat-state notice only
  raw <xml>                  the stanza as given (a test's own canned form)
  ack on|off                 switches the automatic receipts
  flood <to> <count> [<prefix> [<window>]]  sends count texts with requests
                             ("<prefix>-<n>" ids), at most window awaiting receipts
  count                      prints {"event": "count", ...} with what arrived
  wait <texts> <receipts>    prints the same once at least that many texts and
                             receipts arrived since the start, waiting asleep
  cpu                        prints {"event": "cpu", "seconds": ..., ...}: the
                             processor time this process used so far (all its
                             threads) with the counts, for a benchmark's reading
  quit
"""
import asyncio
import json
import logging
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "components"))
import loopback_only  # noqa: E402,F401  (streams connect to loopback without name lookups)
import slixmpp
from slixmpp.xmlstream import ET

env = dict(line.split("=", 1) for line in Path(sys.argv[1]).read_text().split("\n") if "=" in line)
user, resource = sys.argv[2], sys.argv[3]
auto_ack = "--no-auto-ack" not in sys.argv
quiet = "--quiet" in sys.argv
domain = env["VELMORA_TEST_DOMAIN"]
passwords = dict(a.split(":", 1) for a in env["VELMORA_TEST_ACCOUNTS"].split())
logging.basicConfig(level=logging.ERROR)

RECEIPTS = "urn:xmpp:receipts"
STATES = "http://jabber.org/protocol/chatstates"
DELAY = "urn:xmpp:delay"
counts = {"texts": 0, "received": 0, "acks": 0}


def out(obj):
    print(json.dumps(obj), flush=True)


class Peer(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(f"{user}@{domain}/{resource}", passwords[user])
        self.ca_certs = env["VELMORA_TEST_CA"]
        self.add_event_handler("session_start", self.started)
        # Every message, bodiless receipts and chat states included (the
        # library's own "message" event takes only messages with a body).
        self.register_handler(slixmpp.xmlstream.handler.Callback(
            "every message", slixmpp.xmlstream.matcher.MatchXPath("{jabber:client}message"), self.message))

    async def started(self, _event):
        # Set by every receipt: a flood with a window waits on it, asleep,
        # as a client waits for its socket, rather than polling.
        self.receipt_came = asyncio.Event()
        # Set by every text and receipt, for "wait".
        self.counted = asyncio.Event()
        self.send_presence()
        await self.get_roster()
        # Kept: the loop holds tasks weakly and the stdin reader is held only
        # by this task, so an unreferenced task waiting for a line is
        # collected with its reader and no command is read again.
        self.reading = asyncio.ensure_future(self.commands())
        print("READY", flush=True)

    def message(self, msg):
        xml = msg.xml
        state = next((child.tag.split("}", 1)[1] for child in xml
                      if child.tag.startswith("{" + STATES + "}")), "")
        receipt = next((child for child in xml if child.tag.startswith("{" + RECEIPTS + "}")), None)
        delay = xml.find("{%s}delay" % DELAY)
        body = msg["body"]
        kind = receipt.tag.split("}", 1)[1] if receipt is not None else ""
        if body:
            counts["texts"] += 1
        if kind == "received":
            counts["received"] += 1
            self.receipt_came.set()
        if body or kind == "received":
            self.counted.set()
        if kind == "on-sender-server":
            counts["acks"] += 1
        if not quiet:
            out({"from": str(msg["from"]), "to": str(msg["to"]), "type": xml.get("type", ""),
                 "id": xml.get("id", ""), "body": body, "thread": msg["thread"], "state": state,
                 "receipt": kind, "receiptId": receipt.get("id", "") if receipt is not None else "",
                 "delay": delay.get("stamp", "") if delay is not None else ""})
        if auto_ack and kind == "request" and xml.get("id") and xml.get("type") != "error":
            reply = self.make_message(mto=msg["from"])
            received = ET.Element("{%s}received" % RECEIPTS)
            received.set("id", xml.get("id"))
            reply.append(received)
            reply.send()

    def text(self, to, mid, body):
        msg = self.make_message(mto=to, mbody=body, mtype="chat")
        msg["id"] = mid
        msg.append(ET.Element("{%s}request" % RECEIPTS))
        msg.append(ET.Element("{%s}active" % STATES))
        msg.send()

    async def commands(self):
        global auto_ack
        loop = asyncio.get_event_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = (await reader.readline()).decode()
            if not line:
                break
            words = line.rstrip("\n").split(" ")
            command = words[0]
            if command == "send":
                self.text(words[1], words[2], " ".join(words[3:]))
            elif command == "state":
                msg = self.make_message(mto=words[1], mtype="chat")
                msg.append(ET.Element("{%s}%s" % (STATES, words[2])))
                msg.send()
            elif command == "raw":
                self.send_raw(line[4:].rstrip("\n"))
            elif command == "ack":
                auto_ack = words[1] == "on"
            elif command == "flood":
                prefix = words[3] if len(words) > 3 else "peer"
                window = int(words[4]) if len(words) > 4 else 0
                base = counts["received"]
                for n in range(int(words[2])):
                    # With a window, at most that many texts wait for receipts.
                    while window and n - (counts["received"] - base) >= window:
                        self.receipt_came.clear()
                        await self.receipt_came.wait()
                    self.text(words[1], f"{prefix}-{n}", f"text {n}")
                    if n % 50 == 49:
                        await asyncio.sleep(0)
            elif command == "count":
                out(dict(event="count", **counts))
            elif command == "wait":
                while counts["texts"] < int(words[1]) or counts["received"] < int(words[2]):
                    self.counted.clear()
                    await self.counted.wait()
                out(dict(event="count", **counts))
            elif command == "cpu":
                out(dict(event="cpu", seconds=time.process_time(), **counts))
            elif command == "quit":
                break
            out({"event": "done", "command": command})
        self.disconnect()


peer = Peer()
peer.connect((env["VELMORA_TEST_HOST"], int(env["VELMORA_TEST_C2S_PORT"])))
peer.process(forever=False)
