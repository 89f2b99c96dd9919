#include "capture/desktop/gnome_front_window.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QProcess>

namespace capture {

// The name first: the extension tells only its owner, and may tell it as soon as it is taken. Signals
// of other senders than the Shell's connection are not taken.
GnomeFrontWindow::GnomeFrontWindow() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    named_ = bus.interface() && bus.interface()->registerService(QLatin1String(CaptureService),
                                                                  QDBusConnectionInterface::DontQueueService,
                                                                  QDBusConnectionInterface::DontAllowReplacement)
                                        .value() == QDBusConnectionInterface::ServiceRegistered;
    bus.connect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                QStringLiteral("Changed"), this, SLOT(changed(QString, QString)));
    bus.connect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                QStringLiteral("Stopped"), this, SLOT(stopped()));
    shell_ = new QDBusServiceWatcher(QLatin1String(Service), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(shell_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { lost(DesktopRestartedText); });
    ask();
}

// One question at a time; asked again at each capture while the extension is not telling, so that an
// extension turned on (again) while the service runs is found.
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
        else
            lost(ExtensionStoppedText);
    });
}

void GnomeFrontWindow::changed(const QString& app, const QString& title) {
    heard_ = true;
    live_ = true;
    front_ = ReportedWindow(app, title);
}

void GnomeFrontWindow::stopped() {
    lost(ExtensionStoppedText);
}

// What the extension told no longer holds: the window in front is unknown once it was known.
void GnomeFrontWindow::lost(const char* why) {
    live_ = false;
    if (heard_)
        front_ = UnknownWindow(why);
}

FrontWindow GnomeFrontWindow::current() {
    if (!live_)
        ask();
    return front_;
}

QString GnomeFrontWindow::unavailable() const {
    if (!named_)
        return QStringLiteral("Windows cannot be kept out of the log and captures do not record their "
                              "application: another program holds the bus name %1, to which QnView's GNOME "
                              "Shell extension tells the window in front.")
            .arg(QLatin1String(CaptureService));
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
