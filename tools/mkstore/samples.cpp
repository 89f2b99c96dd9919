#include "tools/mkstore/samples.h"

#include "platform/pictures/jpeg_writer.h"
#include "tools/mkstore/jpegbytes.h"
#include "tools/mkstore/screen.h"

#include <stdexcept>

namespace mkstore {

namespace {

struct Recipe {
    Sample sample;
    jpegwrite::Options options;
    int paintedWidth; // the picture encoded before any change of its bytes
    int paintedHeight;
    QByteArray (*change)(const QByteArray&);
};

QByteArray Unchanged(const QByteArray& b) {
    return b;
}
QByteArray DeclareHuge(const QByteArray& b) {
    return WithDeclaredSize(b, 60000, 60000);
}

jpegwrite::Options With(int quality, bool progressive, jpegwrite::Colour colour, int restartRows) {
    jpegwrite::Options o;
    o.quality = quality;
    o.progressive = progressive;
    o.colour = colour;
    o.restartRows = restartRows;
    return o;
}

std::vector<Recipe> Recipes(int q) {
    using C = jpegwrite::Colour;
    return {
        {{"baseline.jpg", 320, 240, "baseline RGB"}, With(q, false, C::Rgb, 0), 320, 240, Unchanged},
        {{"progressive.jpg", 320, 240, "progressive RGB"}, With(q, true, C::Rgb, 0), 320, 240, Unchanged},
        {{"grey.jpg", 160, 120, "greyscale"}, With(q, false, C::Grey, 0), 160, 120, Unchanged},
        {{"cmyk.jpg", 160, 120, "CMYK (Adobe, inverted)"}, With(q, false, C::Cmyk, 0), 160, 120, Unchanged},
        {{"restart.jpg", 257, 193, "restart marker every MCU row"},
         With(q, false, C::Rgb, 1),
         257,
         193,
         Unchanged},
        {{"1x1.jpg", 1, 1, "one pixel"}, With(q, false, C::Rgb, 0), 1, 1, Unchanged},
        {{"17x9.jpg", 17, 9, "odd size"}, With(q, false, C::Rgb, 0), 17, 9, Unchanged},
        {{"801x601.jpg", 801, 601, "odd size"}, With(q, false, C::Rgb, 0), 801, 601, Unchanged},
        {{"truncated.jpg", 320, 240, "first half of a baseline file"},
         With(q, false, C::Rgb, 0),
         320,
         240,
         Truncated},
        {{"huge-header.jpg", 60000, 60000, "header declares 60000x60000"},
         With(q, false, C::Rgb, 0),
         64,
         48,
         DeclareHuge},
    };
}

} // namespace

std::vector<Sample> WriteSamples(const Path& folder, const CaptureLook& look) {
    MakeFolders(folder);
    std::vector<Sample> written;
    int index = 0;
    for (const Recipe& r : Recipes(look.quality)) {
        const QImage picture = PaintScreen({r.paintedWidth, r.paintedHeight, look.seed, 0, index++, 0});
        const QByteArray jpeg = jpegwrite::Encode(picture, r.options);
        if (jpeg.isEmpty())
            throw std::runtime_error("cannot encode " + r.sample.name);
        const QByteArray bytes = r.change(jpeg);
        WriteWhole(Join(folder, r.sample.name), bytes.constData(), size_t(bytes.size()));
        written.push_back(r.sample);
    }
    return written;
}

} // namespace mkstore
