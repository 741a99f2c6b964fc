#!/usr/bin/python3
"""The service's file store ("saf.<domain>") as far as uploads go: takes the
stream-initiation offer (XEP-0095/0096 with XEP-0033 recipients), the
in-band bytestream open, data blocks and close (XEP-0047), reassembles the
file and prints one JSON line per event:

  {"event": "start", "sid", "id", "from", "name", "size", "desc", "message", "recipients": [...]}
  {"event": "open", "sid", "block_size"}
  {"event": "data", "sid", "seq", "bytes"}          (not with --quiet)
  {"event": "close", "sid", "bytes", "sha256", "blocks", "max_block", "seqs_ok", "bad_base64"}
  {"event": "refused", "what", "sid", "seq"}       (an answer refused on purpose)
  {"event": "ignored", "what", "sid"}              (a request left unanswered on purpose)

A stream opened without an offer (a plain XEP-0047 sender) is taken too.
Options choose a failure: refuse the offer with a condition, leave it
unanswered, refuse block k, answer the close with an error.
"""
import argparse
import base64
import binascii
import hashlib

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import StanzaPath

from component_base import ComponentBase, parse_args, run

SI = "{http://jabber.org/protocol/si}"
FT = "{http://jabber.org/protocol/si/profile/file-transfer}"
ADDRESS = "{http://jabber.org/protocol/address}"
IBB = "{http://jabber.org/protocol/ibb}"
DATA_FORMS = "{jabber:x:data}"


class Stream:
    def __init__(self, sid):
        self.sid = sid
        self.data = bytearray()
        self.blocks = 0
        self.max_block = 0
        self.next_seq = 0
        self.seqs_ok = True
        self.bad_base64 = False


class FilestoreService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.streams = {}
        self.register_handler(Callback("filestore iq", StanzaPath("iq"), self._iq))

    def _error(self, iq, condition, kind="modify"):
        reply = iq.reply(clear=True)
        reply["type"] = "error"
        reply["error"]["condition"] = condition
        reply["error"]["type"] = kind
        reply["error"]["text"] = "refused on purpose"
        reply.send()

    def _iq(self, iq):
        if iq["type"] != "set":
            if iq["type"] == "get":
                self._error(iq, "feature-not-implemented", "cancel")
            return
        payload = None
        for child in iq.xml:
            payload = child
            break
        if payload is None:
            self._error(iq, "bad-request")
            return
        tag = payload.tag
        if tag == SI + "si":
            self._offer(iq, payload)
        elif tag == IBB + "open":
            self._open(iq, payload)
        elif tag == IBB + "data":
            self._data(iq, payload)
        elif tag == IBB + "close":
            self._close(iq, payload)
        else:
            self._error(iq, "feature-not-implemented", "cancel")

    def _offer(self, iq, si):
        sid = si.get("id", "")
        recipients = []
        addresses = si.find(ADDRESS + "addresses")
        if addresses is not None:
            for address in addresses.findall(ADDRESS + "address"):
                recipients.append({"type": address.get("type"), "jid": address.get("jid")})
        file = si.find(FT + "file")
        name = size = desc = None
        message = False
        if file is not None:
            name = file.get("name")
            size = file.get("size")
            desc_element = file.find(FT + "desc")
            desc = (desc_element.text or "") if desc_element is not None else None
            for field in file.iter(DATA_FORMS + "field"):
                if field.get("var") == "tags":
                    message = any((value.text or "") == "message" for value in field.iter(DATA_FORMS + "value"))
        methods = [value.text for value in si.iter(DATA_FORMS + "value")
                   if value.text and value.text.startswith("http://")]
        self.record(event="start", sid=sid, id=iq["id"], **{"from": str(iq["from"])}, name=name, size=size,
                    desc=desc, message=message, recipients=recipients, methods=methods)
        if self.args.silent_start:
            self.record(event="ignored", what="start", sid=sid)
            return
        if self.args.refuse_start:
            self.record(event="refused", what="start", sid=sid, seq=None)
            self._error(iq, self.args.refuse_start)
            return
        self.streams[sid] = Stream(sid)
        iq.reply(clear=True).send()

    def _open(self, iq, open_element):
        sid = open_element.get("sid", "")
        self.streams.setdefault(sid, Stream(sid))
        self.record(event="open", sid=sid, block_size=open_element.get("block-size"))
        iq.reply(clear=True).send()

    def _data(self, iq, data):
        sid = data.get("sid", "")
        stream = self.streams.get(sid)
        if stream is None:
            self._error(iq, "item-not-found", "cancel")
            return
        seq = int(data.get("seq", "-1"))
        text = (data.text or "").strip()
        try:
            block = base64.b64decode(text, validate=True)
        except (binascii.Error, ValueError):
            stream.bad_base64 = True
            block = b""
        if seq != stream.next_seq:
            stream.seqs_ok = False
        stream.next_seq = seq + 1
        if not self.args.quiet:
            self.record(event="data", sid=sid, seq=seq, bytes=len(block))
        if self.args.refuse_block is not None and seq == self.args.refuse_block:
            self.record(event="refused", what="data", sid=sid, seq=seq)
            self._error(iq, self.args.refuse_condition, "cancel")
            return
        stream.blocks += 1
        stream.max_block = max(stream.max_block, len(block))
        stream.data += block
        iq.reply(clear=True).send()

    def _close(self, iq, close):
        sid = close.get("sid", "")
        stream = self.streams.pop(sid, None) or Stream(sid)
        self.record(event="close", sid=sid, bytes=len(stream.data),
                    sha256=hashlib.sha256(bytes(stream.data)).hexdigest(), blocks=stream.blocks,
                    max_block=stream.max_block, seqs_ok=stream.seqs_ok, bad_base64=stream.bad_base64)
        if self.args.refuse_close:
            self._error(iq, "bad-request")
            return
        iq.reply(clear=True).send()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--refuse-start", metavar="CONDITION", help="refuse every offer with this condition")
    parser.add_argument("--silent-start", action="store_true", help="leave every offer unanswered")
    parser.add_argument("--refuse-block", type=int, metavar="K", help="refuse the block with sequence number K")
    parser.add_argument("--refuse-condition", default="not-acceptable")
    parser.add_argument("--refuse-close", action="store_true", help="answer the close with an error")
    parser.add_argument("--quiet", action="store_true", help="no line per data block")
    run(FilestoreService(parse_args(parser)))
