// Rules of playing a day: the slide show's period ladder, the moves within and between days, and the
// timeline's mapping between time and position.
#include "core/day_steps.h"
#include "core/show_speed.h"
#include "core/timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(ShowSpeed, LadderSteps) {
    // period -> {faster, slower}
    const std::vector<std::tuple<int, int, int>> table{
        {250, 250, 500},    {500, 250, 1000}, {1000, 500, 1500}, {1500, 1000, 2000}, {2000, 1500, 4000},
        {4000, 2000, 4000}, {700, 500, 1000}, {100, 250, 250},   {9000, 4000, 4000}, {0, 250, 250},
    };
    for (const auto& [period, faster, slower] : table) {
        EXPECT_EQ(core::FasterPeriod(period), faster) << period;
        EXPECT_EQ(core::SlowerPeriod(period), slower) << period;
    }
    for (const int period : {250, 500, 1000, 1500, 2000, 4000})
        EXPECT_EQ(core::KnownPeriod(period), period);
    for (const int period : {0, -1, 700, 100000})
        EXPECT_EQ(core::KnownPeriod(period), core::DefaultShowPeriod) << period;
}

std::string Name(std::optional<core::NodeRef> node) {
    return node ? std::to_string(node->day) + "/" + std::to_string(node->capture) : "-";
}

TEST(DaySteps, WithinAndBetweenDays) {
    // Days 0..4 with 3, 0, 2, 1 and 0 captures.
    const std::vector<int> counts{3, 0, 2, 1, 0};
    using M = core::DayMove;
    const std::vector<std::tuple<core::NodeRef, M, std::string>> table{
        {{0, 1}, M::FirstOfDay, "0/0"},   {{0, 1}, M::LastOfDay, "0/2"},   {{0, -1}, M::LastOfDay, "0/2"},
        {{2, 0}, M::LastOfDay, "2/1"},    {{1, -1}, M::FirstOfDay, "-"},   {{-1, -1}, M::FirstOfDay, "-"},
        {{0, 2}, M::NextDay, "2/0"},      {{2, 1}, M::NextDay, "3/0"},     {{3, 0}, M::NextDay, "-"},
        {{4, -1}, M::NextDay, "-"},       {{-1, -1}, M::NextDay, "0/0"},   {{1, -1}, M::NextDay, "2/0"},
        {{3, 0}, M::PreviousDay, "2/0"},  {{2, 1}, M::PreviousDay, "0/0"}, {{0, 2}, M::PreviousDay, "-"},
        {{4, -1}, M::PreviousDay, "3/0"}, {{-1, -1}, M::PreviousDay, "-"},
    };
    for (const auto& [selected, move, expected] : table)
        EXPECT_EQ(Name(core::DayStep(counts, selected, move)), expected)
            << Name(selected) << " move " << static_cast<int>(move);
}

TEST(Timeline, SpanInWholeHours) {
    const std::vector<std::tuple<std::vector<int>, int, int>> table{
        {{}, 0, 86400},
        {{9 * 3600 + 720, 17 * 3600 + 2400}, 9 * 3600, 18 * 3600},
        {{9 * 3600}, 9 * 3600, 10 * 3600},
        {{0, 86399}, 0, 86400},
        {{23 * 3600 + 3599}, 23 * 3600, 86400},
    };
    for (const auto& [seconds, first, last] : table)
        EXPECT_EQ(core::SpanOf(seconds), (core::TimeSpan{first, last})) << first;
}

