#pragma once
// The desktop's screen saver service on the session bus: org.freedesktop.ScreenSaver (KDE, Xfce and
// others) or org.gnome.ScreenSaver (GNOME). Its state is asked once with GetActive and then followed by
// its ActiveChanged signal; a service that leaves the bus no longer counts as active.
#include "capture/desktop/session_lock_watcher.h"

#include <QDBusConnection>

class QDBusPendingCallWatcher;

namespace capture {

class ScreenSaverLock : public LockSource {
    Q_OBJECT
public:
    struct Service {
        const char* name;
        const char* path;
        const char* interface;
    };
    static constexpr Service Freedesktop{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                         "org.freedesktop.ScreenSaver"};
    static constexpr Service Gnome{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"};

    ScreenSaverLock(const QDBusConnection& bus, const Service& service, QObject* parent = nullptr);
    bool locked() const override { return active_; }

private slots:
    void activeChanged(bool active);

private:
    void askActive();
    void setActive(bool active);

    QDBusConnection bus_;
    Service service_;
    bool active_ = false;
};

} // namespace capture
