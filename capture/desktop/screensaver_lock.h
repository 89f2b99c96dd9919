#pragma once
// The desktop's screen saver service on the session bus: org.freedesktop.ScreenSaver (KDE, Xfce and
// others) or GNOME's. Its state is asked once with GetActive and then followed by its ActiveChanged
// signal; a service that leaves the bus no longer counts as active.
//
// GNOME answers under two names. org.gnome.ScreenSaver is a proxy started on demand (gnome-settings-daemon
// starts it at login, but nothing has to), and asking it must not start it; the shell itself answers the
// same interface under org.gnome.Shell.ScreenShield whenever it has a lock screen. Both are watched, so a
// lock is seen whether or not the proxy runs.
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
    static constexpr Service GnomeShell{"org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver",
                                        "org.gnome.ScreenSaver"};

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
