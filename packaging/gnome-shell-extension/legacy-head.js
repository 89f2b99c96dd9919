// GNOME Shell 44 and earlier: the extension as a script with init(), using imports.gi.
const { Clutter, Gio, GLib, Shell, St } = imports.gi;
const Main = imports.ui.main;
const PanelMenu = imports.ui.panelMenu;
const PopupMenu = imports.ui.popupMenu;
