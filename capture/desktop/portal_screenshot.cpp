#include "capture/desktop/portal_screenshot.h"

#include "capture/desktop/portal_refusal.h"
#include "platform/link/capture_pause.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <utility>

namespace capture {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER being our unique bus name without its
// colon and with its dots made underscores.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// The local file named by the portal's answer, or an empty string.
QString PictureFile(const QVariantMap& results) {
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    return uri.isLocalFile() ? uri.toLocalFile() : QString();
}

// The refusal codes of a Response: 1 the person cancelled, 2 the desktop refused (a "Deny").
bool IsRefusal(uint response) {
    return response == 1 || response == 2;
}

// Our own limit on the call itself; the answer that matters comes later, through the Response signal.
constexpr int CallTimeoutMs = 60'000;

bool IsGnome(const QString& currentDesktop) {
    return currentDesktop.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

const QString GnomeQuestionText =
    QStringLiteral("GNOME is asking whether QnView Capture may take screenshots: choose Allow");

} // namespace

// One call to the portal and the answer that follows it, however late. `done` hears of the picture, or
// of its absence once the allowance has passed; `ended` hears once how the request ended, its file (if
// any) having been handed over or removed.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        DisplaySystem::PictureTaken done;
        DisplaySystem::WaitingShown waiting;
        std::function<void(PortalScreenshot::Outcome)> ended;
    };

    PortalRequest(QDBusConnection bus, const QString& token, int timeoutMs, const QString& waitingText,
                  const QString& currentDesktop, Hooks hooks, QObject* parent)
        : QObject(parent), bus_(std::move(bus)), currentDesktop_(currentDesktop), hooks_(std::move(hooks)) {
        allowance_.setSingleShot(true);
        connect(&allowance_, &QTimer::timeout, this, [this, timeoutMs] { giveUp(timeoutMs); });
        allowance_.start(timeoutMs);
        QTimer::singleShot(PortalScreenshot::WaitingShownMs, this, [this, waitingText] {
            if (hooks_.done && hooks_.waiting)
                hooks_.waiting(waitingText);
        });
        follow(RequestPath(bus_, token));
        call(token);
    }

    // No one is to hear of the picture any more (the program ends): the answer's file is removed unread.
    void abandon() { hooks_.done = nullptr; }

    // The portal left the bus: no answer can come.
    void portalLeft() {
        finish({{}, {}, PortalScreenshot::noPortalText(QStringLiteral("it has ended"))},
               PortalScreenshot::Outcome::Other);
    }

private slots:
    void onResponse(uint response, const QVariantMap& results) {
        if (std::exchange(responded_, true))
            return;
        const QString file = PictureFile(results);
        if (!hooks_.done && !file.isEmpty()) // too late, or no one waits: the copy of the screen goes unread
            QFile::remove(file);
        if (response == 0 && !file.isEmpty())
            finish({{}, file, {}}, PortalScreenshot::Outcome::Picture);
        else if (response == 0)
            finish({{}, {}, QStringLiteral("The desktop portal answered without a picture")},
                   PortalScreenshot::Outcome::Other);
        else if (IsRefusal(response)) {
            allowance_.stop(); // answered in time: what the answer means is told in a moment
            FindRefusal(bus_, response, this, [this](Refusal refusal) { refused(refusal); });
        } else
            finish({{}, {}, PortalScreenshot::refusedText()}, PortalScreenshot::Outcome::Other);
    }

