#pragma once
// The window in front on X11: the window manager's _NET_ACTIVE_WINDOW, its WM_CLASS and _NET_WM_NAME
// (or WM_NAME), read from the X server each time it is asked, each whole up to MaxTitleBytes.
#include "capture/desktop/front_window.h"

namespace capture {

// The reader on Qt's own X connection, or nothing when the program does not run on X11.
std::unique_ptr<FrontWindowReader> MakeX11FrontWindow();

} // namespace capture
