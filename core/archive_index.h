#pragma once
// The archive of a day: the day's captures as one video file in the day's folder, with a small index
// beside it. Plain data and rules only; the video itself is read and written in platform/.
//
// Files in a day folder:
//   archive.mkv     Matroska, one video frame per capture in capture order; a frame's timestamp is the
//                   capture's time of day in milliseconds (so a player's clock shows the time of day).
//   archive.frames  the index, text (UTF-8 or the file system's bytes), one header line and one line per frame:
//                       qnview-archive 1 <width> <height>
//                       <timestamp ms> <bytes of the frame's packet> <capture file name>
//                   the name runs to the end of the line. Frames are listed in the video's order.
// Both are written under temporary names (".archive.mkv.part", ".archive.frames.part") and renamed into
// place after the video was verified against the JPEGs, the index first: an archive.mkv in place is
// always a verified one, and an index alone (the video's rename never happened) is ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr std::string_view ArchiveVideoName = "archive.mkv";
inline constexpr std::string_view ArchiveIndexName = "archive.frames";
inline constexpr std::string_view ArchiveVideoPartName = ".archive.mkv.part";
inline constexpr std::string_view ArchiveIndexPartName = ".archive.frames.part";

struct ArchiveFrame {
    std::int64_t timestampMs = 0;
    std::int64_t bytes = 0; // the frame's share of the video file
    std::string name;       // the capture's file name, e.g. "14-05-33.jpg"
    friend bool operator==(const ArchiveFrame&, const ArchiveFrame&) = default;
};

struct ArchiveIndex {
    int width = 0;
    int height = 0;
    std::vector<ArchiveFrame> frames;
    friend bool operator==(const ArchiveIndex&, const ArchiveIndex&) = default;

    // The frame of the capture `name`; nothing when the archive holds no such capture.
    std::optional<std::size_t> find(std::string_view name) const;
};

std::string FormatArchiveIndex(const ArchiveIndex& index);
// The index, read line by line: a frame's line is kept when it is well formed (its timestamp above the
// one before, its name non-empty and ending in ".jpg"); spaces and carriage returns at a line's end and
// empty lines are passed over. The line numbers (from 1) of the lines left out go to `damaged` when
// given. Nothing when the header line is not one (another layout, no size, another program's file).
std::optional<ArchiveIndex> ParseArchiveIndex(std::string_view text, std::vector<std::size_t>* damaged = nullptr);

// "line 3", "lines 3 and 7", "lines 1, 2, 3, 4, 5 and 6 more": the damaged lines of an index, for a message.
std::string DamagedLinesText(const std::vector<std::size_t>& lines);

// The timestamps of a day's frames: the time of day a capture's name gives ("14-05-33.jpg" -> 50733000),
// raised where needed so that they rise strictly (names that give no time follow the one before by 1 ms).
std::vector<std::int64_t> FrameTimestamps(const std::vector<std::string>& names);

// A name can be archived when the index can hold it: no line break.
bool ArchivableName(std::string_view name);

// The captures a day lists: its JPEG files and its archive's captures, each name once, in name order.
std::vector<std::string> MergeCaptureNames(std::vector<std::string> jpegs, const std::vector<std::string>& archived);

// The days of `dayNames` ("yyyy-MM-dd") that are due for archiving on the day `today` (days since the epoch):
// older than `olderThan` days, never today or yesterday, none at all when `olderThan` is 0. Names that are
// not dates are never due.
std::vector<std::string> DaysDueForArchive(const std::vector<std::string>& dayNames, std::int64_t today,
                                           int olderThan);

// Days since 1970-01-01 of a "yyyy-MM-dd" name; nothing for any other name.
std::optional<std::int64_t> DayNumberOf(std::string_view dayName);

// Reads the archive index of a day folder (its path without a trailing separator) when both the video and
// the index are in place and the index's header is whole; nothing otherwise. As ParseArchiveIndex.
std::optional<ArchiveIndex> ReadArchiveIndex(const std::string& dayFolder, std::vector<std::size_t>* damaged = nullptr);

// What is damaged in the archive index of a day folder, for the person: the lines left out of its listing,
// or the whole index. Empty when nothing is (or the day has no archive in place).
std::string ArchiveIndexDamage(const std::string& dayFolder);

} // namespace core
