#pragma once
// Screenshots through the desktop portal (org.freedesktop.portal.Screenshot on the session bus), the only
// way a Wayland desktop lets a program read its screen. A call is answered at once with a request object;
// the picture comes later through that object's Response signal, as the file name of a PNG. The request's
// object path is known before the call (it is made of our bus name and a token we choose), so the signal
// is subscribed to first and cannot be missed. Nothing here waits: a portal that does not answer within
// the time limit is given up on and its request closed; should its picture still come, it is removed
// unread.
#include "capture/desktop/display_system.h"

#include <QDBusConnection>
#include <QObject>

namespace capture {

class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 5000;

    explicit PortalScreenshot(QDBusConnection bus, QObject* parent = nullptr);

    // Asks the portal for a picture of the whole screen, without a dialog. `done` is called once, unless
    // this object is destroyed first.
    void take(DisplaySystem::PictureTaken done);
    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

    // What the person is told for each way the portal can fail.
    static QString refusedText();
    static QString noPortalText(const QString& detail);
    static QString noAnswerText(int seconds);

private:
    QDBusConnection bus_;
    int timeoutMs_ = DefaultTimeoutMs;
    quint64 tokens_ = 0;
};

} // namespace capture
