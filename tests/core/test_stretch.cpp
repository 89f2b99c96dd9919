#include "core/archive_index.h"
#include "core/stretch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using core::Moment;

namespace {

Moment At(const char* text) {
    return *core::ParseMoment(text);
}

} // namespace

TEST(Stretch, MomentsOfTheCommandLine) {
    const std::int64_t may1 = *core::DayNumberOf("2026-05-01");
    struct Case {
        const char* text;
        std::optional<Moment> expected;
    } const cases[] = {
        {"2026-05-01 14:05", Moment{may1, 14 * 3600 + 5 * 60}},
        {"2026-05-01 14:05:33", Moment{may1, 14 * 3600 + 5 * 60 + 33}},
        {"2026-05-01 00:00", Moment{may1, 0}},
        {"2026-05-01 23:59:59", Moment{may1, 86399}},
        {"2026-05-01 24:00", std::nullopt},
        {"2026-05-01 14:60", std::nullopt},
        {"2026-02-30 10:00", std::nullopt},
        {"2026-05-01T14:05", std::nullopt},
        {"2026-05-01 4:05", std::nullopt},
        {"2026-05-01 -1:05", std::nullopt},
        {"-001-01-01 00:00", std::nullopt},
        {"+026-05-01 00:00", std::nullopt},
        {"2026-05-01 14:05:", std::nullopt},
        {"2026-05-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::ParseMoment(c.text), c.expected) << c.text;
    EXPECT_EQ(core::MomentText(At("2026-05-01 14:05:33")), "2026-05-01 14:05:33");
}

TEST(Stretch, CapturesFromOneMomentToAnotherInTimeOrder) {
    // Listed as the store lists them: any order of days, the captures of a day in name order.
    const std::vector<core::ListedDay> days{
        {"2026-05-02", {"00-00-10.jpg", "09-00-00.jpg"}},
        {"2026-05-01",
         {"08-59-59.jpg", "09-00-00.jpg", "09-00-00_01.jpg", "12-30-00.jpg", "notes.jpg", "23-59-59.jpg"}},
        {"holiday", {"10-00-00.jpg"}},
        {"2026-04-30", {"10-00-00.jpg"}},
    };
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        std::vector<std::string> expected; // day/name
    } const cases[] = {
        {"both ends included",
         "2026-05-01 09:00",
         "2026-05-01 12:30",
         {"2026-05-01/09-00-00.jpg", "2026-05-01/09-00-00_01.jpg", "2026-05-01/12-30-00.jpg"}},
        {"across midnight",
         "2026-05-01 23:00",
         "2026-05-02 01:00",
         {"2026-05-01/23-59-59.jpg", "2026-05-02/00-00-10.jpg"}},
        {"whole days in date order",
         "2026-04-30 00:00",
         "2026-05-01 09:00:00",
         {"2026-04-30/10-00-00.jpg", "2026-05-01/08-59-59.jpg", "2026-05-01/09-00-00.jpg",
          "2026-05-01/09-00-00_01.jpg"}},
        {"nothing in it", "2026-05-01 13:00", "2026-05-01 14:00", {}},
        {"ends before it starts", "2026-05-02 10:00", "2026-05-01 10:00", {}},
        {"one second", "2026-05-01 12:30:00", "2026-05-01 12:30:00", {"2026-05-01/12-30-00.jpg"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const core::StretchCapture& capture : core::CapturesInStretch(days, At(c.from), At(c.to)))
            got.push_back(capture.day + "/" + capture.name);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(Stretch, FrameTimesAtAFixedPaceOrAsRecorded) {
    const std::vector<core::ListedDay> days{
        {"2026-05-01", {"10-00-00.jpg", "10-00-00_01.jpg", "10-01-00.jpg", "23-59-30.jpg"}},
        {"2026-05-02", {"00-00-30.jpg"}},
    };
    const auto captures = core::CapturesInStretch(days, At("2026-05-01 00:00"), At("2026-05-02 23:59"));
    struct Case {
        const char* what;
        core::Pace pace;
        core::FrameTimes expected;
    } const cases[] = {
        {"a second each", {false, 1000}, {{0, 1000, 2000, 3000, 4000}, 5000}},
        {"a quarter second each", {false, 250}, {{0, 250, 500, 750, 1000}, 1250}},
        {"as recorded: one second's captures a millisecond apart, midnight crossed",
         {true, 1000},
         {{0, 1, 60001, 50370001, 50430001}, 50431001}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::FrameTimesOf(captures, c.pace), c.expected) << c.what;
    EXPECT_EQ(core::FrameTimesOf({}, {}), core::FrameTimes{}) << "no captures";
}

// The video's frame fits most of its captures: a stray tiny or odd one does not set it.
TEST(Stretch, FrameSizeIsTheMostCommonCaptureSize) {
    using core::PictureSize;
    const PictureSize tiny{1, 1}, hd{1280, 720}, full{1920, 1080};
    struct Case {
        std::vector<PictureSize> sizes;
        std::optional<PictureSize> expected;
    } const cases[] = {
        {{}, std::nullopt},
        {{tiny}, tiny},
        {{tiny, hd, hd}, hd},
        {{full, hd, hd, full, hd}, hd},
        {{hd, full}, full},                          // as common: the larger
        {{PictureSize{100, 10}, PictureSize{10, 100}}, PictureSize{100, 10}}, // as large: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::MostCommonSize(c.sizes), c.expected) << c.sizes.size();
}
