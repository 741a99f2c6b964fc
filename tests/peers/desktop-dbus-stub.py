#!/usr/bin/python3
"""Plays the desktop's D-Bus services for the platform-layer tests.

Owns the file manager, screen saver, notification and status-notifier
watcher names on the session bus it is started on, answers their calls
and writes one JSON line per call or seen signal to the record file. Lines
written to the control file click the tray items or a notification's
action, hold the notification server's answers back or give its name up.
Prints "ready" once every name is owned.

  desktop-dbus-stub.py RECORD_FILE [--idle-ms N] [--no-notifications]
"""
import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def plain(value):
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, (dbus.Double,)):
        return float(value)
    if isinstance(value, (dbus.Struct, tuple)):
        return [plain(v) for v in value]
    return str(value)


class Recorder:
    def __init__(self, path):
        self.path = path

    def write(self, kind, **fields):
        fields["kind"] = kind
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps(fields) + "\n")


class FileManager(dbus.service.Object):
    def __init__(self, bus, recorder):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.recorder = recorder

    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.recorder.write("ShowItems", uris=plain(uris), startup=str(startup_id))


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, recorder, idle_ms):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.recorder = recorder
        self.idle_ms = idle_ms

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="", out_signature="u")
    def GetSessionIdleTime(self):
        self.recorder.write("GetSessionIdleTime", value=self.idle_ms)
        return dbus.UInt32(self.idle_ms)


class Notifications(dbus.service.Object):
    def __init__(self, bus, recorder):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.recorder = recorder
        self.next_id = 1
        self.held = None

    @dbus.service.method("org.freedesktop.Notifications", in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method("org.freedesktop.Notifications", in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stub", "tests", "1", "1.2")

    # While held (control line "hold-notify"), answers wait until
    # "release-notify", as a slow notification server's would.
    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("answer", "fail"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, answer, fail):
        nid = self.next_id
        self.next_id += 1
        self.recorder.write("Notify", app=str(app), summary=str(summary), body=str(body),
                            actions=plain(actions), id=nid)
        if self.held is None:
            answer(dbus.UInt32(nid))
        else:
            self.held.append(lambda: answer(dbus.UInt32(nid)))

    def hold(self):
        if self.held is None:
            self.held = []
        self.recorder.write("HoldNotify")

    def release(self):
        held, self.held = self.held or [], None
        for answer in held:
            answer()

    @dbus.service.method("org.freedesktop.Notifications", in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.recorder.write("CloseNotification", id=int(nid))

    # The user clicks an action of a notification (control line "invoke").
    @dbus.service.signal("org.freedesktop.Notifications", signature="us")
    def ActionInvoked(self, nid, action):
        pass


WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg direction="out" type="s"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="out" type="v"/></method>
    <method name="GetAll"><arg direction="in" type="s"/><arg direction="out" type="a{sv}"/></method>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg direction="in" type="s"/></method>
    <method name="RegisterStatusNotifierHost"><arg direction="in" type="s"/></method>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    """A status-notifier watcher with a host: tray items register here; the
    stub reads the item's icon and can click it (control file)."""

    def __init__(self, bus, recorder):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.recorder = recorder
        self.items = []

    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        name = str(service)
        if name.startswith("/"):
            path, name = name, sender
        self.items.append((name, path))
        self.recorder.write("RegisterStatusNotifierItem", service=name, path=path)
        self.StatusNotifierItemRegistered(name + path)
        GLib.timeout_add(200, self.describe, name, path)

    def describe(self, name, path):
        try:
            item = self.bus.get_object(name, path)
            props = item.GetAll("org.kde.StatusNotifierItem", dbus_interface=dbus.PROPERTIES_IFACE)
            pixmaps = props.get("IconPixmap", [])
            sizes = [[int(p[0]), int(p[1])] for p in pixmaps]
            self.recorder.write("ItemProperties", status=str(props.get("Status", "")), sizes=sizes,
                                title=str(props.get("Title", "")), menu=str(props.get("Menu", "")))
        except dbus.DBusException as error:
            self.recorder.write("ItemError", error=str(error))
        return False

    def activate(self):
        for name, path in self.items:
            item = self.bus.get_object(name, path)
            item.Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface="org.kde.StatusNotifierItem")
            self.recorder.write("Activated", service=name)

    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    # Clients read the host's presence as a property, which they learn of
    # from the introspection data; dbus-python lists no properties itself.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.signal("org.kde.StatusNotifierWatcher", signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[str(prop)]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
            "RegisteredStatusNotifierItems": dbus.Array([n + p for n, p in self.items], signature="s"),
        }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("--idle-ms", type=int, default=0)
    parser.add_argument("--no-notifications", action="store_true")
    parser.add_argument("--control", default="")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    recorder = Recorder(args.record)
    keep = []
    names = [("org.freedesktop.FileManager1", lambda: FileManager(bus, recorder)),
             ("org.freedesktop.ScreenSaver", lambda: ScreenSaver(bus, recorder, args.idle_ms)),
             ("org.kde.StatusNotifierWatcher", lambda: Watcher(bus, recorder))]
    if not args.no_notifications:
        names.append(("org.freedesktop.Notifications", lambda: Notifications(bus, recorder)))
    watcher = None
    notifications = None
    for name, make in names:
        obj = make()
        if isinstance(obj, Watcher):
            watcher = obj
        if isinstance(obj, Notifications):
            notifications = obj
        keep.append(obj)
        keep.append(dbus.service.BusName(name, bus, do_not_queue=True))

    def on_launcher(uri, props):
        recorder.write("LauncherEntry", uri=str(uri), props=plain(props))

    bus.add_signal_receiver(on_launcher, signal_name="Update",
                            dbus_interface="com.canonical.Unity.LauncherEntry")

    # The test asks for a click by writing a line to the control file:
    # "activate" clicks the tray items, "invoke ID ACTION" an action of a
    # notification; "hold-notify" and "release-notify" hold the answers to
    # Notify back and let them go; "drop-notifications-name" and
    # "take-notifications-name" give the notification server's name up (for
    # another program to take) and take it back.
    if args.control:
        seen = {"n": 0}

        def poll():
            try:
                with open(args.control, encoding="utf-8") as handle:
                    lines = handle.read().splitlines()
            except FileNotFoundError:
                lines = []
            for line in lines[seen["n"]:]:
                words = line.split()
                if words == ["activate"] and watcher:
                    watcher.activate()
                elif words == ["drop-notifications-name"]:
                    bus.release_name("org.freedesktop.Notifications")
                    recorder.write("NotificationsNameDropped")
                elif words == ["take-notifications-name"]:
                    bus.request_name("org.freedesktop.Notifications", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
                    recorder.write("NotificationsNameTaken")
                elif words == ["hold-notify"] and notifications:
                    notifications.hold()
                elif words == ["release-notify"] and notifications:
                    notifications.release()
                elif len(words) == 3 and words[0] == "invoke" and notifications:
                    notifications.ActionInvoked(dbus.UInt32(int(words[1])), words[2])
                    recorder.write("ActionInvoked", id=int(words[1]), action=words[2])
            seen["n"] = len(lines)
            return True

        GLib.timeout_add(50, poll)

    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
