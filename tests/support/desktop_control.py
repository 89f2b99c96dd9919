#!/usr/bin/python3
"""What a test does to the GNOME or KDE desktop of tests/support/desktop_session.sh, through the desktop's own
interfaces (run as "$DESKTOP_CONTROL VERB ...", which the session sets up; the desktop is told by
XDG_CURRENT_DESKTOP):
  grab FILE       a reference screenshot of the whole screen as PNG, straight from the compositor: GNOME
                  Shell's org.gnome.Shell.Screenshot, KWin's org.kde.KWin.ScreenShot2
  poke            input as a person's: a pointer nudge (GNOME: Mutter's RemoteDesktop; KDE: KWin's
                  org_kde_kwin_fake_input Wayland protocol)
  keys CHORD...   key presses by evdev code, held ones joined with '+': "keys 56+25 18" is Alt+P, then E
  lock | unlock   locks the screen and waits until the desktop says it is locked (or unlocked). GNOME: the
                  shell's own org.gnome.Shell.ScreenShield, so that GNOME's screen saver proxy is not started;
                  KDE: org.freedesktop.ScreenSaver.Lock, unlocked through the logind stand-in's Unlock
  portal N        N non-interactive screenshots through the desktop portal, one after the other: prints each
                  one's wall time in seconds and removes the portal's file
Both compositors let only a chosen few use these: GNOME Shell answers Screenshot to callers that own one of its
names (org.gnome.Screenshot is taken here), KWin grants ScreenShot2 and fake input by the program's .desktop
file, which the session writes for the copy of python this runs under."""
import os
import random
import socket
import string
import struct
import sys
import time
import urllib.parse
import zlib

import dbus

GNOME = 'GNOME' in os.environ.get('XDG_CURRENT_DESKTOP', '')


def session_bus():
    return dbus.SessionBus()


# ---- reference screenshots


