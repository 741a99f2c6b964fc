"""Streams of the test peers connect to the address they were given, with no
name lookup.

slixmpp resolves the stream's domain before it connects even when the caller
gives it an address (for a client given an address that domain is empty), and
that question goes to the system's resolver, off this machine. The peers of
the tests talk to loopback only: importing this module answers every lookup
with nothing, so the stream connects to the address it was given, and refuses
an address that is not loopback.
"""
import ipaddress

from slixmpp.xmlstream import XMLStream


async def _loopback_records(self, domain, port=None):
    # No answer: the stream connects to the address it was given, as it does
    # when a lookup finds nothing.
    host = self.address[0]
    if not ipaddress.ip_address(host.strip("[]")).is_loopback:
        raise ValueError("a test peer connects to loopback only, not to %r" % host)
    return []


XMLStream.get_dns_records = _loopback_records
