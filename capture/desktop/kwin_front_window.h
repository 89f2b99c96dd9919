#pragma once
// The window in front on KDE Plasma: KWin tells no ordinary program, but runs scripts. At start the
// reader writes a small KWin script (kwin/front_window.js, with this connection's bus name filled in)
// into a private temporary file and has KWin load and start it through org.kde.KWin /Scripting; the
// script calls back over D-Bus whenever the active window or its caption changes, and the reader keeps
// the latest. The script is unloaded when the reader goes. Works with KWin 5.27 and KWin 6.
// The reader follows KWin's bus name: when KWin goes (it restarted, or crashed), the window in front is
// unknown until a KWin that takes over the name has run the script again, which the reader has it do.
#include "capture/desktop/front_window.h"

#include <QDBusContext>
#include <QObject>
#include <QTemporaryFile>
#include <QTimer>

class QDBusServiceWatcher;

namespace capture {

class KWinFrontWindow : public QObject, public FrontWindowReader, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.example.QnView.FrontWindow")
public:
    static constexpr const char* ObjectPath = "/com/example/QnView/FrontWindow";
    static constexpr const char* Interface = "com.example.QnView.FrontWindow";
    // The name the script is loaded under in KWin.
    static constexpr const char* PluginName = "qnview-capture-front-window";

    KWinFrontWindow();
    ~KWinFrontWindow() override;

    // Registers the callback and has KWin run the script; false when KWin is not on the bus or refuses.
    bool start();

    QString way() const override { return QStringLiteral("Window in front: from KWin, through a script"); }
    QString unavailable() const override;
    FrontWindow current() override { return front_; }

    // The script's text for a service at `busName`.
    static QString ScriptText(const QString& busName);

public slots:
    // Called by the script: the active window's resource class and caption, empty when none is active.
    Q_SCRIPTABLE void Changed(const QString& resourceClass, const QString& caption);

private:
    bool writeScript();
    bool load();
    void unload();
    void kwinChanged(const QString& newOwner);
    void loadIntoNewKWin();

    QTemporaryFile script_;
    QString kwinOwner_; // KWin's unique bus name: only it may report
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer retry_;      // a new KWin that did not take the script yet is asked again
    int retries_ = 0;
    FrontWindow front_;
    bool heard_ = false;
    bool loaded_ = false;
};

// The reader, or nothing when KWin does not take the script.
std::unique_ptr<FrontWindowReader> MakeKWinFrontWindow();

} // namespace capture
