#!/usr/bin/python3
"""A scripted IM gateway ("icq.") on the test Prosody (XEP-0100).

Registration (jabber:iq:register) is taken for any user name but "wrong",
which is answered and then refused with an error presence of code 401. A
registered user's available presence is answered with the gateway's own; a
subscription request is approved and returned, followed by the gateway's
available presence. With --refuse-unregister a
registration removal is refused with "not-allowed". Prints one JSON line
per request: {"event": "register"|"unregister", "username": ...}.

As a Facebook gateway: --connect-url URL answers the connect-address query
("velmora:facebook:connect") with that text, --connect-error with an error
(each query prints {"event": "connect"}); --deprecated marks every available
presence of the gateway with <deprecated/> (the older Facebook gateway).
"""
import argparse

from component_base import ComponentBase, parse_args, run
import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream import ET

REGISTER = "jabber:iq:register"
FACEBOOK_CONNECT = "velmora:facebook:connect"

parser = argparse.ArgumentParser()
parser.add_argument("--refuse-unregister", action="store_true")
# SIP-style login ids (user@domain/server): refuse by the user part alone.
parser.add_argument("--refuse-node", action="store_true")
parser.add_argument("--connect-url", default=None)
parser.add_argument("--connect-error", action="store_true")
parser.add_argument("--deprecated", action="store_true")
args = parse_args(parser)


class IcqGateway(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.registered = {}
        self.register_handler_iq()
        self.add_event_handler("presence_available", self.on_available)
        self.add_event_handler("presence_subscribe", self.on_subscribe)

    def register_handler_iq(self):
        from slixmpp.xmlstream.handler import Callback
        from slixmpp.xmlstream.matcher import StanzaPath
        self.register_handler(Callback("register", StanzaPath("iq@type=set"), self.on_iq_set))
        self.register_handler(Callback("register-get", StanzaPath("iq@type=get"), self.on_iq_get))

    def on_iq_get(self, iq):
        if iq.xml.find("{%s}query" % FACEBOOK_CONNECT) is not None:
            self.answer_connect(iq)
            return
        query = iq.xml.find("{%s}query" % REGISTER)
        if query is None:
            return
        reply = iq.reply()
        answer = ET.Element("{%s}query" % REGISTER)
        user = self.registered.get(iq["from"].bare)
        if user:
            ET.SubElement(answer, "{%s}registered" % REGISTER)
            ET.SubElement(answer, "{%s}username" % REGISTER).text = user
        reply.append(answer)
        reply.send()

    def on_iq_set(self, iq):
        query = iq.xml.find("{%s}query" % REGISTER)
        if query is None:
            return
        bare = iq["from"].bare
        if query.find("{%s}remove" % REGISTER) is not None:
            self.record(event="unregister", user=bare)
            if args.refuse_unregister:
                error = iq.reply()
                error["type"] = "error"
                error["error"]["condition"] = "not-allowed"
                error["error"]["type"] = "cancel"
                error.send()
                return
            self.registered.pop(bare, None)
            iq.reply().send()
            return
        username = query.findtext("{%s}username" % REGISTER) or ""
        self.record(event="register", username=username)
        iq.reply().send()
        refused = username.split("@", 1)[0] if args.refuse_node else username
        if refused == "wrong":
            # To the session that registered: the server drops an error
            # presence to a bare address.
            presence = self.make_presence(pto=iq["from"], ptype="error")
            error = ET.SubElement(presence.xml, "error", {"type": "auth", "code": "401"})
            ET.SubElement(error, "{urn:ietf:params:xml:ns:xmpp-stanzas}not-authorized")
            presence.send()
            return
        self.registered[bare] = username
        # To the registering session too: it may not have announced itself to
        # the server yet, and then a presence to the bare address is dropped.
        self.send_presence(pto=iq["from"])
        self.send_presence(pto=bare)

    def answer_connect(self, iq):
        self.record(event="connect", user=iq["from"].bare)
        if args.connect_error or args.connect_url is None:
            error = iq.reply()
            error["type"] = "error"
            error["error"]["condition"] = "service-unavailable"
            error["error"]["type"] = "cancel"
            error.send()
            return
        reply = iq.reply()
        answer = ET.Element("{%s}query" % FACEBOOK_CONNECT)
        answer.text = args.connect_url
        reply.append(answer)
        reply.send()

    def send_presence(self, *a, **kw):
        if args.deprecated and kw.get("ptype") in (None, "available"):
            presence = self.make_presence(*a, **kw)
            ET.SubElement(presence.xml, "deprecated")
            presence.send()
            return
        super().send_presence(*a, **kw)

    def on_available(self, presence):
        if presence["from"].bare in self.registered:
            self.send_presence(pto=presence["from"].bare)

    def on_subscribe(self, presence):
        self.record(event="subscribe", user=presence["from"].bare)
        self.send_presence(pto=presence["from"].bare, ptype="subscribed")
        self.send_presence(pto=presence["from"].bare, ptype="subscribe")
        self.send_presence(pto=presence["from"].bare)


run(IcqGateway(args))
