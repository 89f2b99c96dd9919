#include "capture/desktop/session_lock_watcher.h"

#include "capture/desktop/logind_lock.h"
#include "capture/desktop/screensaver_lock.h"
#include "capture/desktop/x11_screensaver_lock.h"

#include <QDBusConnection>
#include <algorithm>

namespace capture {

SessionLockWatcher::SessionLockWatcher(QObject* parent) : QObject(parent) {}

void SessionLockWatcher::add(LockSource* source) {
    source->setParent(this);
    sources_.append(source);
    connect(source, &LockSource::lockedChanged, this, &SessionLockWatcher::update);
    update();
}

void SessionLockWatcher::addDesktopSources() {
    add(new LogindLock(QDBusConnection::systemBus()));
    const QDBusConnection session = QDBusConnection::sessionBus();
    add(new ScreenSaverLock(session, ScreenSaverLock::Freedesktop));
    add(new ScreenSaverLock(session, ScreenSaverLock::Gnome));
    add(new ScreenSaverLock(session, ScreenSaverLock::GnomeShell));
    if (X11ScreenSaverLock::available())
        add(new X11ScreenSaverLock);
}

void SessionLockWatcher::update() {
    const bool locked = std::any_of(sources_.begin(), sources_.end(), [](const LockSource* s) { return s->locked(); });
    if (locked == locked_)
        return;
    locked_ = locked;
    emit lockedChanged(locked);
}

} // namespace capture
