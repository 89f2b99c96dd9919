#pragma once
// The X11 side: the screen is read through Qt's screens, idle time comes from the X server's screen
// saver extension (or, without it, from the pointer's moves). Both answer at once.
#include "capture/desktop/display_system.h"
#include "capture/desktop/idle_clock.h"

namespace capture {

class X11Display : public DisplaySystem {
public:
    QString name() const override { return QStringLiteral("X11"); }
    QString captureWay() const override;
    QString captureProblem() const override;
    void takePicture(PictureTaken done) override;
    void idleTime(IdleKnown done) override;
    QString idleWay() const override;

private:
    IdleClock idle_;
};

} // namespace capture