private:
    void call(const QString& token) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("interactive"), false},
                                  {QStringLiteral("modal"), false}};
        message << QString() << options;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, CallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalRequest::called);
    }

    void called(QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        // Without a reply the portal may still have taken the request: its answer is waited for.
        if (reply.isError() && reply.error().type() == QDBusError::NoReply)
            return;
        if (reply.isError()) { // no request was made, so no file is written
            finish({{}, {}, PortalScreenshot::noPortalText(reply.error().message())},
                   PortalScreenshot::Outcome::Other);
            return;
        }
        // A portal older than the handle token names its request itself: follow that one instead.
        if (const QString path = reply.value().path(); path != path_) {
            unfollow();
            follow(path);
        }
    }

    // Only the portal's own answer counts: any program on the session bus can send a signal on this path,
    // and the answer names a file that is read and then removed.
    void follow(const QString& path) {
        path_ = path;
        bus_.connect(PortalService, path_, RequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    }

    void unfollow() {
        bus_.disconnect(PortalService, path_, RequestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    }

    // No answer in time: the person hears of it now. The request stays open, its answer awaited.
    void giveUp(int timeoutMs) {
        if (DisplaySystem::PictureTaken done = std::exchange(hooks_.done, nullptr))
            done({{}, {}, PortalScreenshot::noAnswerText((timeoutMs + 999) / 1000)});
    }

    // A refusal code, told apart by what the desktop says besides.
    void refused(Refusal refusal) {
        switch (refusal) {
        case Refusal::Unanswered:
            finish({{}, {}, PortalScreenshot::unansweredText(currentDesktop_)}, PortalScreenshot::Outcome::Unanswered);
            return;
        case Refusal::KdeCannotCapture:
        case Refusal::GnomeCannotCapture:
            finish({{}, {}, PortalScreenshot::cannotCaptureText(refusal == Refusal::KdeCannotCapture)},
                   PortalScreenshot::Outcome::CannotCapture);
            return;
        case Refusal::Denied:
            finish({{}, {}, PortalScreenshot::refusedText()}, PortalScreenshot::Outcome::Denied);
            return;
        case Refusal::Refused:
            break;
        }
        finish({{}, {}, PortalScreenshot::refusedText()}, PortalScreenshot::Outcome::Refused);
    }

    void finish(ScreenPicture picture, PortalScreenshot::Outcome outcome) {
        if (finished_)
            return;
        finished_ = true;
        allowance_.stop();
        unfollow();
        deleteLater();
        DisplaySystem::PictureTaken done = std::exchange(hooks_.done, nullptr);
        if (hooks_.ended)
            hooks_.ended(outcome);
        if (done)
            done(std::move(picture));
    }

    QDBusConnection bus_;
    QTimer allowance_;
    QString path_;
    QString currentDesktop_;
    bool responded_ = false;
    bool finished_ = false;
    Hooks hooks_;
};

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      portal_(PortalService, bus_, QDBusServiceWatcher::WatchForOwnerChange),
      currentDesktop_(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) {
    connect(&portal_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                if (!oldOwner.isEmpty())
                    portalLeft();
            });
}

PortalScreenshot::~PortalScreenshot() = default;

void PortalScreenshot::setTimeouts(int milliseconds, int questionMilliseconds) {
    timeoutMs_ = milliseconds;
    questionTimeoutMs_ = questionMilliseconds;
}

void PortalScreenshot::take(DisplaySystem::PictureTaken done) {
    if (!bus_.isConnected()) {
        done({{}, {}, noPortalText(QStringLiteral("there is no session bus"))});
        return;
    }
    if (request_) { // no second request while one is outstanding
        done({{}, {}, outstandingText_});
        return;
    }
    if (refused_ && !askAgainAt_.hasExpired()) {
        done({{}, {}, refusedText()});
        return;
    }
    const bool mayAsk = !answered_ || refused_ || unanswered_;
    const int timeoutMs = mayAsk ? questionTimeoutMs_ : timeoutMs_;
    outstandingText_ = noAnswerText((timeoutMs + 999) / 1000);
    const QString token = QStringLiteral("qnview_capture_%1").arg(++tokens_);
    PortalRequest::Hooks hooks{std::move(done), waitingShown_, [this](Outcome outcome) { requestEnded(outcome); }};
    request_ = new PortalRequest(bus_, token, timeoutMs, waitingText(mayAsk, currentDesktop_), currentDesktop_,
                                 std::move(hooks), this);
}

