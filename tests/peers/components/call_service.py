#!/usr/bin/python3
"""A call component of the service ("jingle.<domain>" or "voicemail.<domain>"):
answers a raw-UDP session-initiate with a session-accept that names a UDP
port of its own on 127.0.0.1, and sends every datagram that reaches the port
back to where it came from, as the echo test does (--echo-delay SECONDS
holds each datagram that long first, as a service that plays the caller's
words back after a pause). With --decline it turns
every offer down with a session-terminate (reason decline) instead, as a
callee who does not take the call. As the conference component ("rp.")
it leaves a conference request unanswered, as the service does, and calls
the request's initiator back with a raw-UDP session-initiate of its own:
  {"event": "conference", "from", "initiator", "recipients"}
  {"event": "accepted", "from", "sid"}                 the call-back taken

Printed as JSON lines:
  {"event": "initiate", "from", "sid", "responder", "ip", "port"}  an offer
  {"event": "media", "peer"}                           the first datagram
  {"event": "terminate", "from", "sid"}                the caller hung up

Standard input takes
  offer TO INITIATOR SID   a raw-UDP session-initiate to TO that names
                           INITIATOR (whoever that is) as the caller; its
                           answer is printed as
  {"event": "answer", "id", "type", "condition"}       id "offer-SID"
"""
import argparse
import asyncio
import html
import uuid
import xml.etree.ElementTree as ET

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath, StanzaPath

from component_base import ComponentBase, parse_args, run
from stdin_control import follow_stdin

JINGLE = "urn:xmpp:tmp:jingle"
RTP = "urn:xmpp:tmp:jingle:apps:rtp"
RAW_UDP = "urn:xmpp:tmp:jingle:transports:raw-udp"
RP = "http://velmora.net/protocol/rp"
STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"


def quote(text):
    return html.escape(text or "", quote=True)


class Echo(asyncio.DatagramProtocol):
    # After this many datagrams sent back (two seconds of 20 ms packets) the
    # echo says so once: a test then knows the echo is flowing, whatever the
    # machine's pace.
    ECHOED_MARK = 100

    def __init__(self, service):
        self.service = service
        self.transport = None
        self.seen = set()
        self.sent_back = 0

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        if addr not in self.seen:
            self.seen.add(addr)
            self.service.record(event="media", peer="%s:%d" % addr)
        delay = self.service.args.echo_delay
        if delay > 0:
            asyncio.get_running_loop().call_later(delay, self.send_back, data, addr)
        else:
            self.send_back(data, addr)

    def send_back(self, data, addr):
        if not self.transport.is_closing():
            self.transport.sendto(data, addr)
            self.sent_back += 1
            if self.sent_back == self.ECHOED_MARK:
                self.service.record(event="echoed", datagrams=self.sent_back)


