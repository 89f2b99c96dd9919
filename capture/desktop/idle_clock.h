#pragma once
// How long the user has left keyboard and mouse alone. On X11 the screen saver extension tells the time
// since the last input of any kind; elsewhere the mouse pointer's position is watched instead, each time
// the clock is asked.
#include <QElapsedTimer>
#include <QPoint>

namespace capture {

class IdleClock {
public:
    IdleClock();
    // Milliseconds since the user's last input.
    qint64 idleMilliseconds();
    // Whether the X server tells the time (or only the pointer's moves do).
    bool fromServer() const;

private:
    qint64 pointerIdle();

    QPoint lastPointer_;
    QElapsedTimer sincePointerMoved_;
};

} // namespace capture
