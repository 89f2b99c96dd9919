#include "tests/support/png_fixture.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdlib>

#include <zlib.h>

namespace pngfixture {

namespace {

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

// The channels of `image` at (x, y).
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

} // namespace

QImage Pattern(int w, int h, QImage::Format format) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgba((x * 7 + y * 3) % 256, (x * y + 40) % 256, (255 - x * 5 + y) % 256,
                                 (x * 11 + y * 17) % 256));
    return image.convertToFormat(format);
}

QByteArray QtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray HandMadePng(quint32 w, quint32 h, int colourType, int interlace, const QByteArray& rows) {
    QByteArray header;
    putBigEndian(header, w);
    putBigEndian(header, h);
    header.append(char(8)).append(char(colourType)).append(char(0)).append(char(0)).append(char(interlace));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", qCompress(rows).mid(4)) + chunk("IEND", {});
}

QByteArray FilteredRows(const QImage& image, int channels) {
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

QByteArray InterlacedRows(const QImage& image, int channels) {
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

} // namespace pngfixture
