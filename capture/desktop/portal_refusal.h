#pragma once
// Why the desktop portal answered a screenshot request with one of its refusal codes (1 cancelled, 2
// refused). The code alone does not tell: GNOME's portal answers 2 both when the person chose Deny and when
// its question ("Allow Applications to Take Screenshots?") went unanswered for 25 s, its dialog staying on
// screen; KDE Plasma's answers 1 at once when the compositor cannot take screenshots at all (KWin without
// OpenGL offers no org.kde.KWin.ScreenShot2), without asking anyone. What the desktop tells besides settles
// it: the portal's permission store, which keeps the person's answer for every program that is not
// sandboxed under the empty application id (nothing after a question that went unanswered), and whether
// the compositor offers its screenshot service on the session bus.
#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>

namespace capture {

// The answer the permission store keeps for screenshots by programs that are not sandboxed.
enum class StoredAnswer {
    Unknown, // no store on the bus (it is not started for this), or it did not answer
    None,    // nothing kept: the question was never answered
    Yes,
    No,
};

struct RefusalFacts {
    uint response = 2;
    StoredAnswer stored = StoredAnswer::Unknown;
    bool kwin = false;             // org.kde.KWin on the bus
    bool kwinScreenshots = false;  // org.kde.KWin.ScreenShot2 on the bus
    bool gnomeShell = false;       // org.gnome.Shell on the bus
    bool gnomeScreenshots = false; // org.gnome.Shell.Screenshot on the bus
};

enum class Refusal {
    Denied,             // the person refused, and the store keeps it
    Refused,            // a refusal, and nothing tells otherwise
    Unanswered,         // the desktop's question went unanswered in time
    KdeCannotCapture,   // KWin runs without its screenshot service
    GnomeCannotCapture, // GNOME Shell runs without its screenshot service
};

// A compositor that cannot take screenshots comes first: no permission helps there. Then a Deny kept in
// the store; then a refusal with nothing kept, which is the portal giving up on its question.
Refusal JudgeRefusal(const RefusalFacts& facts);

// The stored answer of the store's Lookup("screenshot", "screenshot") permissions, by application id.
StoredAnswer StoredAnswerOf(const QMap<QString, QStringList>& permissions);

// Gathers the facts on `bus` for a refusal code `response` and calls `judged` once, within a few seconds,
// unless `context` is destroyed first.
void FindRefusal(const QDBusConnection& bus, uint response, QObject* context, std::function<void(Refusal)> judged);

// Removes the refusal the store keeps for programs that are not sandboxed, so that the desktop asks the
// person again at the next request (no settings window of GNOME's or KDE's shows that answer). Waits a
// moment for the store; false when it did not remove it.
bool ForgetDenial(const QDBusConnection& bus);

} // namespace capture
