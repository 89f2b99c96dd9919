#include "capture/service/notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace capture::notifying {

namespace {

const QString AppName = QStringLiteral("QnView Capture");
const QString Icon = QStringLiteral("camera-photo");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

bool IsTrouble(Condition condition) {
    return condition != Condition::Capturing && condition != Condition::Quiet;
}

// The desktop notifications protocol lets servers read the body as markup: a reason holding "<" or "&" is
// shown as written.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

Step Tell(Condition told, Condition now) {
    if (now == Condition::Quiet || now == told || told == Condition::Ended)
        return {false, told};
    // Capturing after capturing went on is nothing new; after trouble it is "Capturing again".
    if (now == Condition::Capturing)
        return {IsTrouble(told), now};
    return {true, now};
}

Notification TextFor(Condition condition, const QString& reason, int intervalSeconds) {
    const QString again = QStringLiteral("Trying again every %1 s.").arg(intervalSeconds);
    const QString stopped = QStringLiteral("Capturing stopped");
    switch (condition) {
    case Condition::Capturing:
        return {QStringLiteral("Capturing again"),
                QStringLiteral("The screen is captured every %1 s.").arg(intervalSeconds), false,
                QStringLiteral("Capturing again.")};
    case Condition::Quiet:
        break;
    case Condition::Failing:
        return {stopped, QStringLiteral("%1. %2").arg(reason, again), true,
                QStringLiteral("%1: %2. %3").arg(stopped, reason, again)};
    case Condition::Refused:
        // A refusal is not asked again at every interval; its reason says when it is.
        return {stopped, reason + QLatin1Char('.'), true, QStringLiteral("%1: %2.").arg(stopped, reason)};
    case Condition::Blank: {
        const QString summary = QStringLiteral("The desktop hands back blank screens");
        return {summary, QStringLiteral("%1 %2").arg(reason, again), true,
                QStringLiteral("%1: %2 %3").arg(summary, reason, again)};
    }
    case Condition::DiskFull: {
        const QString summary = QStringLiteral("Capturing stopped: the disk is full");
        const QString body = QStringLiteral("%1. Nothing is written until there is room again. %2").arg(reason, again);
        return {summary, body, true, QStringLiteral("%1: %2").arg(summary, body)};
    }
    case Condition::BudgetFull: {
        const QString summary = QStringLiteral("Capturing stopped: the screen log is full");
        return {summary, reason, true, QStringLiteral("%1: %2").arg(summary, reason)};
    }
    case Condition::Ended:
        return {stopped, QStringLiteral("QnView Capture has ended: nothing is captured until it runs again."), true,
                QStringLiteral("QnView Capture has ended: nothing is captured until it runs again.")};
    }
    return {};
}

DesktopNotifier::DesktopNotifier(Balloon balloon, QDBusConnection bus, QObject* parent)
    : QObject(parent), balloon_(std::move(balloon)), bus_(std::move(bus)) {}

bool DesktopNotifier::change(Condition now, const std::function<Notification()>& text) {
    const Step step = Tell(told_, now);
    told_ = step.told;
    if (step.tell)
        showState(text());
    return step.tell;
}

QDBusMessage DesktopNotifier::notifyCall(const Notification& notification, uint replaces) const {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), Path, QLatin1String(Service),
                                                       QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("qnview-capture")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(notification.warning ? 1 : 0))}};
    call << AppName << replaces << Icon << notification.summary << Escaped(notification.body) << QStringList()
         << hints << -1;
    return call;
}

void DesktopNotifier::showState(const Notification& notification) {
    send(notification, true);
}

void DesktopNotifier::showMessage(const Notification& notification) {
    send(notification, false);
}

// Asynchronous: a notification service that is slow to start never holds the capturing up.
void DesktopNotifier::send(const Notification& notification, bool state) {
    if (!bus_.isConnected()) {
        balloon_(notification);
        emit delivered(notification.summary, false);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notifyCall(notification, state ? stateId_ : 0)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notification, state] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            balloon_(notification);
            emit delivered(notification.summary, false);
            return;
        }
        if (state)
            stateId_ = reply.value();
        emit delivered(notification.summary, true);
    });
}

void DesktopNotifier::end() {
    const Step step = Tell(told_, Condition::Ended);
    told_ = step.told;
    if (step.tell && bus_.isConnected())
        bus_.call(notifyCall(TextFor(Condition::Ended, {}, 0), stateId_), QDBus::Block, EndingWaitMs);
}

} // namespace capture::notifying
