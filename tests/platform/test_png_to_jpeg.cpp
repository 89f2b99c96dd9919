// PNG bytes to JPEG bytes: every picture is either encoded exactly as the same picture read by QImage
// would be, or refused; PNGs written by Qt and made by hand (grey with alpha, every row filter, Adam7
// interlacing, damaged and oversized files).
#include "platform/pictures/png_to_jpeg.h"

#include "tests/support/png_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

using pngfixture::FilteredRows;
using pngfixture::HandMadePng;
using pngfixture::InterlacedRows;
using pngfixture::Pattern;
using pngfixture::QtPng;

enum Expect { SameAsQImage, Refused };

struct Case {
    const char* name;
    std::function<QByteArray()> png;
    Expect expect;
};

QByteArray handMade(int colourType, int channels) {
    const QImage image = Pattern(37, 23, QImage::Format_ARGB32);
    return HandMadePng(37, 23, colourType, 0, FilteredRows(image, channels));
}

// A header claiming `w` x `h` RGBA over a few bytes of image data.
QByteArray claimed(quint32 w, quint32 h) {
    return HandMadePng(w, h, 6, 0, QByteArray(64, 0));
}

QByteArray damaged(QByteArray png, qsizetype at) {
    png[at] = char(png[at] ^ 0x5a);
    return png;
}

QByteArray rgb() {
    static const QByteArray png = QtPng(Pattern(301, 67, QImage::Format_RGB32));
    return png;
}

const Case Cases[] = {
    {"qt_rgb", [] { return rgb(); }, SameAsQImage},
    {"qt_rgba", [] { return QtPng(Pattern(301, 67, QImage::Format_ARGB32)); }, SameAsQImage},
    {"qt_grey", [] { return QtPng(Pattern(64, 9, QImage::Format_Grayscale8)); }, SameAsQImage},
    {"qt_palette", [] { return QtPng(Pattern(64, 9, QImage::Format_Indexed8)); }, SameAsQImage},
    {"qt_16_bit_rgba", [] { return QtPng(Pattern(64, 9, QImage::Format_RGBA64)); }, SameAsQImage},
    {"qt_16_bit_grey", [] { return QtPng(Pattern(64, 9, QImage::Format_Grayscale16)); }, SameAsQImage},
    {"qt_1_bit", [] { return QtPng(Pattern(64, 9, QImage::Format_Mono)); }, SameAsQImage},
    {"grey_every_filter", [] { return handMade(0, 1); }, SameAsQImage},
    {"grey_alpha_every_filter", [] { return handMade(4, 2); }, SameAsQImage},
    {"rgb_every_filter", [] { return handMade(2, 3); }, SameAsQImage},
    {"rgba_every_filter", [] { return handMade(6, 4); }, SameAsQImage},
    {"rgb_interlaced",
     [] { return HandMadePng(37, 23, 2, 1, InterlacedRows(Pattern(37, 23, QImage::Format_RGB32), 3)); },
     SameAsQImage},
    {"one_pixel", [] { return QtPng(Pattern(1, 1, QImage::Format_RGB32)); }, SameAsQImage},
    {"not_a_png", [] { return QByteArray("a screenshot"); }, Refused},
    {"signature_only", [] { return rgb().left(8); }, Refused},
    {"cut_in_the_image_data", [] { return rgb().left(rgb().size() / 2); }, Refused},
    {"damaged_image_data", [] { return damaged(rgb(), rgb().size() / 2); }, Refused},
    {"damaged_header", [] { return damaged(rgb(), 20); }, Refused},
    {"unknown_filter",
     [] {
         return HandMadePng(2, 2, 2, 0,
                            QByteArray("\x00\x01\x02\x03\x04\x05\x06\x05\x01\x02\x03\x04\x05\x06", 14));
     },
     Refused},
    {"too_little_image_data", [] { return HandMadePng(4, 4, 2, 0, QByteArray(13, 0)); }, Refused},
    {"too_much_image_data", [] { return HandMadePng(1, 1, 2, 0, QByteArray(8, 0)); }, Refused},
    {"zero_width", [] { return claimed(0, 10); }, Refused},
    {"wider_than_allowed", [] { return claimed(16385, 1); }, Refused},
    {"too_many_pixels", [] { return claimed(16384, 16384); }, Refused},
    {"more_pixels_than_the_data_can_hold", [] { return claimed(4000, 4000); }, Refused},
    {"largest_width_field", [] { return claimed(0xffffffffu, 0xffffffffu); }, Refused},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PngToJpeg : public testing::TestWithParam<Case> {};

TEST_P(PngToJpeg, EncodesAsQImageWouldOrRefuses) {
    const QByteArray png = GetParam().png();
    const pngtojpeg::Result result = pngtojpeg::Convert(png, {.quality = 80});
    if (GetParam().expect == Refused) {
        EXPECT_FALSE(result.readable);
        EXPECT_TRUE(result.jpeg.isEmpty());
        return;
    }
    const QImage image = QImage::fromData(png);
    ASSERT_FALSE(image.isNull()) << "the case's PNG must be one QImage reads";
    EXPECT_TRUE(result.readable);
    EXPECT_FALSE(result.jpeg.isEmpty());
    EXPECT_TRUE(result.jpeg == jpegwrite::Encode(image, {.quality = 80}));

    // Shown first, whole: the same picture when compressed, nothing when refused.
    int shown = 0;
    const pngtojpeg::EncodeIf look = [&](const core::screen::PixelRows& rows) {
        EXPECT_EQ(rows.width, image.width());
        EXPECT_EQ(rows.height, image.height());
        ++shown;
        return true;
    };
    EXPECT_TRUE(pngtojpeg::Convert(png, {.quality = 80}, look).jpeg == result.jpeg);
    EXPECT_EQ(shown, 1);
    const pngtojpeg::Result skipped = pngtojpeg::Convert(png, {}, [](const core::screen::PixelRows&) { return false; });
    EXPECT_TRUE(skipped.readable && skipped.skipped && skipped.jpeg.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngToJpeg, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
