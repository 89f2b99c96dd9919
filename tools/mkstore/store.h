#pragma once
// The ordinary store: day folders named by ShortDateString, each with captures named HH-MM-SS.jpg.
#include "tools/mkstore/files.h"

#include <QDate>
#include <cstdint>
#include <string>
#include <vector>

namespace mkstore {

struct CaptureLook {
    int width = 1920;
    int height = 1080;
    int quality = 75;
    std::uint64_t seed = 0;
    bool calm = false;    // only the window in front changes (see screen.h)
    bool workday = false; // calm, and a window is dragged whenever it is raised (see screen.h)
};

struct StoreRequest {
    Path out;
    QDate today;
    int days = 3;
    int captures = 60;
    int startSeconds = 8 * 3600;
    int interval = 60;
    bool zeroBytes = false;
    CaptureLook look;
    // When set, the captures are screens of real words (see text_screen.h) and this file lists the words
    // drawn on each: one line a capture, its path in the store TAB its words separated by spaces.
    Path wordsFile;
    // When set, the application and title of the window in front at each capture are written into the
    // store's text index from this file: one window a line, application TAB title TAB number of captures.
    // Each day's captures go through the windows in turn, the first so many in the first window, and so
    // on, starting again at the first after the last.
    Path windowsFile;
};

struct StoreTotals {
    long long captures = 0;
    long long bytes = 0;
};

constexpr int kSecondsPerDay = 86400;

// Times of day (seconds) of a day's captures: start, start + interval, ... wrapped within the day. A time
// already taken moves on to the next free second, so no name is written twice (at most one capture per
// second of the day).
std::vector<int> CaptureTimes(int startSeconds, int interval, int count);

// "HH-MM-SS.jpg" for a time of day in seconds.
std::string CaptureName(int seconds);

// Paints and encodes one capture.
QByteArray EncodeCapture(const CaptureLook& look, std::int64_t day, int index, int seconds);

// Writes the whole store on every core; the files do not depend on the number of threads.
StoreTotals WriteStore(const StoreRequest& request);

} // namespace mkstore
