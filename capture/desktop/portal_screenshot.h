#pragma once
// Screenshots through the desktop portal (org.freedesktop.portal.Screenshot on the session bus), the only
// way a Wayland desktop lets a program read its screen. A call is answered at once with a request object;
// the picture comes later through that object's Response signal, as the file name of a PNG. The request's
// object path is known before the call (it is made of our bus name and a token we choose), so the signal
// is subscribed to first and cannot be missed.
//
// The desktop writes a copy of the screen for every request it carries out, even one that was closed or
// whose caller has left: its answer then reaches no one and the file stays (KDE Plasma's back end writes
// ~/Pictures/Screenshot_<date>_<time>.png). So a request is never closed. One that takes longer than its
// allowance is reported as a failure, but still followed: its answer, however late, has its file removed
// unread, and no other request is made until it has come (or the portal has left the bus). Before the
// program ends, settle() waits a bounded time for an outstanding answer.
//
// The session's first request gets a longer allowance: the portal may start on demand, and GNOME asks the
// person once whether this program may take screenshots (the portal waits 25 s for the answer). A refusal
// code is told apart by what the desktop says besides (portal_refusal.h): after a refusal the portal is
// asked again at most once an hour, or at the next picture after askAgain(); a question that went
// unanswered is asked again at the next picture, with the question's allowance; a compositor that cannot
// take screenshots at all is tried again at each picture.
#include "capture/desktop/display_system.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class QEventLoop;

namespace capture {

class PortalRequest;

class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 5000;
    // A request that may raise the desktop's question (the first of the session, the first after a
    // refusal): the 25 s the portal waits for the person, and the time it may take to start.
    static constexpr int QuestionTimeoutMs = 30'000;
    // A request is shown as under way once it has lasted this long.
    static constexpr int WaitingShownMs = 1000;
    // After a refusal the portal is asked again this long afterwards at the earliest.
    static constexpr int AskAgainMs = 60 * 60 * 1000;
    // How long the program waits, when it ends, for an outstanding answer whose file it is to remove.
    static constexpr int QuitWaitMs = 30'000;

    explicit PortalScreenshot(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalScreenshot() override;

    // Asks the portal for a picture of the whole screen, without a dialog. `done` is called once, unless
    // this object is destroyed first: with the picture, or with why there is none (at once while an
    // earlier request is still outstanding, or while a refusal holds).
    void take(DisplaySystem::PictureTaken done);
    void setWaitingShown(DisplaySystem::WaitingShown shown) { waitingShown_ = std::move(shown); }
    void setTimeouts(int milliseconds, int questionMilliseconds);
    bool refused() const { return refused_; }
    // The next picture asks the portal even after a refusal; a Deny the desktop keeps is removed first.
    void askAgain();
    // Waits at most `milliseconds` for the outstanding request's answer (whose file is then removed
    // unread); false when it is still outstanding.
    bool settle(int milliseconds);
    bool outstanding() const { return !request_.isNull(); }

    // What the person is told for each way the portal can fail, and while a request is under way.
    static QString refusedText();
    static QString noPortalText(const QString& detail);
    static QString noAnswerText(int seconds);
    // The desktop's question went unanswered in time (`currentDesktop` is XDG_CURRENT_DESKTOP).
    static QString unansweredText(const QString& currentDesktop);
    // The compositor offers no screenshots at all: KDE Plasma's KWin (`kde`) or GNOME Shell.
    static QString cannotCaptureText(bool kde);
    // The text shown while a request is under way: on GNOME (`currentDesktop` is XDG_CURRENT_DESKTOP), a
    // request that may raise its question says what to answer.
    static QString waitingText(bool mayAsk, const QString& currentDesktop);

    // How a request ended.
    enum class Outcome { Picture, Refused, Denied, Unanswered, CannotCapture, Other };

private:
    void portalLeft();
    void requestEnded(Outcome outcome);

    QDBusConnection bus_;
    QDBusServiceWatcher portal_;
    QString currentDesktop_;
    int timeoutMs_ = DefaultTimeoutMs;
    int questionTimeoutMs_ = QuestionTimeoutMs;
    quint64 tokens_ = 0;
    QPointer<PortalRequest> request_;
    QString outstandingText_; // what a take() is told while request_ is outstanding
    bool answered_ = false;   // a picture came in this run
    bool refused_ = false;    // the last answer was a refusal
    bool denied_ = false;     // that refusal is a Deny the desktop keeps
    bool unanswered_ = false; // the last answer was the desktop's question going unanswered
    QDeadlineTimer askAgainAt_;
    DisplaySystem::WaitingShown waitingShown_;
    QEventLoop* settling_ = nullptr; // settle()'s wait
};

} // namespace capture