void PortalScreenshot::requestEnded(Outcome outcome) {
    request_ = nullptr;
    if (settling_)
        settling_->quit();
    switch (outcome) {
    case Outcome::Picture:
        answered_ = true;
        refused_ = false;
        unanswered_ = false;
        break;
    case Outcome::Refused:
    case Outcome::Denied:
        refused_ = true;
        denied_ = outcome == Outcome::Denied;
        unanswered_ = false;
        askAgainAt_ = QDeadlineTimer(AskAgainMs);
        break;
    case Outcome::Unanswered: // asked again at the next picture, with the question's allowance
        unanswered_ = true;
        refused_ = false;
        break;
    case Outcome::CannotCapture: // tried again at the next picture: nothing for the person to allow
        answered_ = true;            // the portal answers at once, without a question
        refused_ = false;
        unanswered_ = false;
        break;
    case Outcome::Other:
        break;
    }
}

void PortalScreenshot::askAgain() {
    askAgainAt_ = QDeadlineTimer(0);
    // A Deny the store keeps would be the portal's answer again, without a question.
    if (std::exchange(denied_, false))
        ForgetDenial(bus_);
}

void PortalScreenshot::portalLeft() {
    if (request_)
        request_->portalLeft();
}

bool PortalScreenshot::settle(int milliseconds) {
    if (!request_)
        return true;
    request_->abandon();
    QEventLoop loop;
    settling_ = &loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    settling_ = nullptr;
    return !request_;
}

QString PortalScreenshot::waitingText(bool mayAsk, const QString& currentDesktop) {
    return mayAsk && IsGnome(currentDesktop) ? GnomeQuestionText : QString::fromUtf8(WaitingText);
}

// The desktop keeps the answer under the application id that every program not sandboxed shares, and
// neither GNOME's Settings (its Apps page keeps a program's own id) nor KDE's System Settings (its Application
// Permissions list sandboxed programs) shows it: Ask again removes it, and the desktop asks once more.
QString PortalScreenshot::refusedText() {
    return QStringLiteral(
        "The desktop refused to give QnView Capture a screenshot. It keeps that answer for every program that "
        "is not sandboxed, and its settings show no switch for it: choose Ask again in QnView Capture's "
        "settings, then Allow when the desktop asks. Otherwise it tries again once an hour");
}

QString PortalScreenshot::unansweredText(const QString& currentDesktop) {
    return QStringLiteral("%1 asked whether QnView Capture may take screenshots, and no answer came in time. "
                          "It asks again at the next capture: choose Allow")
        .arg(IsGnome(currentDesktop) ? QStringLiteral("GNOME") : QStringLiteral("The desktop"));
}

QString PortalScreenshot::cannotCaptureText(bool kde) {
    return kde ? QStringLiteral("KDE Plasma cannot take screenshots on this machine: its compositor runs without "
                                "OpenGL")
               : QStringLiteral("GNOME cannot take screenshots on this machine: GNOME Shell offers no screenshot "
                                "service");
}

QString PortalScreenshot::noPortalText(const QString& detail) {
    return QStringLiteral("The desktop portal cannot take screenshots (%1). Install xdg-desktop-portal "
                          "and your desktop's back end for it (xdg-desktop-portal-gnome, "
                          "xdg-desktop-portal-kde, or xdg-desktop-portal-wlr with xdg-desktop-portal-gtk)")
        .arg(detail);
}

QString PortalScreenshot::noAnswerText(int seconds) {
    return QStringLiteral("The desktop portal gave no screenshot within %1 s. If the desktop shows a "
                          "question about screenshots, answer it; otherwise check that "
                          "xdg-desktop-portal runs")
        .arg(seconds);
}

} // namespace capture

#include "portal_screenshot.moc"
