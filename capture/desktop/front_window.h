#pragma once
// The window in front, as far as the desktop tells. One reader per way of knowing it, chosen at start-up
// for the session:
//   X11            the window manager's _NET_ACTIVE_WINDOW with its WM_CLASS and _NET_WM_NAME, read when asked;
//   wlroots (sway) the zwlr_foreign_toplevel_manager_v1 protocol on a Wayland connection of our own;
//   KDE Plasma     a KWin script loaded at run time that reports the active window over D-Bus;
//   GNOME Shell    the package's Shell extension, once the person has turned it on, over D-Bus;
//   otherwise      nothing: the reader says why.
// The Wayland ways are told of every change and keep the latest window; asking costs nothing there.
// Every way reads a title whole, up to MaxTitleBytes; a longer one, or a window no longer told after it
// was, makes the window in front unknown, which keeps the screen out of the log while exclusions are set.
#include <QString>
#include <QStringList>
#include <memory>

namespace capture {

// The longest title, in bytes of UTF-8, that any way of reading the window in front takes in. Titles are
// read whole up to it; a window whose title is longer is not known, rather than known by a cut title that
// might have lost the very word that keeps it out of the log.
inline constexpr qsizetype MaxTitleBytes = 64 * 1024;

// Why the window in front is unknown: the status says "Not capturing: " and this.
inline constexpr const char* TitleTooLongText = "the window in front has a title too long to read whole";
inline constexpr const char* DesktopRestartedText = "the window in front is not known since the desktop restarted";
inline constexpr const char* ExtensionStoppedText =
    "the window in front is not known since QnView's GNOME Shell extension stopped";

// What a capture records of the window in front.
struct FrontWindow {
    QString app;   // the application: X11's WM_CLASS class, a Wayland app id, KWin's resource class
    QString title; // the window's title
    // Every name the window goes by besides its title (X11's WM_CLASS instance and class), for exclusions.
    QStringList names;
    // Why the window in front is not known although the desktop has told it before or is telling it now
    // (TitleTooLongText, DesktopRestartedText, ExtensionStoppedText); empty while it is known. With exclusions set, nothing is
    // captured while it holds.
    QString unknown = {};

    bool empty() const { return app.isEmpty() && title.isEmpty() && names.isEmpty(); }
    // The texts an excluded word is looked for in: the names, the application and the title.
    QStringList texts() const;
    friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};

// The window a desktop reported: unknown (TitleTooLongText, nothing of it kept) when the title or one of
// the names is longer than MaxTitleBytes.
FrontWindow ReportedWindow(const QString& app, const QString& title, const QStringList& names = {});
// The window in front once the desktop stopped telling it, `why` (DesktopRestartedText, ...).
FrontWindow UnknownWindow(const char* why);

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
