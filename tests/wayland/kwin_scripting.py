#!/usr/bin/python3
"""A stand-in for KWin's scripting interface on the session bus: it takes a
script (loadScript, then run on its object), finds where the script reports
window activations (its callDBus target) and reports the activations it is
told on standard input, one a line, as KWin would run the script's handler:
    activate CLASS NAME PID
It prints "running" once a script runs and "sent" after each report."""
import re
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

CALL = re.compile(r'callDBus\("([^"]+)", "([^"]+)", "([^"]+)", "([^"]+)"')


class Script(dbus.service.Object):
    def __init__(self, bus, path, file):
        super().__init__(bus, path)
        self.file = file
        self.target = None

    @dbus.service.method("org.kde.kwin.Script", in_signature="", out_signature="")
    def run(self):
        with open(self.file) as script:
            found = CALL.search(script.read())
        if found:
            self.target = found.groups()
            print("running", flush=True)


class Scripting(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/Scripting")
        self.bus = bus
        self.scripts = []

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="ss", out_signature="i")
    def loadScript(self, file, plugin):
        self.scripts.append(Script(self.bus, "/Scripting/Script%d" % len(self.scripts), file))
        return len(self.scripts) - 1

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="s", out_signature="b")
    def unloadScript(self, plugin):
        return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    scripting = Scripting(bus)
    name = dbus.service.BusName("org.kde.KWin", bus, do_not_queue=True)

    def on_line(source, condition):
        line = sys.stdin.readline()
        if not line:
            GLib.MainLoop().quit()
            return False
        words = line.split()
        running = [s for s in scripting.scripts if s.target]
        if len(words) == 4 and words[0] == "activate" and running:
            service, path, interface, method = running[-1].target
            bus.get_object(service, path).get_dbus_method(method, interface)(
                words[1], words[2], dbus.Int32(int(words[3])))
            print("sent", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
