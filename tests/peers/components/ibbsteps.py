"""In-band transfer steps shared by the avatar-service component and the
raw-iq client: each line read from standard input is one JSON job that
sends iq sets to a client and records every reply as a JSON line.

A job: {"to": JID, "sid": SID, "steps": [{"xml": "<open .../>"}, ...]}
sends one iq set per step whose payload is the step's XML ("{sid}" is
replaced by the job's sid) and prints {"step": i, "type": "result"|"error",
"condition": ...}, then {"done": JOB-ID}. A job may also carry "push": the
Base64 of a file, with "name", "mime" and "block_size", pushed the standard
way: an offer (XEP-0095/0096), then an in-band bytestream (XEP-0047), or
"random": a size of random bytes pushed so; it prints {"pushed": SID,
"ok": true|false, "seconds": S, "sha256": HEX}.
"""
import asyncio
import base64
import hashlib
import os
import json
import sys
import time
import xml.etree.ElementTree as ET

from slixmpp.exceptions import IqError, IqTimeout
from slixmpp.plugins.xep_0096.stanza import File

from timescale import scaled

NS_IBB = "http://jabber.org/protocol/ibb"


def record(**fields):
    print(json.dumps(fields, sort_keys=True), flush=True)


NS_STANZAS = "{urn:ietf:params:xml:ns:xmpp-stanzas}"


def condition_of(iq):
    """The condition of an error reply, read from the XML itself: a reply
    relayed from a client stream carries its error element in the client's
    namespace, which slixmpp's component does not look for."""
    for element in iq.xml.iter():
        if element.tag == "error" or element.tag.endswith("}error"):
            for child in element:
                if child.tag.startswith(NS_STANZAS) and child.tag != NS_STANZAS + "text":
                    return child.tag[len(NS_STANZAS):]
    return iq["error"]["condition"]


async def send_step(xmpp, to, ifrom, payload, timeout=15):
    iq = xmpp.make_iq_set(ito=to, ifrom=ifrom)
    iq.append(ET.fromstring(payload))
    try:
        await iq.send(timeout=scaled(timeout))
        return "result", ""
    except IqError as error:
        return "error", condition_of(error.iq)
    except IqTimeout:
        return "timeout", ""


async def push(xmpp, to, ifrom, sid, data, name, mime, block_size, sent=None):
    """The standard way: offer, open, every block, close. With sent, only
    that many bytes of the offered data go before the close."""
    try:
        # The file-transfer profile's offer, its method given as a form
        # option (slixmpp 1.8's request_file_transfer passes bare strings).
        offered = File()
        offered["name"] = name
        offered["size"] = len(data)
        await xmpp["xep_0095"].offer(to, sid=sid, mime_type=mime, profile=File.namespace, payload=offered,
                                     methods=[{"value": NS_IBB}], ifrom=ifrom, timeout=scaled(30))
        stream = await xmpp["xep_0047"].open_stream(to, sid=sid, block_size=block_size, ifrom=ifrom, timeout=scaled(30))
        await stream.sendall(data if sent is None else data[:sent], timeout=scaled(60))
        await stream.close(timeout=scaled(30))
        return True
    except (IqError, IqTimeout) as error:
        record(push_error=str(error), xml=str(getattr(error, "iq", "")))
        return False


async def run_job(xmpp, ifrom, job):
    to = job["to"]
    sid = job.get("sid", "")
    if "push" in job or "random" in job:
        data = base64.b64decode(job["push"]) if job.get("push") else b""
        if "random" in job:
            data = os.urandom(int(job["random"]))
        started = time.monotonic()
        ok = await push(xmpp, to, ifrom, sid, data, job.get("name", "picture.png"), job.get("mime", "image/png"),
                        int(job.get("block_size", 4096)))
        record(pushed=sid, ok=ok, seconds=time.monotonic() - started, sha256=hashlib.sha256(data).hexdigest())
    if "notice" in job:
        # The notice that the user's own picture changed (sent by the
        # component, or by whoever the job names as sender).
        message = xmpp.make_message(mto=to, mfrom=job.get("from", ifrom))
        avatar = ET.Element("{velmora:avatar}avatar", {"md5": job["notice"]})
        message.append(avatar)
        message.send()
        record(notice=job["notice"])
    for index, step in enumerate(job.get("steps", [])):
        kind, condition = await send_step(xmpp, to, ifrom, step["xml"].replace("{sid}", sid))
        record(step=index, type=kind, condition=condition)
    record(done=job.get("id", sid))


def watch_stdin(xmpp, ifrom):
    """Runs every job read from standard input, one after the other."""
    loop = asyncio.get_event_loop()
    queue = asyncio.Queue()

    def readable():
        line = sys.stdin.readline()
        if not line:
            loop.remove_reader(sys.stdin.fileno())
            return
        if line.strip():
            queue.put_nowait(json.loads(line))

    async def worker():
        while True:
            job = await queue.get()
            await run_job(xmpp, ifrom(), job)

    loop.add_reader(sys.stdin.fileno(), readable)
    loop.create_task(worker())
