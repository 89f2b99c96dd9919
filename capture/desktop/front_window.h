#pragma once
// The window in front, as far as the desktop tells: on X11 the window manager's _NET_ACTIVE_WINDOW with
// its WM_CLASS and _NET_WM_NAME; a Wayland desktop tells no program which window is in front, and there
// the reader says so. One reader is chosen at start-up for the session.
#include <QStringList>
#include <memory>

namespace capture {

class FrontWindowReader {
public:
    virtual ~FrontWindowReader() = default;
    // Why the window in front cannot be known in this session; empty when it can.
    virtual QString unavailable() const = 0;
    // The class names and the title of the window in front; empty when no window is in front or it
    // cannot be read.
    virtual QStringList texts() = 0;
};

// The reader for this session; must be made after the application object.
std::unique_ptr<FrontWindowReader> MakeFrontWindowReader();

} // namespace capture
