#include "capture/desktop/gnome_front_window.h"

#include "capture/desktop/gnome_extension_state.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace capture {

namespace {

// GNOME Shell answers at once; this only bounds a shell that hangs.
constexpr int ShellTimeoutMs = 2000;

const QString NotKnownText =
    QStringLiteral("Windows cannot be kept out of the log and captures do not record their application until "
                   "QnView's GNOME Shell extension runs: GNOME tells no program which window is in front.");

const QString NotLoadedText = QStringLiteral(
    " It was installed during this session, and GNOME Shell takes in new extensions only when you log in: "
    "log out and back in, then turn it on here.");

ExtensionState AskState() {
    return AskExtensionState(QDBusConnection::sessionBus(), QLatin1String(GnomeFrontWindow::Uuid), ShellTimeoutMs);
}

} // namespace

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

// Asked of the shell each time (the settings window asks when it opens): the person may have logged in
// again, or turned the extension on elsewhere.
QString GnomeFrontWindow::unavailable() const {
    if (!named_)
        return QStringLiteral("Windows cannot be kept out of the log and captures do not record their "
                              "application: another program holds the bus name %1, to which QnView's GNOME "
                              "Shell extension tells the window in front.")
            .arg(QLatin1String(CaptureService));
    if (heard_)
        return {};
    switch (AskState()) {
    case ExtensionState::NotLoaded:
        return NotKnownText + NotLoadedText;
    case ExtensionState::Failed:
        return NotKnownText + QStringLiteral(" GNOME Shell could not run it: see its Extensions app.");
    case ExtensionState::Active:
        return QStringLiteral("QnView's GNOME Shell extension is active, but has not told which window is in "
                              "front yet.");
    case ExtensionState::Off:
    case ExtensionState::Unasked:
        break;
    }
    return NotKnownText;
}

QString GnomeFrontWindow::turnOnOffer() const {
    if (heard_)
        return {};
    const ExtensionState state = AskState();
    return state == ExtensionState::Off || state == ExtensionState::Unasked
               ? QStringLiteral("&Turn on QnView's GNOME Shell extension")
               : QString();
}

QString GnomeFrontWindow::turnOn() {
    const QString error = EnableExtension(QDBusConnection::sessionBus(), QLatin1String(Uuid), ShellTimeoutMs);
    const ExtensionState state = AskState();
    if (state == ExtensionState::NotLoaded)
        return QStringLiteral("The extension could not be turned on yet.") + NotLoadedText;
    if (!error.isEmpty())
        return QStringLiteral("The extension could not be turned on: %1").arg(error);
    ask();
    if (state == ExtensionState::Active)
        return QStringLiteral("QnView's GNOME Shell extension is on and active: from now on windows can be kept "
                              "out of the log, and captures record their application.");
    return QStringLiteral("The extension is turned on; GNOME Shell runs it from your next login. Until then "
                          "windows cannot be kept out of the log and captures do not record their application.");
}

std::unique_ptr<FrontWindowReader> MakeGnomeFrontWindow() {
    return std::make_unique<GnomeFrontWindow>();
}

} // namespace capture
