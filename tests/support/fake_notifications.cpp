// A stand-in for the desktop's notification service on a test's private session bus: it owns
// org.freedesktop.Notifications and answers Notify (with a new id, or the one to replace),
// GetCapabilities, GetServerInformation and CloseNotification as a desktop does. Each notification is
// printed on stdout as one line, "notify ID REPLACES APP|SUMMARY|BODY" (line ends in the texts as spaces),
// so that a test can follow what the person was shown. "ready" is printed once the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString OneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

class FakeNotifications : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications"))
            return false;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("Notify") && args.size() == 8) {
            const uint replaces = args.at(1).toUInt();
            const uint id = replaces != 0 ? replaces : ++last_;
            Say(QStringLiteral("notify %1 %2 %3|%4|%5")
                    .arg(id)
                    .arg(replaces)
                    .arg(OneLine(args.at(0).toString()), OneLine(args.at(3).toString()), OneLine(args.at(4).toString())));
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (member == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(QStringList{QStringLiteral("body")})));
            return true;
        }
        if (member == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(QVariantList{QStringLiteral("fake_notifications"),
                                                             QStringLiteral("tests"), QStringLiteral("1"),
                                                             QStringLiteral("1.2")}));
            return true;
        }
        if (member == QLatin1String("CloseNotification")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    uint last_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeNotifications service;
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notifications: cannot own the name: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
