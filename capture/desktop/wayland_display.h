#pragma once
// The Wayland side: the screen through the desktop portal's Screenshot; idle time from the compositor's idle
// protocol where it offers one, else from whichever service the desktop offers on the session bus.
//
// A screen-cast stream (the portal's ScreenCast with PipeWire) would be a second way of taking pictures
// here, chosen beside PortalScreenshot: it hands over frames the same way, through takePicture().
#include "capture/desktop/desktop_idle.h"
#include "capture/desktop/display_system.h"
#include "capture/desktop/portal_screenshot.h"
#include "capture/desktop/wayland_idle_notifier.h"

namespace capture {

class WaylandDisplay : public DisplaySystem {
public:
    WaylandDisplay();

    QString name() const override { return QStringLiteral("Wayland"); }
    QString captureWay() const override;
    QString captureProblem() const override { return {}; }
    void takePicture(PictureTaken done) override;
    void idleTime(IdleKnown done) override;
    QString idleWay() const override;
    void setWaitingShown(WaitingShown shown) override { screenshot_.setWaitingShown(std::move(shown)); }
    bool refused() const override { return screenshot_.refused(); }
    void askAgain() override { screenshot_.askAgain(); }
    bool settle(int milliseconds) override { return screenshot_.settle(milliseconds); }

    PortalScreenshot& screenshot() { return screenshot_; }

private:
    PortalScreenshot screenshot_;
    WaylandIdleNotifier compositorIdle_;
    DesktopIdle idle_;
};

} // namespace capture
