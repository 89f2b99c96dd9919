#pragma once
// A stretch of the screen log: the captures taken from one moment to another, and the times their frames
// get in an exported video. Plain data and rules; the store is listed and the video written in platform/.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A moment as the store counts it: a day (days since 1970-01-01) and a second of that day.
struct Moment {
    std::int64_t day = 0;
    int second = 0;
    std::int64_t seconds() const { return day * 86400 + second; }
    friend auto operator<=>(const Moment&, const Moment&) = default;
};

// "yyyy-MM-dd HH:MM" (the command line's form; "yyyy-MM-dd HH:MM:SS" too); nothing for anything else.
std::optional<Moment> ParseMoment(std::string_view text);

// One day folder as listed: its name ("yyyy-MM-dd") and its captures' file names, in name order.
struct ListedDay {
    std::string name;
    std::vector<std::string> captures;
};

struct StretchCapture {
    std::string day;  // the day folder's name
    std::string name; // the capture's file name
    Moment taken;
    friend bool operator==(const StretchCapture&, const StretchCapture&) = default;
};

// The captures of `days` taken from `from` to `to`, both included to the second, in time order (days in
// date order, then the listing's order within a day). Days that are not dates and captures whose names give
// no time of day are left out: they have no place in time.
std::vector<StretchCapture> CapturesInStretch(const std::vector<ListedDay>& days, Moment from, Moment to);

// How long each capture shows in the video: a fixed time each, or as long as it was on screen (until the
// next capture, the last one for a fixed time).
struct Pace {
    bool asRecorded = false;
    int msPerCapture = 1000; // each capture's time when not as recorded, and the last one's when it is
    friend bool operator==(const Pace&, const Pace&) = default;
};

// The start of each frame in milliseconds from the video's start, rising strictly (captures of one second
// as recorded still get a millisecond each), and the video's length after the last frame.
struct FrameTimes {
    std::vector<std::int64_t> startMs;
    std::int64_t endMs = 0;
    friend bool operator==(const FrameTimes&, const FrameTimes&) = default;
};
FrameTimes FrameTimesOf(const std::vector<StretchCapture>& captures, Pace pace);

// A capture's size in pixels.
struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The frame size of a video of pictures of `sizes`: the most common of them (a stray small or odd capture
// does not set the size of the rest), of two as common the larger, of two as large the first. Nothing for
// no sizes.
std::optional<PictureSize> MostCommonSize(const std::vector<PictureSize>& sizes);

// "2026-05-01 14:05:33" of a moment.
std::string MomentText(Moment moment);

} // namespace core