TEST(Timeline, TimeToPositionAndBack) {
    const core::TimeSpan nineToSix{9 * 3600, 18 * 3600};
    // second, width -> position, and the time that position maps back to
    const std::vector<std::tuple<int, int, int, int>> table{
        {9 * 3600, 901, 0, 9 * 3600},
        {18 * 3600, 901, 900, 18 * 3600},
        {13 * 3600 + 30 * 60, 901, 450, 13 * 3600 + 30 * 60},
        {9 * 3600 + 36, 901, 1, 9 * 3600 + 36},
        {9 * 3600 + 17, 901, 0, 9 * 3600},      // under half a pixel: the first
        {9 * 3600 + 18, 901, 1, 9 * 3600 + 36}, // half a pixel rounds up
        {8 * 3600, 901, 0, 9 * 3600},           // before the span: its start
        {20 * 3600, 901, 900, 18 * 3600},       // after it: its end
        {12 * 3600, 1, 0, 9 * 3600},            // a strip of one pixel
        {12 * 3600, 0, 0, 9 * 3600},            // and of none
    };
    for (const auto& [second, width, position, back] : table) {
        EXPECT_EQ(core::PositionOf(second, nineToSix, width), position) << second << " at width " << width;
        EXPECT_EQ(core::SecondAt(position, nineToSix, width), back) << position << " at width " << width;
    }
    EXPECT_EQ(core::SecondAt(-5, nineToSix, 901), 9 * 3600);
    EXPECT_EQ(core::SecondAt(5000, nineToSix, 901), 18 * 3600);
    // Every position maps to a time that maps back to it (strips of at most a pixel a second).
    for (const int width : {2, 37, 900, 901})
        for (int x = 0; x < width; x += std::max(1, width / 97))
            EXPECT_EQ(core::PositionOf(core::SecondAt(x, nineToSix, width), nineToSix, width), x) << width;
}

TEST(Timeline, NearestCaptureAndNames) {
    const std::vector<int> seconds{100, 200, 400};
    const std::vector<std::pair<int, std::optional<std::size_t>>> table{
        {0, 0}, {100, 0}, {149, 0}, {150, 0}, {151, 1}, {300, 1}, {301, 2}, {9999, 2},
    };
    for (const auto& [second, index] : table)
        EXPECT_EQ(core::NearestTime(seconds, second), index) << second;
    EXPECT_EQ(core::NearestTime({}, 5), std::nullopt);

    const std::vector<std::pair<std::string, std::optional<int>>> names{
        {"14-05-33.jpg", 50733},
        {"00-00-00.jpg", 0},
        {"23-59-59.JPG", 86399},
        {"24-00-00.jpg", std::nullopt},
        {"12-60-00.jpg", std::nullopt},
        {"12-00-6.jpg", std::nullopt},
        {"12:00:00.jpg", std::nullopt},
        {"a.b-c.jpg", std::nullopt},
        {"", std::nullopt},
        {"09-30-15 (2).jpg", 34215},
    };
    for (const auto& [name, second] : names)
        EXPECT_EQ(core::SecondOfDay(name), second) << name;
}

// A stretch selected on the strip holds the captures whose marks it covers, ends included. 08:00 to 09:00
// over 361 pixels: ten seconds a pixel, marks at x 0, 30, 60, 61 (10 s later) and 360.
TEST(Timeline, CapturesInsideAStretchOfTheStrip) {
    const core::TimeSpan eight{8 * 3600, 9 * 3600};
    const std::vector<int> seconds{28800, 29100, 29400, 29410, 32400};
    using Run = std::optional<core::IndexRun>;
    const std::vector<std::tuple<int, int, Run>> table{
        {0, 360, core::IndexRun{0, 4}},   // the whole strip
        {360, 0, core::IndexRun{0, 4}},   // dragged leftwards
        {25, 65, core::IndexRun{1, 3}},   // from between marks to between marks
        {30, 60, core::IndexRun{1, 2}},   // ends on marks are inside
        {31, 59, std::nullopt},           // between marks only
        {61, 61, core::IndexRun{3, 3}},   // no width, on a mark
        {-50, 0, core::IndexRun{0, 0}},   // from before the strip
        {361, 900, std::nullopt},         // past its end
        {300, 900, core::IndexRun{4, 4}}, // to past its end
    };
    for (const auto& [a, b, run] : table)
        EXPECT_EQ(core::TimesBetween(seconds, eight, 361, a, b), run) << a << " to " << b;
    EXPECT_EQ(core::TimesBetween({}, eight, 361, 0, 360), std::nullopt);
    // Captures of one second share a mark; a strip of one pixel puts every mark on it.
    EXPECT_EQ(core::TimesBetween({29100, 29100, 29400}, eight, 361, 30, 30), (core::IndexRun{0, 1}));
    EXPECT_EQ(core::TimesBetween(seconds, eight, 1, 0, 0), (core::IndexRun{0, 4}));
}

} // namespace
