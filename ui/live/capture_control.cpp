#include "ui/live/capture_control.h"

#include "platform/link/capture_pause.h"
#include "platform/link/capture_service_starter.h"
#include "platform/store/forget_plan.h"
#include "controls/named.h"
#include "ui/live/status_panels.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <utility>

using core::link::Request;
using core::link::ServiceState;
using core::link::Verb;

CaptureControl::CaptureControl(QMenu* menu, QAction* before, QStatusBar* bar, const QString& runtimeFolder,
                               std::function<void(const QByteArray&)> trace)
    : QObject(menu), menu_(menu), client_(new CaptureServiceLink::Client(runtimeFolder, this)),
      trace_(std::move(trace)), frame_(Named(new QFrame(bar), "CaptureStatus")),
      text_(Named(new QLabel(frame_), "CaptureStatusText")),
      startButton_(Named(new QToolButton(frame_), "CaptureStart")),
      setToRun_(&CaptureServiceStarter::ServiceSetToRun), start_([runtimeFolder] {
          return CaptureServiceStarter::StartService({runtimeFolder, QCoreApplication::applicationDirPath(), {}}) ==
                 CaptureServiceStarter::Outcome::Started;
      }) {
    pause_ = addCommand("MPauseCapture", "&Pause capturing", before);
    pause15_ = addCommand("MPauseCapture15", "Pause for &15 minutes", before);
    pause60_ = addCommand("MPauseCapture60", "Pause for 1 &hour", before);
    pauseTomorrow_ = addCommand("MPauseCaptureTomorrow", "Pause until t&omorrow", before);
    resume_ = addCommand("MResumeCapture", "Res&ume capturing", before);
    Named(menu_->insertSeparator(before), "N9");
    for (const int minutes : {5, 15, 60}) {
        const QByteArray name = "MForget" + QByteArray::number(minutes);
        const QByteArray caption = "Forget the last " + QByteArray::number(minutes) + " minutes...";
        forget_.emplace_back(minutes, addCommand(name.constData(), caption.constData(), before));
        connect(forget_.back().second, &QAction::triggered, this, [this, minutes] { forgetLast(minutes); });
    }
    Named(menu_->insertSeparator(before), "N10");
    connect(pause_, &QAction::triggered, this, [this] { send({Verb::Pause}); });
    connect(pause15_, &QAction::triggered, this, [this] { pauseFor(PauseSpan::Minutes15); });
    connect(pause60_, &QAction::triggered, this, [this] { pauseFor(PauseSpan::Hour1); });
    connect(pauseTomorrow_, &QAction::triggered, this, [this] { pauseFor(PauseSpan::UntilTomorrow); });
    connect(resume_, &QAction::triggered, this, [this] { send({Verb::Resume}); });

    frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(frame_);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(text_);
    startButton_->setText(QStringLiteral("Start capture service"));
    startButton_->setToolTip(QStringLiteral("Capturing is set to start at login, but the capture service is not "
                                            "running: start it now"));
    startButton_->setAutoRaise(true);
    startButton_->hide();
    connect(startButton_, &QToolButton::clicked, this, &CaptureControl::startService);
    layout->addWidget(startButton_);
    bar->addPermanentWidget(frame_, 1);

    connect(client_, &CaptureServiceLink::Client::answered, this, &CaptureControl::answered);
    connect(client_, &CaptureServiceLink::Client::failed, this, &CaptureControl::failed);
    connect(&poll_, &QTimer::timeout, this, [this] { send({Verb::State}); });
    failed(CaptureServiceLink::Client::Failure::NoService);
}

void CaptureControl::setStarting(std::function<bool()> setToRun, std::function<bool()> start) {
    setToRun_ = std::move(setToRun);
    start_ = std::move(start);
}

