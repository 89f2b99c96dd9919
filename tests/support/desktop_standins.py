#!/usr/bin/python3
"""Stand-ins on the private system bus of tests/support/desktop_session.sh, for the parts of a login that a
headless desktop lacks:
  desktop_standins.py gdm     GNOME's display manager: GNOME Shell makes its lock screen (the service behind
                              org.gnome.ScreenSaver) only when org.gnome.DisplayManager answers its Version
  desktop_standins.py logind  systemd-logind with one session: KWin's lock screen follows the session's
                              Lock/Unlock signals (an Unlock is how a test unlocks it, as loginctl unlock-session
                              does) and sets its LockedHint, which programs may watch
  desktop_standins.py kwin [CLASS TITLE]
                              KWin's scripting on the session bus (org.kde.KWin /Scripting), for the capture
                              service's window in front: a script it loads and starts reports as the real one
                              does, calling the service named in it back with the active window (CLASS and
                              TITLE at first, none without them) at once and whenever a line "CLASS<TAB>TITLE"
                              comes on stdin; it ends at the end of stdin, so that a test can make KWin go
                              away. Says "started SERVICE" for each script started, "unloaded NAME" for each
                              unloaded
Each prints 'ready' once it owns its name."""
import os
import re
import sys

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PROPS = 'org.freedesktop.DBus.Properties'


def unknown(prop):
    return dbus.exceptions.DBusException('no such property ' + prop, name='org.freedesktop.DBus.Error.UnknownProperty')


class DisplayManager(dbus.service.Object):
    MGR = 'org.gnome.DisplayManager.Manager'

    @dbus.service.method(PROPS, in_signature='ss', out_signature='v')
    def Get(self, iface, prop):
        if iface == self.MGR and prop == 'Version':
            return '43.0'
        raise unknown(prop)

    @dbus.service.method(PROPS, in_signature='s', out_signature='a{sv}')
    def GetAll(self, iface):
        return {'Version': '43.0'} if iface == self.MGR else {}

    @dbus.service.method(MGR, in_signature='a{sv}', out_signature='')
    def RegisterSession(self, details):
        pass


SESSION_PATH = '/org/freedesktop/login1/session/test'
SES = 'org.freedesktop.login1.Session'
MGR = 'org.freedesktop.login1.Manager'


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.bus = bus
        self.props = {
            'Id': 'test', 'Name': 'test', 'Active': True, 'LockedHint': False, 'IdleHint': False,
            'Type': 'wayland', 'Class': 'user', 'State': 'active', 'Remote': False, 'Desktop': 'KDE',
            'User': dbus.Struct((dbus.UInt32(os.getuid()), dbus.ObjectPath('/org/freedesktop/login1/user/test'))),
            'Seat': dbus.Struct(('seat0', dbus.ObjectPath('/org/freedesktop/login1/seat/seat0')))}

    def emit(self, member):
        self.bus.send_message(dbus.lowlevel.SignalMessage(SESSION_PATH, SES, member))

    @dbus.service.method(PROPS, in_signature='ss', out_signature='v')
    def Get(self, iface, prop):
        if iface == SES and prop in self.props:
            return self.props[prop]
        raise unknown(prop)

    @dbus.service.method(PROPS, in_signature='s', out_signature='a{sv}')
    def GetAll(self, iface):
        return self.props if iface == SES else {}

    @dbus.service.signal(PROPS, signature='sa{sv}as')
    def PropertiesChanged(self, iface, changed, invalidated):
        pass

    @dbus.service.method(SES, in_signature='b', out_signature='')
    def SetLockedHint(self, hint):
        self.props['LockedHint'] = bool(hint)
        self.PropertiesChanged(SES, {'LockedHint': dbus.Boolean(hint)}, [])

    @dbus.service.method(SES, in_signature='', out_signature='')
    def Lock(self):
        self.emit('Lock')

    @dbus.service.method(SES, in_signature='', out_signature='')
    def Unlock(self):
        self.emit('Unlock')


