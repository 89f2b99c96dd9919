#pragma once
// The X server's own screen saver (the screen saver extension): while it runs, the screen shows no work.
// Its state is read every PollMs, one short request to the server each time.
#include "capture/desktop/session_lock_watcher.h"

#include <QTimer>

namespace capture {

class X11ScreenSaverLock : public LockSource {
    Q_OBJECT
public:
    static constexpr int PollMs = 2000;

    // True when the session is X11 and its server has the extension.
    static bool available();

    explicit X11ScreenSaverLock(QObject* parent = nullptr);
    bool locked() const override { return on_; }
    // Reads the state now.
    void poll();

private:
    QTimer timer_;
    bool on_ = false;
};

} // namespace capture
