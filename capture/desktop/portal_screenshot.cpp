#include "capture/desktop/portal_screenshot.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace capture {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A request abandoned for want of an answer still waits this long for a late picture, to remove it.
constexpr int LatePictureMs = 60'000;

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

} // namespace

// One call to the portal and the answer that follows it.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, const QString& token, int timeoutMs, DisplaySystem::PictureTaken done,
                  QObject* parent)
        : QObject(parent), bus_(std::move(bus)), done_(std::move(done)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this, timeoutMs] { giveUp(timeoutMs); });
        timer_.start(timeoutMs);
        follow(RequestPath(bus_, token));
        call(token);
    }

private slots:
    void onResponse(uint response, const QVariantMap& results) {
        const QString file = PictureFile(results);
        if (abandoned_) { // the answer came too late: the copy of the screen goes unread
            if (!file.isEmpty())
                QFile::remove(file);
            deleteLater();
            return;
        }
        if (response == 0 && !file.isEmpty())
            finish({{}, file, {}});
        else if (response == 0)
            finish({{}, {}, QStringLiteral("The desktop portal answered without a picture")});
        else
            finish({{}, {}, PortalScreenshot::refusedText()});
    }

private:
    void call(const QString& token) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("interactive"), false},
                                  {QStringLiteral("modal"), false}};
        message << QString() << options;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, timer_.remainingTime()), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            if (abandoned_ || !done_)
                return;
            if (reply.isError()) {
                finish({{}, {}, PortalScreenshot::noPortalText(reply.error().message())});
                return;
            }
            // A portal older than the handle token names its request itself: follow that one instead.
            if (const QString path = reply.value().path(); path != path_) {
                unfollow();
                follow(path);
            }
        });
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

    // No answer in time: the person hears of it now; the request is closed and, should the portal still
    // answer, its file removed.
    void giveUp(int timeoutMs) {
        if (!done_)
            return;
        bus_.asyncCall(QDBusMessage::createMethodCall(PortalService, path_, RequestInterface, QStringLiteral("Close")));
        DisplaySystem::PictureTaken done = std::move(done_);
        done_ = nullptr;
        abandoned_ = true;
        QTimer::singleShot(LatePictureMs, this, &QObject::deleteLater);
        done({{}, {}, PortalScreenshot::noAnswerText((timeoutMs + 999) / 1000)});
    }

    void finish(ScreenPicture picture) {
        timer_.stop();
        unfollow();
        DisplaySystem::PictureTaken done = std::move(done_);
        done_ = nullptr;
        deleteLater();
        if (done)
            done(std::move(picture));
    }

    QDBusConnection bus_;
    QTimer timer_;
    QString path_;
    bool abandoned_ = false;
    DisplaySystem::PictureTaken done_;
};

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void PortalScreenshot::take(DisplaySystem::PictureTaken done) {
    if (!bus_.isConnected()) {
        done({{}, {}, noPortalText(QStringLiteral("there is no session bus"))});
        return;
    }
    const QString token = QStringLiteral("qnview_capture_%1").arg(++tokens_);
    new PortalRequest(bus_, token, timeoutMs_, std::move(done), this);
}

QString PortalScreenshot::refusedText() {
    return QStringLiteral(
        "The desktop refused to give QnView Capture a screenshot. Allow it to take screenshots: on GNOME in "
        "Settings > Apps > QnView Capture > Screenshots (older GNOME: Settings > Privacy > Screenshots), "
        "on KDE Plasma in System Settings > Application Permissions. Capturing resumes by itself");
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
