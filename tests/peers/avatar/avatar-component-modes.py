#!/usr/bin/python3
"""The avatar component ("velmora:avatar") with the answers the ordinary one
(components/avatar_service.py) never gives, for live tests.

  --refuse CONDITION     every avatar request is answered with that stanza
                         error (type cancel), e.g. "item-not-found"; prints
                         {"refused": JID, "condition": CONDITION}
  --silent-upload-url    upload-address requests are never answered; prints
                         {"unanswered": JID}

Every avatar request also prints {"asked": JID, "width": W, "height": H,
"md5": MD5 or ""}. Everything else is the ordinary component's.
"""
import ibbsteps
from avatar_service import NS_AVATAR, AvatarService, parser
from component_base import parse_args, run

parser.add_argument("--refuse", default="")
parser.add_argument("--silent-upload-url", action="store_true")


class AvatarServiceModes(AvatarService):
    async def _avatar_request(self, iq):
        asked = iq.xml.find("{%s}avatar" % NS_AVATAR)
        ibbsteps.record(asked=asked.get("jid", ""), width=asked.get("width", ""),
                        height=asked.get("height", ""), md5=asked.get("md5", ""))
        if self.args.refuse:
            reply = iq.reply(clear=True)
            reply["type"] = "error"
            reply["error"]["type"] = "cancel"
            reply["error"]["condition"] = self.args.refuse
            reply.send()
            ibbsteps.record(refused=str(iq["from"]), condition=self.args.refuse)
            return
        await super()._avatar_request(iq)

    async def _upload_url_request(self, iq):
        if self.args.silent_upload_url:
            ibbsteps.record(unanswered=str(iq["from"]))
            return
        await super()._upload_url_request(iq)


if __name__ == "__main__":
    run(AvatarServiceModes(parse_args(parser)))
