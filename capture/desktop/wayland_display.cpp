#include "capture/desktop/wayland_display.h"

namespace capture {

WaylandDisplay::WaylandDisplay()
    : screenshot_(QDBusConnection::sessionBus()), idle_(QDBusConnection::sessionBus()) {}

QString WaylandDisplay::captureWay() const {
    return CaptureWayText(SessionKind::Wayland);
}

void WaylandDisplay::takePicture(PictureTaken done) {
    screenshot_.take(std::move(done));
}

void WaylandDisplay::idleTime(IdleKnown done) {
    if (const std::optional<qint64> idle = compositorIdle_.idleMilliseconds()) {
        done(idle);
        return;
    }
    idle_.ask(std::move(done));
}

QString WaylandDisplay::idleWay() const {
    return compositorIdle_.available() ? compositorIdle_.way() : idle_.way();
}

} // namespace capture
