#include "capture/desktop/x11_display.h"

#include "capture/desktop/screen_grabber.h"

namespace capture {

QString X11Display::captureWay() const {
    return CaptureWayText(SessionKind::X11);
}

QString X11Display::captureProblem() const {
    return WhyScreenCannotBeRead();
}

void X11Display::takePicture(PictureTaken done) {
    GrabResult grab = GrabDesktop();
    done({std::move(grab.image), {}, grab.error});
}

void X11Display::idleTime(IdleKnown done) {
    done(idle_.idleMilliseconds());
}

QString X11Display::idleWay() const {
    return idle_.fromServer() ? QStringLiteral("Idle time: from the X server")
                              : QStringLiteral("Idle time: from the mouse pointer's moves");
}

} // namespace capture
