#pragma once
// The capture service seen from the viewer: a section of the status bar that shows its state, and the
// Program menu's commands that pause and resume it and forget the last minutes (after a question that
// names the span and the number of captures). The state is asked over the service's link every
// PollMs without ever waiting for the answer, and a command's answer shows at once; with no service
// running the section says so and the commands are disabled. When none runs though one is set to start at
// login (it crashed, was killed, or was quit), a button beside the section offers to start it.
#include "core/capture_link.h"
#include "platform/link/capture_service_link.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
enum class PauseSpan;

class CaptureControl : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 3000;
    // After "Start capture service", the section says the service is starting for this long at most.
    static constexpr int StartingMs = 15'000;

    // Puts the commands into `menu` before `before`, and the section at the right end of `bar`. `trace`
    // gets a line "capture-service WORD" each time the state shown changes.
    CaptureControl(QMenu* menu, QAction* before, QStatusBar* bar, const QString& runtimeFolder,
                   std::function<void(const QByteArray&)> trace);

    // The store whose last minutes are forgotten, and the question asked first (Yes goes on).
    void setForgetting(const QString& storeFolder, std::function<bool(const QString& question)> confirm);
    // The command that forgets the last 5, 15 or 60 minutes; null for other numbers.
    QAction* forgetCommand(int minutes) const;

    // Asks for the state now and then every `intervalMs`.
    void start(int intervalMs = PollMs);
    // Asks no more, and gives up a request under way.
    void stop();

    QAction* pauseCommand() const { return pause_; }
    QAction* resumeCommand() const { return resume_; }
    QAction* pauseForCommand(PauseSpan span) const;
    QLabel* section() const { return text_; }
    // "Start capture service", shown while no service runs though one is set to run.
    QToolButton* startButton() const { return startButton_; }
    // Whether a service is set to run, and how it is started (true when it was); by default the user's
    // "Start at login" and CaptureServiceStarter::StartService.
    void setStarting(std::function<bool()> setToRun, std::function<bool()> start);
    // The last state the service gave; nothing while none runs or it does not answer.
    const std::optional<core::link::ServiceStatus>& status() const { return status_; }

private:
    QAction* addCommand(const char* name, const char* caption, QAction* before);
    void send(const core::link::Request& request);
    void pauseFor(PauseSpan span);
    void forgetLast(int minutes);
    void answered(const core::link::ServiceStatus& status);
    void failed(CaptureServiceLink::Client::Failure failure);
    void show(const QString& text, const QByteArray& word);
    void startService();

    QMenu* menu_;
    CaptureServiceLink::Client* client_;
    std::function<void(const QByteArray&)> trace_;
    QTimer poll_;
    QFrame* frame_;
    QLabel* text_;
    QToolButton* startButton_;
    std::function<bool()> setToRun_;
    std::function<bool()> start_;
    QElapsedTimer starting_; // since "Start capture service" started one; invalid otherwise
    QAction* pause_;
    QAction* pause15_;
    QAction* pause60_;
    QAction* pauseTomorrow_;
    QAction* resume_;
    std::vector<std::pair<int, QAction*>> forget_; // minutes, command
    QString store_;
    std::function<bool(const QString&)> confirmForget_;
    std::optional<core::link::ServiceStatus> status_;
    QByteArray shownWord_ = "none"; // the state at start, which is not traced
};
