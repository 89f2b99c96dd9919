#include "capture/desktop/kwin_front_window.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QDir>
#include <QFile>

namespace capture {

namespace {

constexpr int CallTimeoutMs = 5000;
// A KWin that has just taken its name may not serve its scripting yet: asked again this often, so many times.
constexpr int RetryMs = 1000;
constexpr int Retries = 20;
const QString KWinService = QStringLiteral("org.kde.KWin");

QDBusMessage ScriptingCall(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(KWinService, QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, CallTimeoutMs);
}

} // namespace

KWinFrontWindow::KWinFrontWindow() {
    script_.setFileTemplate(QDir::tempPath() + QStringLiteral("/qnview-kwin-XXXXXX.js"));
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &KWinFrontWindow::loadIntoNewKWin);
}

KWinFrontWindow::~KWinFrontWindow() {
    unload();
    QDBusConnection::sessionBus().unregisterObject(QLatin1String(ObjectPath));
}

QString KWinFrontWindow::ScriptText(const QString& busName) {
    QFile source(QStringLiteral(":/qnview-capture/kwin/front_window.js"));
    source.open(QIODevice::ReadOnly);
    return QString::fromUtf8(source.readAll())
        .replace(QLatin1String("@SERVICE@"), busName)
        .replace(QLatin1String("@PATH@"), QLatin1String(ObjectPath))
        .replace(QLatin1String("@INTERFACE@"), QLatin1String(Interface));
}

bool KWinFrontWindow::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(KWinService);
    if (!owner.isValid())
        return false;
    kwinOwner_ = owner.value();
    if (!bus.registerObject(QLatin1String(ObjectPath), this, QDBusConnection::ExportScriptableSlots) ||
        !writeScript() || !load())
        return false;
    watcher_ = new QDBusServiceWatcher(KWinService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { kwinChanged(newOwner); });
    return true;
}

bool KWinFrontWindow::writeScript() {
    if (!script_.open() || script_.write(ScriptText(QDBusConnection::sessionBus().baseService()).toUtf8()) < 0 ||
        !script_.flush())
        return false;
    script_.close();
    return true;
}

// A script of the same name left by a service that ended without unloading it goes first: KWin loads
// no second script under one name.
bool KWinFrontWindow::load() {
    ScriptingCall(QStringLiteral("unloadScript"), {QLatin1String(PluginName)});
    const QDBusMessage loaded =
        ScriptingCall(QStringLiteral("loadScript"), {script_.fileName(), QLatin1String(PluginName)});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0) {
        qWarning().noquote() << "KWin did not load the script that tells the window in front:"
                             << loaded.errorMessage();
        return false;
    }
    loaded_ = true;
    ScriptingCall(QStringLiteral("start"));
    return true;
}

// KWin went, or another KWin took its name: its scripts went with the old one. What was known of the
// window in front no longer holds; the new KWin runs the script again and tells it anew.
void KWinFrontWindow::kwinChanged(const QString& newOwner) {
    kwinOwner_ = newOwner;
    loaded_ = false;
    if (heard_)
        front_ = UnknownWindow(DesktopRestartedText);
    retries_ = 0;
    retry_.stop();
    if (!newOwner.isEmpty())
        loadIntoNewKWin();
}

void KWinFrontWindow::loadIntoNewKWin() {
    if (kwinOwner_.isEmpty() || loaded_ || load())
        return;
    if (++retries_ < Retries)
        retry_.start();
}

void KWinFrontWindow::unload() {
    if (loaded_)
        ScriptingCall(QStringLiteral("unloadScript"), {QLatin1String(PluginName)});
    loaded_ = false;
}

QString KWinFrontWindow::unavailable() const {
    return heard_ ? QString()
                  : QStringLiteral("Windows cannot be kept out of the log yet: KWin has not yet run the "
                                   "script that tells which window is in front.");
}

void KWinFrontWindow::Changed(const QString& resourceClass, const QString& caption) {
    if (calledFromDBus() && message().service() != kwinOwner_)
        return; // only KWin tells which window is in front
    heard_ = true;
    front_ = ReportedWindow(resourceClass, caption);
}

std::unique_ptr<FrontWindowReader> MakeKWinFrontWindow() {
    auto reader = std::make_unique<KWinFrontWindow>();
    if (!reader->start())
        return nullptr;
    return reader;
}

} // namespace capture
