#include "capture/desktop/logind_lock.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace capture {

namespace {

const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString LockedHint = QStringLiteral("LockedHint");

} // namespace

LogindLock::LogindLock(const QDBusConnection& bus, QObject* parent) : LockSource(parent), bus_(bus) {
    if (bus_.isConnected())
        findSession();
}

void LogindLock::findSession() {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        const QDBusPendingReply<QDBusObjectPath> reply = *answer;
        if (reply.isValid())
            follow(reply.value().path());
        answer->deleteLater();
    });
}

void LogindLock::follow(const QString& sessionPath) {
    session_ = sessionPath;
    bus_.connect(QLatin1String(Service), session_, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    readLockedHint();
}

void LogindLock::readLockedHint() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(Service), session_, PropertiesInterface, QStringLiteral("Get"));
    call << SessionInterface << LockedHint;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        if (reply.isValid())
            setLocked(reply.value().variant().toBool());
        answer->deleteLater();
    });
}

void LogindLock::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                   const QStringList& invalidated) {
    if (interface != SessionInterface)
        return;
    if (changed.contains(LockedHint))
        setLocked(changed.value(LockedHint).toBool());
    else if (invalidated.contains(LockedHint))
        readLockedHint();
}

void LogindLock::setLocked(bool locked) {
    if (locked_ == locked)
        return;
    locked_ = locked;
    emit lockedChanged();
}

} // namespace capture
