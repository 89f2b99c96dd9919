#pragma once
// The X server's screen saver extension: how long since the last input of any kind, and whether the screen
// saver runs. Nothing when the session has no X server, or the server lacks the extension.
#include <QtGlobal>
#include <optional>

namespace capture {

struct X11ScreenSaverState {
    qint64 idleMilliseconds = 0;
    bool on = false;
};

std::optional<X11ScreenSaverState> QueryX11ScreenSaver();

} // namespace capture
