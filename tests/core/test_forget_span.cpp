#include "core/forget_span.h"

#include <gtest/gtest.h>

#include <vector>

using core::KeySpan;

TEST(ForgetSpan, LastMinutesCoverEveryCaptureOfTheirSeconds) {
    struct Case {
        std::int64_t now;
        int minutes;
        KeySpan expected;
    } const cases[] = {
        {1000, 5, {700 * 128, 1000 * 128 + 127}},
        {1000, 0, {1000 * 128, 1000 * 128 + 127}},  // only the current second
        {1000, -3, {1000 * 128, 1000 * 128 + 127}}, // never a span that ends before it starts
        {86400, 60, {(86400 - 3600) * 128, 86400 * 128 + 127}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::LastMinutes(c.now, c.minutes, 128), c.expected) << c.now << " " << c.minutes;
}

TEST(ForgetSpan, CapturesWithinTheSpanBothEndsIncluded) {
    const std::vector<std::int64_t> keys{5, 9, 10, 15, 20, 21, 3};
    struct Case {
        KeySpan span;
        std::vector<std::int64_t> expected;
    } const cases[] = {
        {{10, 20}, {10, 15, 20}}, {{0, 100}, {5, 9, 10, 15, 20, 21, 3}}, {{11, 14}, {}}, {{21, 21}, {21}},
        {{22, 30}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::KeysWithin(keys, c.span), c.expected) << c.span.first << "-" << c.span.last;
}

TEST(ForgetSpan, ALineKeepsOnlyItsPartsOutsideTheSpan) {
    // Captures at 10, 20, ..., 90; the span forgets 40 to 60.
    const std::vector<std::int64_t> captures{10, 20, 30, 40, 50, 60, 70, 80, 90};
    const KeySpan forgotten{40, 60};
    struct Case {
        const char* what;
        KeySpan line;
        std::vector<KeySpan> expected;
    } const cases[] = {
        {"wholly before", {10, 30}, {{10, 30}}},
        {"wholly after", {70, 90}, {{70, 90}}},
        {"wholly within", {40, 60}, {}},
        {"on one capture within", {50, 50}, {}},
        {"reaching in from before", {20, 50}, {{20, 30}}},
        {"reaching out after", {50, 80}, {{70, 80}}},
        {"across the whole span", {10, 90}, {{10, 30}, {70, 90}}},
        {"starting just before", {30, 40}, {{30, 30}}},
        {"ending just after", {60, 70}, {{70, 70}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::LinePartsOutside(c.line, forgotten, captures), c.expected) << c.what;
}

TEST(ForgetSpan, CapturesMissingFromTheListCutAtTheLinesOwnEnds) {
    // The index knows only some captures: the cut falls on the nearest known one, never beyond the line.
    const std::vector<std::int64_t> captures{10, 95};
    EXPECT_EQ(core::LinePartsOutside({30, 50}, {40, 60}, captures), (std::vector<KeySpan>{{30, 30}}));
    EXPECT_EQ(core::LinePartsOutside({50, 90}, {40, 60}, captures), (std::vector<KeySpan>{}));
    EXPECT_EQ(core::LinePartsOutside({50, 95}, {40, 60}, captures), (std::vector<KeySpan>{{95, 95}}));
}
