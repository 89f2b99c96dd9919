#pragma once
// Where a day's time went: the time each capture stands for, summed by the application in front, and the
// stable colour each application is drawn in. Plain data and rules only.
//
// Captures are taken every so many seconds while capturing, and not at all while capturing is paused, the
// person is away or the session is locked. A capture therefore stands for the time to the next one, but
// only while that gap is an ordinary one: the day's usual gap is the median of its gaps between captures
// of different seconds, and a gap longer than one and a half usual gaps (a pause, an idle or locked
// stretch, the end of the day) counts as one usual gap only. The last capture of a day counts one usual
// gap. A day of one capture has no usual gap: its capture counts nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The median of the gaps of more than 0 seconds between consecutive times (sorted ascending, seconds);
// 0 when there is none.
int UsualGap(const std::vector<int>& seconds);

// The seconds each capture stands for, by the rule above, for captures at `seconds` (sorted ascending).
std::vector<int> CaptureDurations(const std::vector<int>& seconds);

// One application's share of a day.
struct AppTime {
    std::string app; // empty: captures whose window is not known
    std::int64_t seconds = 0;
    int captures = 0;
    friend bool operator==(const AppTime&, const AppTime&) = default;
};

// The time of each application over a day's captures: capture i taken at seconds[i] (sorted ascending)
// with apps[i] in front. Longest first; equal times by name.
std::vector<AppTime> TimePerApplication(const std::vector<int>& seconds,
                                        const std::vector<std::string>& apps);

// The same over a day's captures in any order, named by file ("HH-MM-SS.jpg", see SecondOfDay), with
// apps[i] in front at names[i]; captures whose name gives no time are left out.
std::vector<AppTime> DayTimePerApplication(const std::vector<std::string>& names,
                                           const std::vector<std::string>& apps);

// A time spent, as the summary and the timeline's legend show it: "1 h 05 min", "12 min", "40 s".
std::string DurationText(std::int64_t seconds);

// How a capture's window is named to a person: "application: title", or whichever of the two is known, on
// one line (OneLine): a title cannot break the status bar's line or pass for another field.
std::string WindowCaption(std::string_view app, std::string_view title);

// A fixed palette of colours (0xRRGGBB) that tell apart well on a dark strip and a light dialog.
inline constexpr std::uint32_t AppPalette[] = {0x4e79a7, 0xf28e2b, 0xe15759, 0x76b7b2, 0x59a14f, 0xedc948,
                                               0xb07aa1, 0xff9da7, 0x9c755f, 0x86bcb6, 0xd37295, 0x8cd17d};
// Captures whose window is not known.
inline constexpr std::uint32_t UnknownAppColour = 0x8c8c8c;

// The colour of an application: the same every run and on every machine (a hash of its name into the
// palette); UnknownAppColour for the empty name.
std::uint32_t AppColour(std::string_view app);

} // namespace core