def write_png(path, width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\0' + row for row in rgb_rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 1)) + chunk(b'IEND', b''))


def grab_gnome(path):
    bus = session_bus()
    if bus.request_name('org.gnome.Screenshot', dbus.bus.NAME_FLAG_DO_NOT_QUEUE) not in (
            dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
        sys.exit('grab: cannot own org.gnome.Screenshot')
    shot = dbus.Interface(bus.get_object('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot'),
                          'org.gnome.Shell.Screenshot')
    ok, _ = shot.Screenshot(False, False, path, timeout=30)  # include the cursor, flash, file name
    if not ok:
        sys.exit('grab: GNOME Shell took no screenshot')


def grab_kde(path):
    r, w = os.pipe()
    kwin = session_bus().get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2')
    meta = kwin.CaptureWorkspace({'include-cursor': False, 'native-resolution': True}, dbus.types.UnixFd(w),
                                 dbus_interface='org.kde.KWin.ScreenShot2', timeout=30)
    os.close(w)
    chunks = []
    while True:
        b = os.read(r, 1 << 20)
        if not b:
            break
        chunks.append(b)
    data = b''.join(chunks)
    width, height, stride = int(meta['width']), int(meta['height']), int(meta['stride'])
    if int(meta['format']) not in (4, 5, 6):  # QImage RGB32/ARGB32(_Premultiplied): B, G, R, A bytes
        sys.exit('grab: unexpected QImage format %d' % int(meta['format']))
    rows = []
    for y in range(height):
        bgra = data[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
        rows.append(bytes(rgb))
    write_png(path, width, height, rows)


# ---- input


def gnome_remote_session():
    bus = session_bus()
    rd = dbus.Interface(bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop'),
                        'org.gnome.Mutter.RemoteDesktop')
    s = dbus.Interface(bus.get_object('org.gnome.Mutter.RemoteDesktop', rd.CreateSession()),
                       'org.gnome.Mutter.RemoteDesktop.Session')
    s.Start()
    time.sleep(0.3)
    return s


class KWinFakeInput:
    """org_kde_kwin_fake_input over the Wayland wire protocol, written by hand (nothing to compile)."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(os.environ['XDG_RUNTIME_DIR'], os.environ['WAYLAND_DISPLAY']))
        self.buf = b''
        self.next_id = 3
        self.send(1, 1, struct.pack('<I', 2))  # wl_display.get_registry -> 2
        found = None
        for obj, op, body in self.roundtrip():
            if obj == 2 and op == 0:
                name, n = struct.unpack_from('<II', body)
                if body[8:8 + n - 1] == b'org_kde_kwin_fake_input':
                    found = (name, struct.unpack_from('<I', body, 8 + n + (-n % 4))[0])
        if not found:
            sys.exit('KWin does not offer org_kde_kwin_fake_input to this program (see its .desktop file)')
        self.fi = self.new_id()
        self.send(2, 0, struct.pack('<I', found[0]) + self.wstr('org_kde_kwin_fake_input') +
                  struct.pack('<II', min(found[1], 4), self.fi))
        self.send(self.fi, 0, self.wstr('qnview-tests') + self.wstr('test input'))  # authenticate
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, op, payload=b''):
        self.sock.sendall(struct.pack('<II', obj, ((8 + len(payload)) << 16) | op) + payload)

    @staticmethod
    def wstr(s):
        b = s.encode() + b'\0'
        return struct.pack('<I', len(b)) + b + b'\0' * (-len(b) % 4)

    def roundtrip(self):
        cb = self.new_id()
        self.send(1, 0, struct.pack('<I', cb))  # wl_display.sync
        events = []
        while True:
            while len(self.buf) < 8 or len(self.buf) < (struct.unpack_from('<I', self.buf, 4)[0] >> 16):
                d = self.sock.recv(65536)
                if not d:
                    sys.exit('KWin closed the connection')
                self.buf += d
            obj, so = struct.unpack_from('<II', self.buf)
            size = so >> 16
            body, self.buf = self.buf[8:size], self.buf[size:]
            if obj == 1 and so & 0xffff == 0:
                sys.exit('Wayland protocol error: %r' % body)
            if obj == cb:
                return events
            events.append((obj, so & 0xffff, body))

    def motion(self, d):
        self.send(self.fi, 1, struct.pack('<ii', int(d * 256), int(d * 256)))  # pointer_motion (fixed)
        self.roundtrip()

    def key(self, code, pressed):
        self.send(self.fi, 10, struct.pack('<II', code, 1 if pressed else 0))  # keyboard_key (v4)
        self.roundtrip()


def poke():
    if GNOME:
        s = gnome_remote_session()
        for d in (5, -5):
            s.NotifyPointerMotionRelative(dbus.Double(d), dbus.Double(d))
            time.sleep(0.2)
        s.Stop()
    else:
        fi = KWinFakeInput()
        for d in (5, -5):
            fi.motion(d)
            time.sleep(0.1)


def keys(chords):
    if GNOME:
        s = gnome_remote_session()
        press = lambda code, down: s.NotifyKeyboardKeycode(dbus.UInt32(code), down)
    else:
        fi = KWinFakeInput()
        press = fi.key
    # A new virtual keyboard's first key can be lost (seen on GNOME): a Shift goes first.
    for chord in ['42'] + chords:
        codes = [int(c) for c in chord.split('+')]
        for c in codes:
            press(c, True)
            time.sleep(0.05)
        for c in reversed(codes):
            press(c, False)
            time.sleep(0.05)
        time.sleep(0.3)
    if GNOME:
        time.sleep(0.3)
        s.Stop()


# ---- the lock


def screen_saver():
    name, iface = (('org.gnome.Shell.ScreenShield', 'org.gnome.ScreenSaver') if GNOME else
                   ('org.freedesktop.ScreenSaver', 'org.freedesktop.ScreenSaver'))
    path = '/org/gnome/ScreenSaver' if GNOME else '/org/freedesktop/ScreenSaver'
    return dbus.Interface(session_bus().get_object(name, path, introspect=False), iface)


def wait_active(saver, active, seconds=20):
    end = time.monotonic() + seconds
    while bool(saver.GetActive()) != active:
        if time.monotonic() > end:
            sys.exit('the screen saver did not become %s' % ('active' if active else 'inactive'))
        time.sleep(0.1)


def kde_greeter_runs():
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                if os.path.basename(f.read().split(b'\0')[0]) == b'kscreenlocker_greet':
                    return True
        except OSError:
            pass
    return False


def lock():
    saver = screen_saver()
    # KWin 5.27's locker, asked to lock while locked, can signal process group 0: never ask twice.
    if bool(saver.GetActive()):
        sys.exit('already locked')
    saver.Lock()
    wait_active(saver, True)
    if not GNOME:  # an Unlock sent before the greeter runs can be lost
        end = time.monotonic() + 10
        while not kde_greeter_runs() and time.monotonic() < end:
            time.sleep(0.1)
        time.sleep(1)


def unlock():
    saver = screen_saver()
    if GNOME:
        saver.SetActive(False)
    else:
        logind = dbus.SystemBus().get_object('org.freedesktop.login1', '/org/freedesktop/login1/session/test')
        logind.Unlock(dbus_interface='org.freedesktop.login1.Session')
    wait_active(saver, False)


# ---- the portal


def portal(count):
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib
    DBusGMainLoop(set_as_default=True)
    bus = session_bus()
    sender = bus.get_unique_name()[1:].replace('.', '_')
    desktop = bus.get_object('org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop')
    for _ in range(count):
        token = 't' + ''.join(random.choice(string.ascii_lowercase) for _ in range(10))
        path = '/org/freedesktop/portal/desktop/request/%s/%s' % (sender, token)
        loop, answer = GLib.MainLoop(), {}

        def on_response(code, results):
            answer['code'], answer['uri'] = int(code), str(results.get('uri', ''))
            loop.quit()
        match = bus.add_signal_receiver(on_response, 'Response', 'org.freedesktop.portal.Request',
                                        'org.freedesktop.portal.Desktop', path)
        start = time.monotonic()
        desktop.Screenshot('', dbus.Dictionary({'handle_token': token, 'interactive': False}, signature='sv'),
                           dbus_interface='org.freedesktop.portal.Screenshot', signature='sa{sv}')
        GLib.timeout_add_seconds(40, loop.quit)
        loop.run()
        match.remove()
        if answer.get('uri', '').startswith('file://'):
            os.remove(urllib.parse.unquote(answer['uri'][7:]))
        if answer.get('code') != 0:
            sys.exit('portal: answer %s' % answer.get('code', 'none within 40 s'))
        print('%.3f' % (time.monotonic() - start), flush=True)


def main():
    verb, args = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ('', [])
    if verb == 'grab' and len(args) == 1:
        (grab_gnome if GNOME else grab_kde)(os.path.abspath(args[0]))
    elif verb == 'poke':
        poke()
    elif verb == 'keys' and args:
        keys(args)
    elif verb == 'lock':
        lock()
    elif verb == 'unlock':
        unlock()
    elif verb == 'portal' and len(args) == 1:
        portal(int(args[0]))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