class Manager(dbus.service.Object):
    def __init__(self, bus, path, session):
        super().__init__(bus, path)
        self.session = session
        self.inhibitors = []

    @dbus.service.method(MGR, in_signature='s', out_signature='o')
    def GetSession(self, sid):
        return dbus.ObjectPath(SESSION_PATH)

    @dbus.service.method(MGR, in_signature='u', out_signature='o')
    def GetSessionByPID(self, pid):
        return dbus.ObjectPath(SESSION_PATH)

    @dbus.service.method(MGR, in_signature='', out_signature='a(susso)')
    def ListSessions(self):
        return [('test', dbus.UInt32(os.getuid()), 'test', 'seat0', dbus.ObjectPath(SESSION_PATH))]

    @dbus.service.method(MGR, in_signature='ssss', out_signature='h')
    def Inhibit(self, what, who, why, mode):
        r, w = os.pipe()
        self.inhibitors.append(w)
        return dbus.types.UnixFd(r)

    @dbus.service.method(MGR, in_signature='s', out_signature='')
    def LockSession(self, sid):
        self.session.emit('Lock')

    @dbus.service.method(MGR, in_signature='s', out_signature='')
    def UnlockSession(self, sid):
        self.session.emit('Unlock')


SCRIPTING = 'org.kde.kwin.Scripting'


class Scripting(dbus.service.Object):
    def __init__(self, bus, window):
        super().__init__(bus, '/Scripting')
        self.bus = bus
        self.window = window
        self.loaded = {}  # plugin name: script file
        self.running = {}  # plugin name: (service, path, interface) the script calls back

    @dbus.service.method(SCRIPTING, in_signature='ss', out_signature='i')
    def loadScript(self, path, name):
        if name in self.loaded:
            return -1
        self.loaded[name] = path
        return len(self.loaded)

    @dbus.service.method(SCRIPTING, in_signature='s', out_signature='b')
    def unloadScript(self, name):
        self.running.pop(name, None)
        if self.loaded.pop(name, None) is None:
            return False
        say('unloaded ' + name)
        return True

    @dbus.service.method(SCRIPTING, in_signature='s', out_signature='b')
    def isScriptLoaded(self, name):
        return name in self.loaded

    @dbus.service.method(SCRIPTING, in_signature='', out_signature='')
    def start(self):
        for name, path in self.loaded.items():
            if name in self.running:
                continue
            with open(path, encoding='utf-8') as f:
                text = f.read()
            target = tuple(re.search(r'var %s = "([^"]*)";' % var, text).group(1) for var in ('service', 'path', 'iface'))
            self.running[name] = target
            say('started ' + target[0])
        GLib.idle_add(self.report)  # after this call is answered, as KWin runs its scripts

    def activate(self, window):
        self.window = window
        self.report()

    def report(self):
        for service, path, iface in self.running.values():
            self.bus.call_async(service, path, iface, 'Changed', 'ss', self.window, lambda *_: None, lambda *_: None)
        return False


def say(line):
    print(line, flush=True)


def follow_stdin(scripting):
    def readable(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        cls, _, title = line.rstrip('\n').partition('\t')
        scripting.activate((cls, title))
        return True
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, readable)
    return loop


def main():
    DBusGMainLoop(set_as_default=True)
    if sys.argv[1:2] == ['kwin']:
        bus = dbus.SessionBus()
        window = tuple(sys.argv[2:4]) if len(sys.argv) == 4 else ('', '')
        scripting = Scripting(bus, window)
        name = dbus.service.BusName('org.kde.KWin', bus)
        loop = follow_stdin(scripting)
        say('ready')
        loop.run()
        del name
        return
    bus = dbus.SystemBus()
    keep = []
    if sys.argv[1:] == ['gdm']:
        keep.append(dbus.service.BusName('org.gnome.DisplayManager', bus))
        keep.append(DisplayManager(bus, '/org/gnome/DisplayManager/Manager'))
    elif sys.argv[1:] == ['logind']:
        keep.append(dbus.service.BusName('org.freedesktop.login1', bus))
        session = Session(bus, SESSION_PATH)
        keep += [session, Manager(bus, '/org/freedesktop/login1', session)]
    else:
        sys.exit('usage: desktop_standins.py gdm|logind|kwin [CLASS TITLE]')
    print('ready', flush=True)
    GLib.MainLoop().run()


if __name__ == '__main__':
    main()
