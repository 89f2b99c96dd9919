#include "capture/desktop/x11_screensaver_lock.h"

#include "capture/desktop/x11_screensaver.h"

namespace capture {

namespace {

// Whether the X server's screen saver runs; nothing when there is no X server with the extension.
std::optional<bool> screenSaverOn() {
    if (const auto state = QueryX11ScreenSaver())
        return state->on;
    return std::nullopt;
}

} // namespace

bool X11ScreenSaverLock::available() {
    return screenSaverOn().has_value();
}

X11ScreenSaverLock::X11ScreenSaverLock(QObject* parent) : LockSource(parent) {
    connect(&timer_, &QTimer::timeout, this, &X11ScreenSaverLock::poll);
    timer_.start(PollMs);
    poll();
}

void X11ScreenSaverLock::poll() {
    const bool on = screenSaverOn().value_or(false);
    if (on == on_)
        return;
    on_ = on;
    emit lockedChanged();
}

} // namespace capture
