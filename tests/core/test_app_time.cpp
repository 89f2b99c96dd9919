// Where a day's time went: the time each capture stands for, and the sums and colours by application.
#include "core/app_time.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(AppTime, EachCaptureStandsForItsGapUnlessCapturingStopped) {
    struct Case {
        const char* what;
        std::vector<int> seconds, durations;
    };
    const Case cases[] = {
        {"no captures", {}, {}},
        {"one capture has no usual gap", {100}, {0}},
        {"steady, the last counts one gap", {0, 5, 10, 15}, {5, 5, 5, 5}},
        {"a pause counts one usual gap", {0, 5, 10, 600, 605}, {5, 5, 5, 5, 5}},
        {"jitter up to one and a half gaps counts whole", {0, 5, 11, 16, 23, 28}, {5, 6, 5, 7, 5, 5}},
        {"just past one and a half gaps", {0, 10, 20, 36, 46}, {10, 10, 10, 10, 10}},
        {"repeats of a second count nothing", {0, 0, 5, 10}, {0, 5, 5, 5}},
        {"the median, not the mean, of the gaps", {0, 60, 120, 180, 3600, 3660}, {60, 60, 60, 60, 60, 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::CaptureDurations(c.seconds), c.durations) << c.what;
}

TEST(AppTime, SumsByApplicationLongestFirst) {
    // Mail 09:00-09:00:10, the editor until a pause at 09:00:20, mail again after it; one capture of
    // unknown window.
    const std::vector<int> seconds = {32400, 32405, 32410, 32415, 32420, 36000, 36005, 36010};
    const std::vector<std::string> apps = {"mail", "mail", "editor", "editor", "editor", "mail", "", "mail"};
    const std::vector<core::AppTime> expected = {{"mail", 20, 4}, {"editor", 15, 3}, {"", 5, 1}};
    EXPECT_EQ(core::TimePerApplication(seconds, apps), expected);
    // Equal times keep the order of their names.
    EXPECT_EQ(core::TimePerApplication({0, 5, 10, 15}, {"b", "a", "b", "a"}),
              (std::vector<core::AppTime>{{"a", 10, 2}, {"b", 10, 2}}));
    EXPECT_TRUE(core::TimePerApplication({}, {}).empty());
}

TEST(AppTime, ADaysCapturesAreTakenInTimeOrder) {
    // As a directory lists them: out of order, with a name that is no capture's.
    const std::vector<std::string> names = {"09-00-10.jpg", "09-00-00.jpg", "notes.jpg", "09-00-05.jpg",
                                            "09-00-15.jpg"};
    const std::vector<std::string> apps = {"editor", "mail", "mail", "mail", "editor"};
    EXPECT_EQ(core::DayTimePerApplication(names, apps),
              (std::vector<core::AppTime>{{"editor", 10, 2}, {"mail", 10, 2}}));
}

TEST(AppTime, ColoursAreStableAndFromThePalette) {
    // Fixed values: the colour a person knows an application by must not change between runs, builds or
    // versions.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", core::UnknownAppColour},     {"a", 0x59a14f}, {"firefox", 0xe15759}, {"thunderbird", 0xb07aa1},
        {"org.gnome.Nautilus", 0xd37295},
    };
    for (const auto& [app, colour] : cases)
        EXPECT_EQ(core::AppColour(app), colour) << app;
    const std::set<std::uint32_t> palette(std::begin(core::AppPalette), std::end(core::AppPalette));
    std::set<std::uint32_t> seen;
    for (const char* app : {"firefox", "org.gnome.Nautilus", "kate", "Alacritty", "thunderbird", "code",
                            "libreoffice-writer", "gimp", "Slack", "evince"}) {
        EXPECT_TRUE(palette.count(core::AppColour(app))) << app;
        seen.insert(core::AppColour(app));
    }
    EXPECT_GE(seen.size(), 5u); // the names spread over the palette
}

TEST(AppTime, DurationsAreShownInTheirLargestUnits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 s"},           {59, "59 s"},         {60, "1 min"},         {3599, "59 min"},
        {3600, "1 h 00 min"}, {3900, "1 h 05 min"}, {86400, "24 h 00 min"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(core::DurationText(seconds), text) << seconds;
}

TEST(AppTime, WindowCaptionNamesWhatIsKnown) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"mailer", "Inbox", "mailer: Inbox"}, {"", "Inbox", "Inbox"}, {"mailer", "", "mailer"}, {"", "", ""},
        {"edit\nor", "a\tb\nforged", "edit\\nor: a\\tb\\nforged"}, {"", "x\ny", "x\\ny"}};
    for (const auto& [app, title, caption] : cases)
        EXPECT_EQ(core::WindowCaption(app, title), caption) << app << "|" << title;
}

} // namespace
