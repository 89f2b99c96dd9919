#include "capture/service/shell_indicator.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace capture {

ShellIndicator::ShellIndicator(QObject* parent)
    : QObject(parent),
      gnome_(qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String("GNOME"))) {
    if (!gnome_)
        return;
    connect(&retell_, &QTimer::timeout, this, &ShellIndicator::send);
    retell_.start(RetellMs);
    // Connected by the Shell's name: the bus delivers only the signals its owner sends.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                QStringLiteral("PauseToggled"), this, SLOT(onPauseToggled()));
    bus.connect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                QStringLiteral("OpenViewer"), this, SLOT(onOpenViewer()));
}

// No reply is waited for: without the extension the Shell answers with an error, which changes nothing.
void ShellIndicator::show(const QString& state, const QString& text) {
    if (!gnome_ || (state == state_ && text == text_))
        return;
    state_ = state;
    text_ = text;
    send();
}

void ShellIndicator::send() {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(ObjectPath),
                                                       QLatin1String(Interface), QStringLiteral("Show"));
    call << state_ << text_;
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().asyncCall(call);
}

void ShellIndicator::onPauseToggled() {
    emit pauseToggled();
}

void ShellIndicator::onOpenViewer() {
    emit openViewerChosen();
}

} // namespace capture
