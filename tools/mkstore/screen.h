#pragma once
// Paints one screen-like capture: a desktop with icons, overlapping application windows (editor, browser
// with a photo, spreadsheet, terminal, file list) and a task bar. The day's layout comes from the seed and
// the day. On a busy desktop each capture moves every window a little, scrolls their text and changes the
// clock. On a calm one, as on a person's desktop, only the window in front scrolls and edits, the others
// keep their place and text, and the windows are moved only every few dozen captures. A working day is
// calm, except that a window is dragged to another place each time it is raised, as a person brings one
// window after another forward. The same inputs always give the same pixels.
#include <QImage>
#include <cstdint>

namespace mkstore {

struct Shot {
    int width = 1920;
    int height = 1080;
    std::uint64_t seed = 0;
    std::int64_t day = 0; // any number naming the day, e.g. its Julian day
    int index = 0;        // the capture's position within its day
    int secondsOfDay = 0; // shown on the task bar's clock
    bool calm = false;
    bool workday = false; // with calm: each window is dragged when it comes to the front
};

QImage PaintScreen(const Shot& shot);

} // namespace mkstore
