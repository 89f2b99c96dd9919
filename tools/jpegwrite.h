#pragma once
// Writes JPEG files through libjpeg-turbo's compressor: the store generator, the fuzz seeds and the test
// fixtures all make their pictures with it.
#include <QByteArray>
#include <QImage>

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

// Encodes `image` (any format; converted as needed). Returns the JPEG bytes.
QByteArray Encode(const QImage& image, const Options& options = {});

} // namespace jpegwrite