class CallService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.echo = None
        self.register_handler(
            Callback("rp", MatchXPath("{jabber:component:accept}iq/{%s}rp" % RP), self.on_conference))
        self.register_handler(
            Callback("jingle", MatchXPath("{jabber:component:accept}iq/{%s}jingle" % JINGLE), self.on_jingle))
        # Only answers: other iqs keep slixmpp's own reply to what nobody handles.
        for kind in ("result", "error"):
            self.register_handler(Callback("answers " + kind, StanzaPath("iq@type=%s" % kind), self.on_answer))

    async def started(self):
        loop = asyncio.get_running_loop()
        _, self.echo = await loop.create_datagram_endpoint(lambda: Echo(self), local_addr=("127.0.0.1", 0))
        follow_stdin(self, self.on_line)

    def on_line(self, line):
        word, _, rest = line.partition(" ")
        if word != "offer":
            return
        to, initiator, sid = rest.split()
        port = self.echo.transport.get_extra_info("sockname")[1]
        self.send_raw(
            "<iq type='set' id='offer-%s' to='%s' from='%s'>"
            "<jingle xmlns='%s' action='session-initiate' initiator='%s' sid='%s'>"
            "<content creator='initiator' name='%s' senders='both'>"
            "<description xmlns='%s' media='audio'><payload-type id='0' name='PCMU' clockrate='8000'/></description>"
            "<transport xmlns='%s'><candidate id='%s' generation='0' ip='127.0.0.1' port='%d'/></transport>"
            "</content></jingle></iq>"
            % (quote(sid), quote(to), quote(self.boundjid.full), JINGLE, quote(initiator), quote(sid),
               quote(initiator), RTP, RAW_UDP, uuid.uuid4().hex[:8], port))

    def on_answer(self, iq):
        if iq["type"] not in ("result", "error") or not iq["id"].startswith("offer-"):
            return
        condition = ""
        error = iq.xml.find("{jabber:component:accept}error")
        if error is not None:
            for child in error:
                if child.tag.startswith("{%s}" % STANZAS):
                    condition = child.tag.split("}", 1)[1]
        self.record(event="answer", id=iq["id"], type=iq["type"], condition=condition)

    def on_conference(self, iq):
        rp = iq.xml.find("{%s}rp" % RP)
        initiator = rp.find("{%s}initiator" % RP)
        recipients = [r.text or "" for r in rp.findall("{%s}recipient" % RP)]
        self.record(event="conference", initiator=initiator.text if initiator is not None else "",
                    recipients=recipients, **{"from": iq["from"].full})
        caller = iq["from"].full
        port = self.echo.transport.get_extra_info("sockname")[1]
        me = iq["to"].full
        self.send_raw(
            "<iq type='set' id='%s' to='%s' from='%s'>"
            "<jingle xmlns='%s' action='session-initiate' initiator='%s' responder='%s' sid='%s'>"
            "<content creator='initiator' name='%s' senders='both'>"
            "<description xmlns='%s' media='audio'><payload-type id='0' name='PCMU' clockrate='8000'/></description>"
            "<transport xmlns='%s'><candidate id='%s' generation='0' ip='127.0.0.1' port='%d'/></transport>"
            "</content></jingle></iq>"
            % (uuid.uuid4().hex[:10], quote(caller), quote(me), JINGLE, quote(me), quote(caller),
               str(uuid.uuid4().int % 4000000000), quote(me), RTP, RAW_UDP, uuid.uuid4().hex[:8], port))

    def on_jingle(self, iq):
        try:
            self.answer(iq)
        except Exception as error:  # shown to the test rather than lost
            import traceback
            self.record(event="fault", text=traceback.format_exc())
            raise

    def answer(self, iq):
        if iq["type"] != "set":
            return
        jingle = iq.xml.find("{%s}jingle" % JINGLE)
        action, sid = jingle.get("action"), jingle.get("sid")
        sender = iq["from"].full
        self.send_raw("<iq type='result' id='%s' to='%s' from='%s'/>"
                      % (quote(iq["id"]), quote(sender), quote(iq["to"].full)))
        if action == "session-initiate":
            content = jingle.find("{%s}content" % JINGLE)
            candidate = content.find("{%s}transport/{%s}candidate" % (RAW_UDP, RAW_UDP)) if content is not None else None
            self.record(event="initiate", sid=sid, responder=jingle.get("responder") or "", ip=candidate.get("ip") if candidate is not None else "",
                        port=candidate.get("port") if candidate is not None else "", **{"from": sender})
            if self.args.decline:
                self.send_raw(
                    "<iq type='set' id='%s' to='%s' from='%s'>"
                    "<jingle xmlns='%s' action='session-terminate' initiator='%s' sid='%s'>"
                    "<reason><condition><decline/></condition></reason></jingle></iq>"
                    % (uuid.uuid4().hex[:10], quote(sender), quote(iq["to"].full), JINGLE,
                       quote(jingle.get("initiator")), quote(sid)))
                return
            description = content.find("{%s}description" % RTP) if content is not None else None
            port = self.echo.transport.get_extra_info("sockname")[1]
            self.send_raw(
                "<iq type='set' id='%s' to='%s' from='%s'>"
                "<jingle xmlns='%s' action='session-accept' initiator='%s' sid='%s'>"
                "<content creator='initiator' name='%s' senders='both'>%s"
                "<transport xmlns='%s'><candidate id='%s' generation='0' ip='127.0.0.1' port='%d'/></transport>"
                "</content></jingle></iq>"
                % (uuid.uuid4().hex[:10], quote(sender), quote(iq["to"].full), JINGLE, quote(jingle.get("initiator")),
                   quote(sid), quote(content.get("name") if content is not None else ""),
                   ET.tostring(description, encoding="unicode") if description is not None else "",
                   RAW_UDP, uuid.uuid4().hex[:8], port))
        elif action == "session-accept":
            self.record(event="accepted", sid=sid, **{"from": sender})
        elif action == "session-terminate":
            self.record(event="terminate", sid=sid, **{"from": sender})


if __name__ == "__main__":
    options = argparse.ArgumentParser()
    options.add_argument("--decline", action="store_true", help="turn every offer down")
    options.add_argument("--echo-delay", type=float, default=0.0, help="seconds each datagram is held before it goes back")
    run(CallService(parse_args(options)))
