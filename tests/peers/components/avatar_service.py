#!/usr/bin/python3
"""The service's avatar component ("velmora:avatar") for live tests.

An avatar request (iq get <avatar xmlns='velmora:avatar' jid=.../>) is
answered with the MD5 of the picture given by --picture and a fresh stream
id, then the picture is pushed to the requester on that stream id: an offer
(XEP-0095/0096) and an in-band bytestream (XEP-0047). It prints
{"request": JID, "sid": SID, "md5": MD5} and {"pushed": SID, "ok": ...}.
Jobs read from standard input (see ibbsteps.py) send raw in-band requests.
"""
import argparse
import asyncio
import hashlib
import uuid
import xml.etree.ElementTree as ET

import loopback_only  # noqa: F401  (streams connect to loopback without name lookups)
from slixmpp.xmlstream.handler import CoroutineCallback
from slixmpp.xmlstream.matcher import MatchXPath

import ibbsteps
from component_base import ComponentBase, parse_args, run
from timescale import scaled

NS_AVATAR = "velmora:avatar"

parser = argparse.ArgumentParser()
parser.add_argument("--picture", default="")
parser.add_argument("--mime", default="image/png")
parser.add_argument("--block-size", type=int, default=4096)
parser.add_argument("--upload-url", default="")
parser.add_argument("--cut", action="store_true", help="close every stream after half the picture")


class AvatarService(ComponentBase):
    def __init__(self, args):
        super().__init__(args)
        self.register_plugin("xep_0030")
        self.register_plugin("xep_0020")
        self.register_plugin("xep_0095")
        self.register_plugin("xep_0096")
        self.register_plugin("xep_0047")
        self.picture = b""
        if args.picture:
            with open(args.picture, "rb") as picture:
                self.picture = picture.read()
        self.register_handler(CoroutineCallback(
            "avatar request",
            MatchXPath("{%s}iq/{%s}avatar" % (self.default_ns, NS_AVATAR)),
            self._avatar_request))
        self.register_handler(CoroutineCallback(
            "upload address request",
            MatchXPath("{%s}iq/{%s}uploadurl" % (self.default_ns, NS_AVATAR)),
            self._upload_url_request))

    async def started(self):
        ibbsteps.watch_stdin(self, lambda: self.boundjid)

    async def _avatar_request(self, iq):
        if iq["type"] != "get":
            iq.reply(clear=True).send()
            return
        sid = str(uuid.uuid4())
        md5 = hashlib.md5(self.picture).hexdigest()
        reply = iq.reply(clear=True)
        answer = ET.Element("{%s}avatar" % NS_AVATAR, {"md5": md5, "sid": sid})
        reply.append(answer)
        reply.send()
        ibbsteps.record(request=str(iq["from"]), sid=sid, md5=md5)
        asyncio.ensure_future(self._push(iq["from"], sid))

    async def _upload_url_request(self, iq):
        reply = iq.reply(clear=True)
        answer = ET.Element("{%s}uploadurl" % NS_AVATAR)
        answer.text = self.args.upload_url
        reply.append(answer)
        reply.send()
        ibbsteps.record(uploadurl=str(iq["from"]))

    async def _push(self, requester, sid):
        # The client registers the stream id when the answer arrives; give
        # its event loop a turn before the offer (longer on a loaded machine).
        await asyncio.sleep(scaled(0.05))
        ok = await ibbsteps.push(self, requester, self.boundjid, sid, self.picture, "picture.png",
                                 self.args.mime, self.args.block_size,
                                 sent=len(self.picture) // 2 if self.args.cut else None)
        ibbsteps.record(pushed=sid, ok=ok)


if __name__ == "__main__":
    run(AvatarService(parse_args(parser)))
