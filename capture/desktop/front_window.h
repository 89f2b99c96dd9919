#pragma once
// The window in front, as far as the desktop tells. One reader per way of knowing it, chosen at start-up
// for the session:
//   X11            the window manager's _NET_ACTIVE_WINDOW with its WM_CLASS and _NET_WM_NAME, read when asked;
//   wlroots (sway) the zwlr_foreign_toplevel_manager_v1 protocol on a Wayland connection of our own;
//   KDE Plasma     a KWin script loaded at run time that reports the active window over D-Bus;
//   GNOME Shell    the package's Shell extension, once the person has turned it on, over D-Bus;
//   otherwise      nothing: the reader says why.
// The Wayland ways are told of every change and keep the latest window; asking costs nothing there.
#include <QString>
#include <QStringList>
#include <memory>

namespace capture {

// What a capture records of the window in front.
struct FrontWindow {
    QString app;   // the application: X11's WM_CLASS class, a Wayland app id, KWin's resource class
    QString title; // the window's title
    // Every name the window goes by besides its title (X11's WM_CLASS instance and class), for exclusions.
    QStringList names;

    bool empty() const { return app.isEmpty() && title.isEmpty() && names.isEmpty(); }
    // The texts an excluded word is looked for in: the names, the application and the title.
    QStringList texts() const;
    friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};

class FrontWindowReader {
public:
    virtual ~FrontWindowReader() = default;
    // How the window in front is known, for the settings window ("Window in front: ...").
    virtual QString way() const = 0;
    // Why the window in front cannot be known in this session now; empty when it can.
    virtual QString unavailable() const = 0;
    // The window in front; empty when no window is in front or it cannot be known.
    virtual FrontWindow current() = 0;
    // What the person can do once so that the window becomes known (GNOME: turn the extension on), as a
    // button's text with its mnemonic; empty when there is nothing to do. `turnOn` does it and says what
    // happened.
    virtual QString turnOnOffer() const { return {}; }
    virtual QString turnOn() { return {}; }
};

// The reader for this session; must be made after the application object.
std::unique_ptr<FrontWindowReader> MakeFrontWindowReader();

} // namespace capture
