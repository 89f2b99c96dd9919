#include "capture/desktop/gnome_front_window.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>

namespace capture {

GnomeFrontWindow::GnomeFrontWindow() {
    QDBusConnection::sessionBus().connect(QLatin1String(Service), QLatin1String(ObjectPath),
                                          QLatin1String(Interface), QStringLiteral("Changed"), this,
                                          SLOT(changed(QString, QString)));
    ask();
}

// One question at a time; asked again at each capture until the extension has answered once, so that an
// extension turned on while the service runs is found.
void GnomeFrontWindow::ask() {
    if (asking_)
        return;
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(ObjectPath),
                                                       QLatin1String(Interface), QStringLiteral("Get"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QString, QString> reply = *call;
        if (reply.isValid())
            changed(reply.argumentAt<0>(), reply.argumentAt<1>());
    });
}

void GnomeFrontWindow::changed(const QString& app, const QString& title) {
    heard_ = true;
    front_ = FrontWindow{app, title, {}};
}

FrontWindow GnomeFrontWindow::current() {
    if (!heard_)
        ask();
    return front_;
}

QString GnomeFrontWindow::unavailable() const {
    return heard_ ? QString()
                  : QStringLiteral("Windows cannot be kept out of the log and captures do not record their "
                                   "application until QnView's GNOME Shell extension runs: GNOME tells no "
                                   "program which window is in front.");
}

QString GnomeFrontWindow::turnOnOffer() const {
    return heard_ ? QString() : QStringLiteral("&Turn on QnView's GNOME Shell extension");
}

// Fixed arguments, no shell.
QString GnomeFrontWindow::turnOn() {
    QProcess process;
    process.start(QStringLiteral("gnome-extensions"), {QStringLiteral("enable"), QLatin1String(Uuid)});
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return QStringLiteral("The extension could not be turned on: %1")
            .arg(error.isEmpty() ? process.errorString() : error);
    }
    ask();
    return QStringLiteral("The extension is turned on. On Wayland GNOME loads it at your next login; until "
                          "then windows cannot be kept out of the log and captures do not record their "
                          "application.");
}

std::unique_ptr<FrontWindowReader> MakeGnomeFrontWindow() {
    return std::make_unique<GnomeFrontWindow>();
}

} // namespace capture
