#pragma once
// What GNOME Shell says of QnView's Shell extension (org.gnome.Shell.Extensions: GetExtensionInfo, and
// ExtensionStateChanged). The shell reads the extension folders once, when it starts: an extension that a
// package installed during the session is unknown to it (an empty answer) until the person logs in again;
// one that was there at start is known and off until turned on, which then makes it active at once.
#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace capture {

enum class ExtensionState {
    Unasked,   // no answer from the shell (yet)
    NotLoaded, // unknown to the running shell: installed during this session
    Off,       // known and not running (never turned on, turned off, or not yet started)
    Active,    // running
    Failed,    // the shell could not run it (an error, or made for another GNOME)
};

// The state in GetExtensionInfo's answer ("state" is a number: 1 active, 2 inactive, 3 error, 4 out of
// date, 6 initialized, 7 deactivating, 8 activating, 99 uninstalled; GNOME 43 names 1 and 2 enabled and
// disabled).
ExtensionState ExtensionStateOf(const QVariantMap& info);

// Asks the shell on `bus`, waiting at most `milliseconds`.
ExtensionState AskExtensionState(const QDBusConnection& bus, const QString& uuid, int milliseconds);

// Turns the extension on through the shell (what `gnome-extensions enable` does); an empty string when
// the shell did it, else why not.
QString EnableExtension(const QDBusConnection& bus, const QString& uuid, int milliseconds);

} // namespace capture
