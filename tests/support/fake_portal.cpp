// A stand-in for the desktop portal on a test's private session bus: it owns org.freedesktop.portal.Desktop
// and answers Screenshot the way the real one does (a request object named by the caller's token), then
// behaves as told:
//   fake_portal refuse | cancel | silent | picture PNG | impostor PNG | late MS PNG
// refuse and cancel answer with the portal's codes 2 and 1, silent never answers, picture hands over a copy
// of PNG (made in this program's own folder under $TMPDIR) as a real screenshot would. impostor does not
// answer either: a second connection of this program, which does not own the portal's name, sends the
// answer picture would on the request's path. late behaves as KDE Plasma's back end on a loaded machine:
// MS milliseconds after each call it writes a copy of PNG into $HOME/Pictures/Screenshot_<date>_<time>.png
// and answers with it, unless the request was closed or its caller has left the bus, in which case the file
// is written all the same and no one hears of it. Each call, each Close of a request and each picture
// is printed on stdout as a line ("screenshot interactive=false outstanding=1", "close", "picture PATH",
// "dropped PATH"), outstanding counting the calls not yet answered, this one included, so that a test can
// follow what the client did. "ready" is printed once the name is owned.
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class FakePortal : public QDBusVirtualObject {
public:
    FakePortal(QString mode, QString picture) : mode_(std::move(mode)), picture_(std::move(picture)) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Screenshot\">"
            "<method name=\"Screenshot\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"out\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String("org.freedesktop.portal.Request") &&
            message.member() == QLatin1String("Close")) {
            Say(QStringLiteral("close"));
            closed_.insert(message.path());
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != QLatin1String("org.freedesktop.portal.Screenshot") ||
            message.member() != QLatin1String("Screenshot") || message.arguments().size() != 2)
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(1));
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        Say(QStringLiteral("screenshot interactive=%1 outstanding=%2")
                .arg(options.value(QStringLiteral("interactive")).toBool() ? "true" : "false")
                .arg(++outstanding_));
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        if (mode_ == QLatin1String("silent"))
            return true;
        if (mode_ == QLatin1String("late")) {
            QTimer::singleShot(delayMs_, [this, path, connection, caller = message.service()] {
                answerLate(path, connection, caller);
            });
            return true;
        }
        QTimer::singleShot(50, [this, path, connection] {
            respond(path, mode_ == QLatin1String("impostor")
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                              QStringLiteral("impostor"))
                              : connection);
        });
        return true;
    }

    void setDelay(int milliseconds) { delayMs_ = milliseconds; }

private:
    // The file first, as the back end writes it whether or not anyone still waits for it.
    void answerLate(const QString& path, QDBusConnection connection, const QString& caller) {
        --outstanding_;
        const QString pictures = QDir::homePath() + QStringLiteral("/Pictures");
        QDir().mkpath(pictures);
        const QString stem =
            pictures + QDateTime::currentDateTime().toString(QStringLiteral("'/Screenshot_'yyyyMMdd_HHmmss"));
        QString file = stem + QStringLiteral(".png");
        for (int n = 1; QFile::exists(file); ++n)
            file = stem + QStringLiteral("-%1.png").arg(n);
        if (!QFile::copy(picture_, file))
            return;
        if (closed_.contains(path) || !connection.interface()->isServiceRegistered(caller)) {
            Say(QStringLiteral("dropped %1").arg(file));
            return;
        }
        Say(QStringLiteral("picture %1").arg(file));
        QDBusMessage response =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << uint(0) << QVariantMap{{QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}};
        connection.send(response);
    }

    void respond(const QString& path, QDBusConnection connection) {
        --outstanding_;
        QDBusMessage response =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        QVariantMap results;
        uint code = mode_ == QLatin1String("cancel") ? 1 : 2;
        if (mode_ == QLatin1String("picture") || mode_ == QLatin1String("impostor")) {
            const QString copy = folder_.filePath(QStringLiteral("screenshot-%1.png").arg(++pictures_));
            if (QFile::copy(picture_, copy)) {
                code = 0;
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(copy).toString());
                Say(QStringLiteral("picture %1").arg(copy));
            }
        }
        response << code << results;
        connection.send(response);
    }

    QString mode_;
    QString picture_;
    QTemporaryDir folder_;
    int pictures_ = 0;
    int outstanding_ = 0;
    int delayMs_ = 0;
    QSet<QString> closed_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const bool withPicture = mode == QLatin1String("picture") || mode == QLatin1String("impostor");
    const bool late = mode == QLatin1String("late");
    bool delayGiven = false;
    const int delayMs = late ? args.value(2).toInt(&delayGiven) : 0;
    if (!QStringList{"refuse", "cancel", "silent", "picture", "impostor", "late"}.contains(mode) ||
        (withPicture && args.size() != 3) || (late && (args.size() != 4 || !delayGiven))) {
        std::fprintf(stderr, "usage: fake_portal refuse | cancel | silent | picture PNG | impostor PNG | late MS PNG\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakePortal portal(mode, args.value(late ? 3 : 2));
    portal.setDelay(delayMs);
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot own the portal's name: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
