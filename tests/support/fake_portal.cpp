// A stand-in for the desktop portal on a test's private session bus: it owns org.freedesktop.portal.Desktop
// and answers Screenshot the way the real one does (a request object named by the caller's token), then
// behaves as told:
//   fake_portal [--delay MS] [--store yes|no|none] [--compositor NAME] refuse | cancel | silent | picture PNG |
//               impostor PNG | late MS PNG
// refuse and cancel answer with the portal's codes 2 and 1, silent never answers, picture hands over a copy
// of PNG (made in this program's own folder under $TMPDIR) as a real screenshot would. impostor does not
// answer either: a second connection of this program, which does not own the portal's name, sends the
// answer picture would on the request's path. late behaves as KDE Plasma's back end on a loaded machine:
// MS milliseconds after each call it writes a copy of PNG into $HOME/Pictures/Screenshot_<date>_<time>.png
// and answers with it, unless the request was closed or its caller has left the bus, in which case the file
// is written all the same and no one hears of it. Each call, each Close of a request and each picture
// is printed on stdout as a line ("screenshot interactive=false outstanding=1", "close", "picture PATH",
// "dropped PATH"), outstanding counting the calls not yet answered, this one included, so that a test can
// follow what the client did. "ready" is printed once the name is owned. --delay sets how long refuse,
// cancel, picture and impostor take to answer (50 ms unless told), as GNOME's portal takes 25 s to give up
// on a question no one answers.
// --store also stands in for the portal's permission store (org.freedesktop.impl.portal.PermissionStore):
// Lookup("screenshot", "screenshot") holds the answer kept for programs that are not sandboxed (application
// id ""), 'yes' or 'no', or nothing ("none": an error NotFound, as after a question that went unanswered);
// DeletePermission removes it and prints "delete-permission TABLE ID APP". --compositor owns the names of a
// compositor on the bus: "kwin" (org.kde.KWin alone, as KWin without OpenGL), "kwin-screenshots" (and
// org.kde.KWin.ScreenShot2), "gnome" (org.gnome.Shell alone), "gnome-screenshots" (and
// org.gnome.Shell.Screenshot).
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
        QTimer::singleShot(answerMs_, [this, path, connection] {
            respond(path, mode_ == QLatin1String("impostor")
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                              QStringLiteral("impostor"))
                              : connection);
        });
        return true;
    }

    void setDelay(int milliseconds) { delayMs_ = milliseconds; }
    void setAnswerDelay(int milliseconds) { answerMs_ = milliseconds; }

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
    int answerMs_ = 50;
    QSet<QString> closed_;
};

// The permission store's screenshot table, with one entry at most: the one of programs not sandboxed.
class FakePermissionStore : public QDBusVirtualObject {
public:
    explicit FakePermissionStore(QString answer) : answer_(std::move(answer)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.impl.portal.PermissionStore"))
            return false;
        const QVariantList args = message.arguments();
        const bool screenshot = args.size() >= 2 && args.at(0).toString() == QLatin1String("screenshot") &&
                                args.at(1).toString() == QLatin1String("screenshot");
        if (message.member() == QLatin1String("Lookup") && args.size() == 2) {
            if (!screenshot || answer_ == QLatin1String("none")) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                         QStringLiteral("No entry for %1").arg(args.at(1).toString())));
                return true;
            }
            const QMap<QString, QStringList> permissions{{QString(QLatin1String("")), {answer_}}};
            connection.send(message.createReply(
                {QVariant::fromValue(permissions), QVariant::fromValue(QDBusVariant(QVariant(false)))}));
            return true;
        }
        if (message.member() == QLatin1String("DeletePermission") && args.size() == 3) {
            Say(QStringLiteral("delete-permission %1 %2 %3").arg(args.at(0).toString(), args.at(1).toString(),
                                                                 args.at(2).toString()));
            if (screenshot && args.at(2).toString().isEmpty())
                answer_ = QStringLiteral("none");
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    QString answer_;
};

// The bus names a compositor of that name owns.
QStringList CompositorNames(const QString& compositor) {
    if (compositor == QLatin1String("kwin"))
        return {QStringLiteral("org.kde.KWin")};
    if (compositor == QLatin1String("kwin-screenshots"))
        return {QStringLiteral("org.kde.KWin"), QStringLiteral("org.kde.KWin.ScreenShot2")};
    if (compositor == QLatin1String("gnome"))
        return {QStringLiteral("org.gnome.Shell")};
    if (compositor == QLatin1String("gnome-screenshots"))
        return {QStringLiteral("org.gnome.Shell"), QStringLiteral("org.gnome.Shell.Screenshot")};
    return {};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString store;
    QString compositor;
    int answerMs = 50;
    bool optionsKnown = true;
    while (args.size() > 2 && args.at(1).startsWith(QLatin1String("--"))) {
        const QString option = args.takeAt(1);
        const QString value = args.takeAt(1);
        if (option == QLatin1String("--store"))
            store = value;
        else if (option == QLatin1String("--compositor"))
            compositor = value;
        else if (bool number = false; option == QLatin1String("--delay")) {
            answerMs = value.toInt(&number);
            optionsKnown = optionsKnown && number;
        }
        else
            optionsKnown = false;
    }
    const QString mode = args.value(1);
    const bool withPicture = mode == QLatin1String("picture") || mode == QLatin1String("impostor");
    const bool late = mode == QLatin1String("late");
    bool delayGiven = false;
    const int delayMs = late ? args.value(2).toInt(&delayGiven) : 0;
    if (!optionsKnown || !QStringList{"refuse", "cancel", "silent", "picture", "impostor", "late"}.contains(mode) ||
        (withPicture && args.size() != 3) || (late && (args.size() != 4 || !delayGiven)) ||
        !QStringList{"", "yes", "no", "none"}.contains(store) ||
        (!compositor.isEmpty() && CompositorNames(compositor).isEmpty())) {
        std::fprintf(stderr, "usage: fake_portal [--delay MS] [--store yes|no|none] [--compositor kwin|kwin-screenshots|"
                             "gnome|gnome-screenshots] refuse | cancel | silent | picture PNG | impostor PNG | late MS PNG\n");
        return 2;
    }
    qDBusRegisterMetaType<QMap<QString, QStringList>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakePortal portal(mode, args.value(late ? 3 : 2));
    portal.setDelay(delayMs);
    portal.setAnswerDelay(answerMs);
    FakePermissionStore permissions(store);
    QStringList names = CompositorNames(compositor);
    bool owned = bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                           QDBusConnection::SubPath);
    if (!store.isEmpty()) {
        owned = owned && bus.registerVirtualObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                                                   &permissions);
        names << QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
    }
    for (const QString& name : names)
        owned = owned && bus.registerService(name);
    if (!owned || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot own the portal's names: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
