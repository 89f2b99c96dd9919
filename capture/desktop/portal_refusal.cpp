#include "capture/desktop/portal_refusal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

namespace capture {

namespace {

const QString StoreService = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString StorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
const QString NotFoundError = QStringLiteral("org.freedesktop.portal.Error.NotFound");
// The store answers at once when it runs; this only bounds a store that hangs.
constexpr int LookupTimeoutMs = 3000;

bool OnBus(const QDBusConnection& bus, const char* name) {
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QLatin1String(name));
    return reply.isValid() && reply.value();
}

} // namespace

Refusal JudgeRefusal(const RefusalFacts& facts) {
    if (facts.kwin && !facts.kwinScreenshots)
        return Refusal::KdeCannotCapture;
    if (facts.gnomeShell && !facts.gnomeScreenshots)
        return Refusal::GnomeCannotCapture;
    if (facts.stored == StoredAnswer::No)
        return Refusal::Denied;
    if (facts.response == 2 && facts.stored == StoredAnswer::None)
        return Refusal::Unanswered;
    return Refusal::Refused;
}

StoredAnswer StoredAnswerOf(const QMap<QString, QStringList>& permissions) {
    const auto found = permissions.constFind(QString(QLatin1String("")));
    if (found == permissions.cend() || found->isEmpty())
        return StoredAnswer::None;
    return found->front() == QLatin1String("yes") ? StoredAnswer::Yes
           : found->front() == QLatin1String("no") ? StoredAnswer::No
                                                   : StoredAnswer::None;
}

void FindRefusal(const QDBusConnection& bus, uint response, QObject* context, std::function<void(Refusal)> judged) {
    RefusalFacts facts;
    facts.response = response;
    facts.kwin = OnBus(bus, "org.kde.KWin");
    facts.kwinScreenshots = facts.kwin && OnBus(bus, "org.kde.KWin.ScreenShot2");
    facts.gnomeShell = OnBus(bus, "org.gnome.Shell");
    facts.gnomeScreenshots = facts.gnomeShell && OnBus(bus, "org.gnome.Shell.Screenshot");
    // The store runs wherever the portal has asked it; one that is not running is not started for this.
    QDBusMessage lookup = QDBusMessage::createMethodCall(StoreService, StorePath, StoreService, QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    lookup.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(lookup, LookupTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [facts, judged = std::move(judged)](QDBusPendingCallWatcher* call) mutable {
                         call->deleteLater();
                         const QDBusMessage reply = call->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                             facts.stored = StoredAnswerOf(
                                 qdbus_cast<QMap<QString, QStringList>>(reply.arguments().front()));
                         else if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == NotFoundError)
                             facts.stored = StoredAnswer::None;
                         judged(JudgeRefusal(facts));
                     });
}

bool ForgetDenial(const QDBusConnection& bus) {
    QDBusMessage forget =
        QDBusMessage::createMethodCall(StoreService, StorePath, StoreService, QStringLiteral("DeletePermission"));
    forget << QStringLiteral("screenshot") << QStringLiteral("screenshot") << QString();
    forget.setAutoStartService(false);
    return bus.call(forget, QDBus::Block, LookupTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace capture
