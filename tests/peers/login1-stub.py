#!/usr/bin/python3
"""Plays logind (org.freedesktop.login1) on a private bus standing for the
system bus, for the tests of sleep and wake.

Owns org.freedesktop.login1 on the bus of --address (else the one in
DBUS_SYSTEM_BUS_ADDRESS) and serves /org/freedesktop/login1 with the parts
of org.freedesktop.login1.Manager a client of sleep and wake uses: the
PrepareForSleep(b) signal and Inhibit(ssss) -> h, whose descriptor holds
the lock until the client closes it. The test drives it through
org.velmora.test.Login1 on the same object: Sleep(b) sends PrepareForSleep.
Prints one JSON line per call, signal and released lock, after "ready".

  login1-stub.py [--address ADDRESS]
"""
import argparse
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"
CONTROL = "org.velmora.test.Login1"


def report(kind, **fields):
    fields["kind"] = kind
    print(json.dumps(fields), flush=True)


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")
        self.next_lock = 1
        self.locks = {}

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        if str(mode) not in ("block", "delay"):
            raise dbus.exceptions.DBusException("invalid mode", name="org.freedesktop.DBus.Error.InvalidArgs")
        lock = self.next_lock
        self.next_lock += 1
        # The client keeps the writing end; its closing ends the lock.
        read_end, write_end = os.pipe()
        self.locks[lock] = read_end
        GLib.io_add_watch(read_end, GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_ERR, self.released, lock)
        report("Inhibit", what=str(what), who=str(who), why=str(why), mode=str(mode), lock=lock)
        fd = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return fd

    def released(self, source, condition, lock):
        os.close(self.locks.pop(lock))
        report("Released", lock=lock)
        return False

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        report("PrepareForSleep", start=bool(start))

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def Sleep(self, start):
        self.PrepareForSleep(dbus.Boolean(start))

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def HeldLocks(self):
        return len(self.locks)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default=os.environ.get("DBUS_SYSTEM_BUS_ADDRESS", ""))
    args = parser.parse_args()
    if not args.address:
        print("no bus address (--address or DBUS_SYSTEM_BUS_ADDRESS)", file=sys.stderr)
        return 2

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(args.address)
    manager = Manager(bus)
    name = dbus.service.BusName("org.freedesktop.login1", bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del manager, name
    return 0


if __name__ == "__main__":
    sys.exit(main())
