#pragma once
// Writes JPEG files through libjpeg-turbo's compressor: the capture service, the store generator, the fuzz
// seeds and the test fixtures all make their pictures with it.
#include <QByteArray>
#include <QImage>

#include <functional>

namespace jpegwrite {

// Cmyk and Ycck both write Adobe-style inverted CMYK with the Adobe marker; Ycck stores it transformed to
// YCCK, as Adobe applications often do.
enum class Colour { Rgb, Grey, Cmyk, Ycck };

struct Options {
    int quality = 75;
    bool progressive = false;
    Colour colour = Colour::Rgb;
    int restartRows = 0; // restart interval in MCU rows, 0 for none
};

// Encodes `image` (any format; converted as needed, except that 32-bit pictures such as screen grabs go to
// the compressor as they are when written as RGB). Returns the JPEG bytes; empty for a null image or when
// the compressor fails.
QByteArray Encode(const QImage& image, const Options& options = {});

// How the bytes of a row handed to EncodeRows hold its pixels.
enum class RowLayout { Rgb, Rgbx, Bgrx };

// Row `y` of a picture, asked for in order from the top; the bytes must stay valid until the next call.
using RowSource = std::function<const uchar*(int y)>;

// Encodes a picture handed over row by row, so that no whole picture need be held in a QImage. Returns
// the JPEG bytes; empty for an empty size or when the compressor fails.
QByteArray EncodeRows(int width, int height, RowLayout layout, const RowSource& rows,
                      const Options& options = {});

} // namespace jpegwrite