// The button goes while the service starts; the next answers tell how it went.
void CaptureControl::startService() {
    startButton_->hide();
    if (!start_ || !start_()) {
        starting_.invalidate();
        show(QStringLiteral("The capture service could not be started"), "not-started");
        return;
    }
    starting_.start();
    show(QStringLiteral("Starting the capture service..."), "starting");
    send({Verb::State});
}

QAction* CaptureControl::addCommand(const char* name, const char* caption, QAction* before) {
    auto* command = Named(new QAction(QString::fromLatin1(caption), menu_), name);
    menu_->insertAction(before, command);
    return command;
}

void CaptureControl::start(int intervalMs) {
    poll_.start(intervalMs);
    send({Verb::State});
}

void CaptureControl::stop() {
    poll_.stop();
    if (CaptureServiceLink::Client* client = std::exchange(client_, nullptr)) {
        client->disconnect(this);
        client->deleteLater();
    }
}

QAction* CaptureControl::pauseForCommand(PauseSpan span) const {
    switch (span) {
    case PauseSpan::Minutes15:
        return pause15_;
    case PauseSpan::Hour1:
        return pause60_;
    case PauseSpan::UntilTomorrow:
        break;
    }
    return pauseTomorrow_;
}

void CaptureControl::setForgetting(const QString& storeFolder, std::function<bool(const QString&)> confirm) {
    store_ = storeFolder;
    confirmForget_ = std::move(confirm);
}

QAction* CaptureControl::forgetCommand(int minutes) const {
    for (const auto& [m, command] : forget_)
        if (m == minutes)
            return command;
    return nullptr;
}

// The viewer counts the captures itself for the question; the service deletes them, from the span's
// start to its own clock's now.
void CaptureControl::forgetLast(int minutes) {
    const forgetting::ForgetPlan plan = forgetting::PlanForget(store_, QDateTime::currentDateTime(), minutes);
    if (confirmForget_ && confirmForget_(forgetting::ForgetQuestion(plan, minutes)))
        send({Verb::Forget, plan.from.toSecsSinceEpoch()});
}

void CaptureControl::send(const Request& request) {
    if (client_)
        client_->send(request);
}

void CaptureControl::pauseFor(PauseSpan span) {
    send({Verb::PauseUntil, PauseEnd(QDateTime::currentDateTime(), span).toSecsSinceEpoch()});
}

void CaptureControl::answered(const core::link::ServiceStatus& status) {
    status_ = status;
    starting_.invalidate();
    startButton_->hide();
    const bool paused = status.state == ServiceState::Paused;
    for (QAction* pauseFor : {pause15_, pause60_, pauseTomorrow_})
        pauseFor->setEnabled(true);
    for (const auto& [minutes, forget] : forget_)
        forget->setEnabled(true);
    pause_->setEnabled(!paused || status.pausedUntil);
    resume_->setEnabled(paused);
    const std::string_view state = core::link::StateWord(status.state);
    QByteArray word(state.data(), qsizetype(state.size()));
    if (paused && status.pausedUntil)
        word += "-until";
    show(status::CaptureServiceText(status, QDateTime::currentDateTime()), word);
}

void CaptureControl::failed(CaptureServiceLink::Client::Failure failure) {
    status_.reset();
    for (QAction* command : {pause_, pause15_, pause60_, pauseTomorrow_, resume_})
        command->setEnabled(false);
    for (const auto& [minutes, forget] : forget_)
        forget->setEnabled(false);
    const bool none = failure == CaptureServiceLink::Client::Failure::NoService;
    if (starting_.isValid() && !starting_.hasExpired(StartingMs))
        return;
    starting_.invalidate();
    startButton_->setVisible(none && setToRun_ && setToRun_());
    show(status::UnreachableServiceText(none), none ? "none" : "no-answer");
}

void CaptureControl::show(const QString& text, const QByteArray& word) {
    text_->setText(text);
    text_->setToolTip(text);
    if (word == shownWord_)
        return;
    shownWord_ = word;
    if (trace_)
        trace_("capture-service " + word);
}
