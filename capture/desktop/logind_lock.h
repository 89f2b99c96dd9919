#pragma once
// logind's word on this login session (system bus): its LockedHint, which the desktop sets while the
// session is locked. The session is logind's "auto" session (this program's own, or the user's graphical
// one); its property is read once and then followed through PropertiesChanged. Without logind, or
// without a session, it never counts as locked.
#include "capture/desktop/session_lock_watcher.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

namespace capture {

class LogindLock : public LockSource {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.freedesktop.login1";

    explicit LogindLock(const QDBusConnection& bus, QObject* parent = nullptr);
    bool locked() const override { return locked_; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void findSession();
    void follow(const QString& sessionPath);
    void readLockedHint();
    void setLocked(bool locked);

    QDBusConnection bus_;
    QString session_;
    bool locked_ = false;
};

} // namespace capture
