#include "core/archive_index.h"

#include "core/dirsearch.h"
#include "core/timeline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace core {

namespace {

constexpr std::string_view Magic = "qnview-archive 1";

bool ReadNumber(std::string_view& text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

bool Skip(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

bool ParseFrame(std::string_view line, ArchiveFrame& frame) {
    return ReadNumber(line, frame.timestampMs) && Skip(line, ' ') && ReadNumber(line, frame.bytes) &&
           Skip(line, ' ') && frame.bytes >= 0 && MatchesJpgPattern(line) && line.size() > 4 &&
           (frame.name = std::string(line), true);
}

// A line without the spaces and carriage returns an editor or another system may leave at its end.
std::string_view TrimmedLine(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool ParseHeader(std::string_view line, ArchiveIndex& index) {
    std::int64_t w = 0, h = 0;
    if (!line.starts_with(Magic))
        return false;
    line.remove_prefix(Magic.size());
    if (!Skip(line, ' ') || !ReadNumber(line, w) || !Skip(line, ' ') || !ReadNumber(line, h) || !line.empty() ||
        w <= 0 || h <= 0 || w > 32768 || h > 32768)
        return false;
    index.width = int(w);
    index.height = int(h);
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::optional<std::size_t> ArchiveIndex::find(std::string_view name) const {
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == name)
            return i;
    return std::nullopt;
}

std::string FormatArchiveIndex(const ArchiveIndex& index) {
    std::ostringstream out;
    out << Magic << ' ' << index.width << ' ' << index.height << '\n';
    for (const ArchiveFrame& f : index.frames)
        out << f.timestampMs << ' ' << f.bytes << ' ' << f.name << '\n';
    return out.str();
}

std::optional<ArchiveIndex> ParseArchiveIndex(std::string_view text, std::vector<std::size_t>* damaged) {
    ArchiveIndex index;
    bool header = true;
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t eol = text.find('\n');
        std::string_view line = TrimmedLine(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (header) {
            if (!ParseHeader(line, index)) {
                if (damaged)
                    damaged->push_back(number);
                return std::nullopt;
            }
            header = false;
            continue;
        }
        if (line.empty())
            continue;
        ArchiveFrame frame;
        if (!ParseFrame(line, frame) ||
            (!index.frames.empty() && frame.timestampMs <= index.frames.back().timestampMs)) {
            if (damaged)
                damaged->push_back(number);
            continue;
        }
        index.frames.push_back(std::move(frame));
    }
    if (header)
        return std::nullopt;
    return index;
}

std::string DamagedLinesText(const std::vector<std::size_t>& lines) {
    constexpr std::size_t Named = 5;
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size() && i < Named; ++i) {
        if (i > 0)
            text += i + 1 == lines.size() ? " and " : ", ";
        text += std::to_string(lines[i]);
    }
    if (lines.size() > Named)
        text += " and " + std::to_string(lines.size() - Named) + " more";
    return text;
}

std::vector<std::int64_t> FrameTimestamps(const std::vector<std::string>& names) {
    std::vector<std::int64_t> stamps;
    stamps.reserve(names.size());
    for (const std::string& name : names) {
        const std::optional<int> second = SecondOfDay(name);
        std::int64_t ms = second ? std::int64_t(*second) * 1000 : 0;
        if (!stamps.empty() && ms <= stamps.back())
            ms = stamps.back() + 1;
        stamps.push_back(ms);
    }
    return stamps;
}

bool ArchivableName(std::string_view name) {
    return name.find('\n') == std::string_view::npos && name.find('\r') == std::string_view::npos;
}

std::vector<std::string> MergeCaptureNames(std::vector<std::string> jpegs, const std::vector<std::string>& archived) {
    jpegs.insert(jpegs.end(), archived.begin(), archived.end());
    std::sort(jpegs.begin(), jpegs.end(), [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    jpegs.erase(std::unique(jpegs.begin(), jpegs.end()), jpegs.end());
    return jpegs;
}

std::optional<std::int64_t> DayNumberOf(std::string_view dayName) {
    if (dayName.size() != 10 || dayName[4] != '-' || dayName[7] != '-')
        return std::nullopt;
    // Digits only: a sign or a space is no part of a date ("-001-01-01" is no year).
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (dayName[i] < '0' || dayName[i] > '9')
            return std::nullopt;
    int y = 0;
    unsigned m = 0, d = 0;
    const char* p = dayName.data();
    if (std::from_chars(p, p + 4, y).ptr != p + 4 || std::from_chars(p + 5, p + 7, m).ptr != p + 7 ||
        std::from_chars(p + 8, p + 10, d).ptr != p + 10)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date).time_since_epoch().count();
}

std::vector<std::string> DaysDueForArchive(const std::vector<std::string>& dayNames, std::int64_t today,
                                           int olderThan) {
    std::vector<std::string> due;
    if (olderThan <= 0)
        return due;
    const std::int64_t age = std::max(olderThan, 1); // yesterday is never older than 1 day
    for (const std::string& name : dayNames)
        if (const std::optional<std::int64_t> day = DayNumberOf(name); day && today - *day > age)
            due.push_back(name);
    return due;
}

std::optional<ArchiveIndex> ReadArchiveIndex(const std::string& dayFolder, std::vector<std::size_t>* damaged) {
    std::string path = dayFolder;
    path.append("/").append(ArchiveVideoName);
    if (!IsRegularFile(path))
        return std::nullopt;
    path.assign(dayFolder).append("/").append(ArchiveIndexName);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseArchiveIndex(text.str(), damaged);
}

std::string ArchiveIndexDamage(const std::string& dayFolder) {
    std::vector<std::size_t> damaged;
    const std::optional<ArchiveIndex> index = ReadArchiveIndex(dayFolder, &damaged);
    if (damaged.empty())
        return {};
    std::string file = dayFolder;
    file.append("/").append(ArchiveIndexName);
    if (!index)
        return "The archive index " + file + " is damaged (its first line): the day's archived captures cannot be listed.";
    return "The archive index " + file + " is damaged (" + DamagedLinesText(damaged) +
           "): the captures of those lines are not listed.";
}

} // namespace core
