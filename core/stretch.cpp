#include "core/stretch.h"

#include "core/archive_index.h"
#include "core/timeline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace core {

namespace {

// A number of exactly `digits` digits at `text[at]`.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + digits, value);
    if (error != std::errc() || end != first + digits)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Moment> ParseMoment(std::string_view text) {
    if ((text.size() != 16 && text.size() != 19) || text[10] != ' ' || text[13] != ':')
        return std::nullopt;
    const std::optional<std::int64_t> day = DayNumberOf(text.substr(0, 10));
    const std::optional<int> hour = Digits(text, 11, 2), minute = Digits(text, 14, 2);
    std::optional<int> second = 0;
    if (text.size() == 19)
        second = text[16] == ':' ? Digits(text, 17, 2) : std::nullopt;
    if (!day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return Moment{*day, *hour * 3600 + *minute * 60 + *second};
}

std::vector<StretchCapture> CapturesInStretch(const std::vector<ListedDay>& days, Moment from, Moment to) {
    std::vector<const ListedDay*> dated;
    for (const ListedDay& day : days)
        if (const std::optional<std::int64_t> number = DayNumberOf(day.name);
            number && *number >= from.day && *number <= to.day)
            dated.push_back(&day);
    std::stable_sort(dated.begin(), dated.end(), [](const ListedDay* a, const ListedDay* b) {
        return *DayNumberOf(a->name) < *DayNumberOf(b->name);
    });
    std::vector<StretchCapture> found;
    for (const ListedDay* day : dated) {
        const std::int64_t number = *DayNumberOf(day->name);
        for (const std::string& name : day->captures) {
            const std::optional<int> second = SecondOfDay(name);
            const Moment taken{number, second.value_or(0)};
            if (second && taken >= from && taken <= to)
                found.push_back(StretchCapture{day->name, name, taken});
        }
    }
    return found;
}

FrameTimes FrameTimesOf(const std::vector<StretchCapture>& captures, Pace pace) {
    FrameTimes times;
    const std::int64_t each = std::max(pace.msPerCapture, 1);
    std::int64_t at = 0;
    for (std::size_t i = 0; i < captures.size(); ++i) {
        if (i > 0) {
            const std::int64_t gap = (captures[i].taken.seconds() - captures[i - 1].taken.seconds()) * 1000;
            at += pace.asRecorded ? std::max<std::int64_t>(gap, 1) : each;
        }
        times.startMs.push_back(at);
    }
    times.endMs = captures.empty() ? 0 : at + each;
    return times;
}

std::optional<PictureSize> MostCommonSize(const std::vector<PictureSize>& sizes) {
    std::vector<std::pair<PictureSize, std::size_t>> counted; // in the order first seen
    for (const PictureSize& size : sizes) {
        const auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == size; });
        if (it == counted.end())
            counted.emplace_back(size, 1);
        else
            ++it->second;
    }
    if (counted.empty())
        return std::nullopt;
    const auto area = [](const PictureSize& s) { return std::int64_t(s.width) * s.height; };
    auto best = counted.begin();
    for (auto it = counted.begin(); it != counted.end(); ++it)
        if (it->second > best->second || (it->second == best->second && area(it->first) > area(best->first)))
            best = it;
    return best->first;
}

std::string MomentText(Moment moment) {
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(moment.day))};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), moment.second / 3600, moment.second / 60 % 60,
                  moment.second % 60);
    return text;
}

} // namespace core
