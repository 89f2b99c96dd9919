// GNOME Shell 44 and earlier: the extension as a script with init(), using imports.gi.
const { Gio, GLib, Shell } = imports.gi;
