// PNG bytes to JPEG bytes: every picture is either encoded exactly as the same picture read by QImage
// would be, or refused; PNGs written by Qt and made by hand (grey with alpha, every row filter, Adam7
// interlacing, damaged and oversized files).
#include "platform/png_to_jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <zlib.h>

namespace {

enum Expect { SameAsQImage, Refused };

struct Case {
    const char* name;
    std::function<QByteArray()> png;
    Expect expect;
};

// A picture with something different in every pixel and channel, so that a wrong filter or a swapped
// channel shows.
QImage pattern(int w, int h, QImage::Format format) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgba((x * 7 + y * 3) % 256, (x * y + 40) % 256, (255 - x * 5 + y) % 256,
                                 (x * 11 + y * 17) % 256));
    return image.convertToFormat(format);
}

QByteArray qtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

void putBigEndian(QByteArray& out, quint32 v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray out;
    putBigEndian(out, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    putBigEndian(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return out;
}

// A PNG file around `rows`, the image data before compression (each row a filter byte and its pixels).
QByteArray handMadePng(quint32 w, quint32 h, int colourType, int interlace, const QByteArray& rows) {
    QByteArray header;
    putBigEndian(header, w);
    putBigEndian(header, h);
    header.append(char(8)).append(char(colourType)).append(char(0)).append(char(0)).append(char(interlace));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", qCompress(rows).mid(4)) + chunk("IEND", {});
}

// The channels of `image` (grey, grey + alpha, RGB or RGBA) at (x, y).
QByteArray pixelBytes(const QImage& image, int x, int y, int channels) {
    const QRgb p = image.pixel(x, y);
    switch (channels) {
    case 1:
        return QByteArray(1, char(qRed(p)));
    case 2:
        return QByteArray(1, char(qRed(p))) + char(qAlpha(p));
    case 3:
        return QByteArray(1, char(qRed(p))) + char(qGreen(p)) + char(qBlue(p));
    default:
        return QByteArray(1, char(qRed(p))) + char(qGreen(p)) + char(qBlue(p)) + char(qAlpha(p));
    }
}

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows filtered in turn with each of the five filters (None, Sub, Up, Average, Paeth).
QByteArray filteredRows(const QImage& image, int channels) {
    QByteArray out, above(image.width() * channels, 0);
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x)
            row += pixelBytes(image, x, y, channels);
        const int filter = y % 5;
        out.append(char(filter));
        for (int i = 0; i < row.size(); ++i) {
            const int a = i >= channels ? uchar(row[i - channels]) : 0, b = uchar(above[i]);
            const int c = i >= channels ? uchar(above[i - channels]) : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? paeth(a, b, c)
                                                : 0;
            out.append(char(uchar(row[i]) - predicted));
        }
        above = row;
    }
    return out;
}

// Adam7's seven passes over `image`, unfiltered.
QByteArray interlacedRows(const QImage& image, int channels) {
    constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray out;
    for (const auto& [x0, y0, dx, dy] : passes)
        for (int y = y0; y < image.height() && x0 < image.width(); y += dy) {
            out.append(char(0));
            for (int x = x0; x < image.width(); x += dx)
                out += pixelBytes(image, x, y, channels);
        }
    return out;
}

QByteArray handMade(int colourType, int channels) {
    const QImage image = pattern(37, 23, QImage::Format_ARGB32);
    return handMadePng(37, 23, colourType, 0, filteredRows(image, channels));
}

// A header claiming `w` x `h` RGBA over a few bytes of image data.
QByteArray claimed(quint32 w, quint32 h) {
    return handMadePng(w, h, 6, 0, QByteArray(64, 0));
}

QByteArray damaged(QByteArray png, qsizetype at) {
    png[at] = char(png[at] ^ 0x5a);
    return png;
}

QByteArray rgb() {
    static const QByteArray png = qtPng(pattern(301, 67, QImage::Format_RGB32));
    return png;
}

const Case Cases[] = {
    {"qt_rgb", [] { return rgb(); }, SameAsQImage},
    {"qt_rgba", [] { return qtPng(pattern(301, 67, QImage::Format_ARGB32)); }, SameAsQImage},
    {"qt_grey", [] { return qtPng(pattern(64, 9, QImage::Format_Grayscale8)); }, SameAsQImage},
    {"qt_palette", [] { return qtPng(pattern(64, 9, QImage::Format_Indexed8)); }, SameAsQImage},
    {"qt_16_bit_rgba", [] { return qtPng(pattern(64, 9, QImage::Format_RGBA64)); }, SameAsQImage},
    {"qt_16_bit_grey", [] { return qtPng(pattern(64, 9, QImage::Format_Grayscale16)); }, SameAsQImage},
    {"qt_1_bit", [] { return qtPng(pattern(64, 9, QImage::Format_Mono)); }, SameAsQImage},
    {"grey_every_filter", [] { return handMade(0, 1); }, SameAsQImage},
    {"grey_alpha_every_filter", [] { return handMade(4, 2); }, SameAsQImage},
    {"rgb_every_filter", [] { return handMade(2, 3); }, SameAsQImage},
    {"rgba_every_filter", [] { return handMade(6, 4); }, SameAsQImage},
    {"rgb_interlaced",
     [] { return handMadePng(37, 23, 2, 1, interlacedRows(pattern(37, 23, QImage::Format_RGB32), 3)); },
     SameAsQImage},
    {"one_pixel", [] { return qtPng(pattern(1, 1, QImage::Format_RGB32)); }, SameAsQImage},
    {"not_a_png", [] { return QByteArray("a screenshot"); }, Refused},
    {"signature_only", [] { return rgb().left(8); }, Refused},
    {"cut_in_the_image_data", [] { return rgb().left(rgb().size() / 2); }, Refused},
    {"damaged_image_data", [] { return damaged(rgb(), rgb().size() / 2); }, Refused},
    {"damaged_header", [] { return damaged(rgb(), 20); }, Refused},
    {"unknown_filter",
     [] {
         return handMadePng(2, 2, 2, 0,
                            QByteArray("\x00\x01\x02\x03\x04\x05\x06\x05\x01\x02\x03\x04\x05\x06", 14));
     },
     Refused},
    {"too_little_image_data", [] { return handMadePng(4, 4, 2, 0, QByteArray(13, 0)); }, Refused},
    {"too_much_image_data", [] { return handMadePng(1, 1, 2, 0, QByteArray(8, 0)); }, Refused},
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
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngToJpeg, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
