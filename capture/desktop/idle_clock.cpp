#include "capture/desktop/idle_clock.h"

#include "capture/desktop/x11_screensaver.h"

#include <QCursor>
#include <QGuiApplication>
#include <optional>

namespace capture {

namespace {

// The X server's own count, when the session is X11 and the server has the screen saver extension.
std::optional<qint64> x11IdleMilliseconds() {
    if (const auto state = QueryX11ScreenSaver())
        return state->idleMilliseconds;
    return std::nullopt;
}

} // namespace

IdleClock::IdleClock() : lastPointer_(QCursor::pos()) {
    sincePointerMoved_.start();
}

qint64 IdleClock::idleMilliseconds() {
    if (const std::optional<qint64> idle = x11IdleMilliseconds())
        return *idle;
    return pointerIdle();
}

bool IdleClock::fromServer() const {
    return x11IdleMilliseconds().has_value();
}

qint64 IdleClock::pointerIdle() {
    const QPoint now = QCursor::pos();
    if (now != lastPointer_) {
        lastPointer_ = now;
        sincePointerMoved_.restart();
    }
    return sincePointerMoved_.elapsed();
}

} // namespace capture
