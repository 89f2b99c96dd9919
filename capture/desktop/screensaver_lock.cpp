#include "capture/desktop/screensaver_lock.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace capture {

ScreenSaverLock::ScreenSaverLock(const QDBusConnection& bus, const Service& service, QObject* parent)
    : LockSource(parent), bus_(bus), service_(service) {
    if (!bus_.isConnected())
        return;
    const QString name = QLatin1String(service_.name);
    bus_.connect(name, QLatin1String(service_.path), QLatin1String(service_.interface),
                 QStringLiteral("ActiveChanged"), this, SLOT(activeChanged(bool)));
    auto* presence = new QDBusServiceWatcher(name, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(presence, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                setActive(false);
                if (!newOwner.isEmpty())
                    askActive();
            });
    askActive();
}

void ScreenSaverLock::askActive() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(service_.name), QLatin1String(service_.path),
                                       QLatin1String(service_.interface), QStringLiteral("GetActive"));
    // Asking must not start a screen saver that is not running.
    call.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        const QDBusPendingReply<bool> reply = *answer;
        if (reply.isValid())
            setActive(reply.value());
        answer->deleteLater();
    });
}

void ScreenSaverLock::activeChanged(bool active) {
    setActive(active);
}

void ScreenSaverLock::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    emit lockedChanged();
}

} // namespace capture
