#include "capture/desktop/gnome_extension_state.h"

#include <QDBusArgument>
#include <QDBusMessage>

namespace capture {

namespace {

const QString ShellService = QStringLiteral("org.gnome.Shell");
const QString ExtensionsPath = QStringLiteral("/org/gnome/Shell");
const QString ExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");

QDBusMessage Call(const QDBusConnection& bus, const QString& method, const QString& uuid, int milliseconds) {
    QDBusMessage call = QDBusMessage::createMethodCall(ShellService, ExtensionsPath, ExtensionsInterface, method);
    call << uuid;
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, milliseconds);
}

} // namespace

ExtensionState ExtensionStateOf(const QVariantMap& info) {
    if (info.isEmpty())
        return ExtensionState::NotLoaded;
    bool known = false;
    const int state = qRound(info.value(QStringLiteral("state")).toDouble(&known));
    if (!known)
        return ExtensionState::Unasked;
    switch (state) {
    case 1: // active (enabled)
    case 8: // activating
        return ExtensionState::Active;
    case 2: // inactive (disabled)
    case 6: // initialized
    case 7: // deactivating
        return ExtensionState::Off;
    case 3:
    case 4:
        return ExtensionState::Failed;
    case 99: // uninstalled: gone from the shell until the next login
        return ExtensionState::NotLoaded;
    default:
        return ExtensionState::Unasked;
    }
}

ExtensionState AskExtensionState(const QDBusConnection& bus, const QString& uuid, int milliseconds) {
    const QDBusMessage reply = Call(bus, QStringLiteral("GetExtensionInfo"), uuid, milliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ExtensionState::Unasked;
    return ExtensionStateOf(qdbus_cast<QVariantMap>(reply.arguments().front()));
}

QString EnableExtension(const QDBusConnection& bus, const QString& uuid, int milliseconds) {
    const QDBusMessage reply = Call(bus, QStringLiteral("EnableExtension"), uuid, milliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().front().toBool())
        return QStringLiteral("GNOME Shell did not turn it on");
    return {};
}

} // namespace capture
