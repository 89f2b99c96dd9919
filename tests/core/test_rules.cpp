#include "core/caption.h"
#include "core/jpeg_scale.h"

#include <gtest/gtest.h>

namespace {

using core::JpegScale;

// A time only where the name holds one: anything else is shown as named, never as a false time.
TEST(Caption, NameBeforeFirstDotTimesWithColons) {
    const std::pair<const char*, const char*> cases[] = {
        {"14-05-33.jpg", "14:05:33"},     {"a.b-c.jpg", "a"},         {"1-2-3-4.jpg", "1-2-3-4"},
        {".jpg", ""},                     {"10-00-00.old.jpg", "10:00:00"}, {"noext", "noext"},
        {"--.JPG", "--"},                 {"14-05-33_01.jpg", "14:05:33_01"}, {"25-61-99.jpg", "25-61-99"},
        {"23-59-59.jpg", "23:59:59"},     {"00-00-60.jpg", "00-00-60"},  {"14-05-3.jpg", "14-05-3"},
        {"14:05:33.jpg", "14:05:33"},     {"x4-05-33.jpg", "x4-05-33"},
    };
    for (const auto& [name, caption] : cases)
        EXPECT_EQ(core::CaptionOf(name), caption) << name;
}

TEST(Caption, CapturesCounted) {
    const std::pair<long long, const char*> cases[] = {{0, "0 captures"}, {1, "1 capture"}, {2, "2 captures"}, {21, "21 captures"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(core::CapturesCounted(count), text);
}

TEST(TileScale, BySumOfWidthAndHeight) {
    struct Case {
        int w, h;
        JpegScale current, expected;
    };
    const Case cases[] = {
        {200, 125, JpegScale::Full, JpegScale::Full},
        {200, 126, JpegScale::Full, JpegScale::Half},
        {400, 250, JpegScale::Full, JpegScale::Half},
        {400, 251, JpegScale::Full, JpegScale::Quarter},
        {800, 500, JpegScale::Full, JpegScale::Quarter},
        {800, 501, JpegScale::Full, JpegScale::Eighth},
        {1920, 1080, JpegScale::Full, JpegScale::Eighth},
        // 325 or less keeps whatever the tile had: once reduced, never back to full size.
        {200, 100, JpegScale::Quarter, JpegScale::Quarter},
        {0, 0, JpegScale::Eighth, JpegScale::Eighth},
        // Larger sums always set their scale, also upwards from a smaller one.
        {320, 240, JpegScale::Eighth, JpegScale::Half},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::TileScaleFor(c.w, c.h, c.current), c.expected) << c.w << "+" << c.h;
}

TEST(ScaledSize, RoundsUp) {
    EXPECT_EQ(core::ScaledSize(1920, JpegScale::Eighth), 240);
    EXPECT_EQ(core::ScaledSize(1080, JpegScale::Eighth), 135);
    EXPECT_EQ(core::ScaledSize(17, JpegScale::Eighth), 3);
    EXPECT_EQ(core::ScaledSize(17, JpegScale::Half), 9);
    EXPECT_EQ(core::ScaledSize(1, JpegScale::Quarter), 1);
    EXPECT_EQ(core::ScaledSize(0, JpegScale::Half), 0);
}

} // namespace
