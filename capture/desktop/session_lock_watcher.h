#pragma once
// Whether the session is locked or its screen saver runs, from whatever the desktop offers: each source
// (logind's session, the desktop's screen saver service on D-Bus, the X server's screen saver) reports on
// its own, and the session counts as locked while any of them says so. A source that is not there never
// says so.
#include <QList>
#include <QObject>

namespace capture {

class LockSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool locked() const = 0;

signals:
    void lockedChanged();
};

class SessionLockWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionLockWatcher(QObject* parent = nullptr);

    // Watches `source` too, taking it over.
    void add(LockSource* source);
    // Adds every source this session may have: logind (system bus), org.freedesktop.ScreenSaver and
    // GNOME's screen saver under both its names (session bus), and the X server's screen saver on X11.
    void addDesktopSources();

    bool locked() const { return locked_; }

signals:
    void lockedChanged(bool locked);

private:
    void update();

    QList<LockSource*> sources_;
    bool locked_ = false;
};

} // namespace capture
