#pragma once
// The window in front on wlroots compositors (sway and others): their foreign toplevel protocol
// (zwlr_foreign_toplevel_manager_v1) announces every toplevel with its title, app id and states, and
// each change. The reader keeps a Wayland connection of its own beside Qt's, read when the compositor
// writes (a socket notifier) and before each answer, and remembers the toplevel marked activated.
#include "capture/desktop/front_window.h"

namespace capture {

// The reader, or nothing when there is no Wayland compositor or it does not offer the protocol.
std::unique_ptr<FrontWindowReader> MakeWlrFrontWindow();

} // namespace capture
