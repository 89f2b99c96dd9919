#!/usr/bin/python3
"""Stand-ins on the private system bus of tests/support/desktop_session.sh, for the parts of a login that a
headless desktop lacks:
  desktop_standins.py gdm     GNOME's display manager: GNOME Shell makes its lock screen (the service behind
                              org.gnome.ScreenSaver) only when org.gnome.DisplayManager answers its Version
  desktop_standins.py logind  systemd-logind with one session: KWin's lock screen follows the session's
                              Lock/Unlock signals (an Unlock is how a test unlocks it, as loginctl unlock-session
                              does) and sets its LockedHint, which programs may watch
Each prints 'ready' once it owns its name."""
import os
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


def main():
    DBusGMainLoop(set_as_default=True)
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
        sys.exit('usage: desktop_standins.py gdm|logind')
    print('ready', flush=True)
    GLib.MainLoop().run()


if __name__ == '__main__':
    main()
