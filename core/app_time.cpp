#include "core/app_time.h"

#include "core/one_line.h"
#include "core/timeline.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace core {

int UsualGap(const std::vector<int>& seconds) {
    std::vector<int> gaps;
    for (std::size_t i = 1; i < seconds.size(); ++i)
        if (seconds[i] > seconds[i - 1])
            gaps.push_back(seconds[i] - seconds[i - 1]);
    if (gaps.empty())
        return 0;
    const auto middle = gaps.begin() + std::ptrdiff_t(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

std::vector<int> CaptureDurations(const std::vector<int>& seconds) {
    const int usual = UsualGap(seconds);
    // Integer arithmetic for "more than one and a half usual gaps": 2 * gap > 3 * usual.
    std::vector<int> durations;
    durations.reserve(seconds.size());
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const int gap = i + 1 < seconds.size() ? seconds[i + 1] - seconds[i] : usual;
        durations.push_back(2 * gap > 3 * usual ? usual : gap);
    }
    return durations;
}

std::vector<AppTime> TimePerApplication(const std::vector<int>& seconds,
                                        const std::vector<std::string>& apps) {
    const std::vector<int> durations = CaptureDurations(seconds);
    std::map<std::string_view, AppTime> byApp;
    for (std::size_t i = 0; i < seconds.size() && i < apps.size(); ++i) {
        AppTime& t = byApp[apps[i]];
        t.seconds += durations[i];
        ++t.captures;
    }
    std::vector<AppTime> times;
    for (auto& [app, t] : byApp) {
        t.app = std::string(app);
        times.push_back(std::move(t));
    }
    std::stable_sort(times.begin(), times.end(),
                     [](const AppTime& a, const AppTime& b) { return a.seconds > b.seconds; });
    return times;
}

std::vector<AppTime> DayTimePerApplication(const std::vector<std::string>& names,
                                           const std::vector<std::string>& apps) {
    std::vector<std::pair<int, std::string_view>> timed;
    for (std::size_t i = 0; i < names.size() && i < apps.size(); ++i)
        if (const std::optional<int> second = SecondOfDay(names[i]))
            timed.emplace_back(*second, apps[i]);
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> seconds;
    std::vector<std::string> ordered;
    for (const auto& [second, app] : timed) {
        seconds.push_back(second);
        ordered.emplace_back(app);
    }
    return TimePerApplication(seconds, ordered);
}

std::string DurationText(std::int64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    else if (seconds >= 60)
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(seconds / 60));
    else
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
    return text;
}

std::string WindowCaption(std::string_view app, std::string_view title) {
    if (app.empty() || title.empty())
        return OneLine(app.empty() ? title : app);
    return OneLine(app) + ": " + OneLine(title);
}

std::uint32_t AppColour(std::string_view app) {
    if (app.empty())
        return UnknownAppColour;
    // FNV-1a over the name's bytes.
    std::uint32_t hash = 2166136261u;
    for (const char c : app) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return AppPalette[hash % std::size(AppPalette)];
}

} // namespace core
