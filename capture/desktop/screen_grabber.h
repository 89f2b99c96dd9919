#pragma once
// Reads the whole desktop of an X11 session: every screen, placed as the desktop places them, through Qt.
// Platforms without a readable screen (offscreen, Wayland) make the grab refuse with a reason instead of
// giving black frames.
#include <QImage>
#include <QString>

namespace capture {

// Why this session's screen cannot be read, or an empty string when it can be tried.
QString WhyScreenCannotBeRead();

struct GrabResult {
    QImage image;  // the desktop at the screens' own pixel size
    QString error; // why there is no image
};

// Must run on the GUI thread.
GrabResult GrabDesktop();

} // namespace capture
