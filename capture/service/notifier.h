#pragma once
// Telling the person when capturing stops, fails, or works again, on every desktop: through the desktop's
// notifications (org.freedesktop.Notifications on the session bus, which GNOME, KDE Plasma and most other
// desktops serve), and through the tray's balloon only where no such service answers. Every text also goes
// to standard error, which the journal keeps when the service runs under the user's systemd.
//
// When to tell is a pure rule (Tell) over what the person was last told and what the service does now:
// each change is told once, however often the service finds it again; a pause, idleness, the lock, a
// window kept out and a slow desktop are no change the person needs to hear of (they know, or it ends by
// itself), and pass without changing what was last told.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace capture::notifying {

enum class Condition {
    Capturing,  // captures are taken and stored, or left out as unchanged
    Quiet,      // paused, idle, locked, a window kept out, waiting for the desktop: nothing to tell
    Failing,    // a capture failed; retried every interval
    Refused,    // the desktop refused to give pictures
    Blank,      // the desktop hands back blank pictures
    DiskFull,   // the file system has no room for captures
    BudgetFull, // the store has reached the size it may take
    Ended,      // the service ends
};

struct Step {
    bool tell = false;
    Condition told = Condition::Capturing; // what the person knows afterwards
    friend bool operator==(const Step&, const Step&) = default;
};

// What the person was `told` last (Capturing at start), and the condition `now`.
Step Tell(Condition told, Condition now);

// One notification: a short summary, and the body with the reason and what happens next; `line` says
// the same in one line, for standard error.
struct Notification {
    QString summary;
    QString body;
    bool warning = false;
    QString line;
};

// The text for a condition: `reason` as the service gives it (the failure, the blank screens' story, the
// budget's), `intervalSeconds` how often it tries again.
Notification TextFor(Condition condition, const QString& reason, int intervalSeconds);

// Sends notifications to the session bus's notification service, each state notification replacing the
// previous one on the screen. When the service is missing (or the call fails), `balloon` is called
// instead: the tray's, which does nothing without a tray.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.freedesktop.Notifications";
    // How long the last notification, sent as the program ends, may take.
    static constexpr int EndingWaitMs = 1000;

    using Balloon = std::function<void(const Notification&)>;
    explicit DesktopNotifier(Balloon balloon, QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    // A change of the capturing state (replacing the last such notification), or any other message.
    void showState(const Notification& notification);
    void showMessage(const Notification& notification);

    // The rule applied to what was last told and the condition `now`; true when `text` was shown.
    bool change(Condition now, const std::function<Notification()>& text);
    // As the program ends: the Ended condition, its notification sent and waited for (at most
    // EndingWaitMs), the event loop being gone. No balloon: the tray goes with the program.
    void end();
    Condition told() const { return told_; }

signals:
    // A notification was handed to the bus's service (true) or to the balloon (false).
    void delivered(const QString& summary, bool byService);

private:
    QDBusMessage notifyCall(const Notification& notification, uint replaces) const;
    void send(const Notification& notification, bool state);

    Balloon balloon_;
    QDBusConnection bus_;
    Condition told_ = Condition::Capturing;
    uint stateId_ = 0; // the id of the last state notification the service showed
};

} // namespace capture::notifying
