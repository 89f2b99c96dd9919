#include "platform/pictures/jpeg_writer.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpegwrite {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to Encode.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

void silent(j_common_ptr, int) {}

bool isCmyk(Colour colour) {
    return colour == Colour::Cmyk || colour == Colour::Ycck;
}

// 32-bit Qt pixels are 0xAARRGGBB words: B, G, R, A in memory on a little-endian machine, which the
// compressor takes as they are (the alpha byte passed over), so a screen grab is not copied.
bool isBgrxInMemory(const QImage& image, Colour colour) {
    const QImage::Format f = image.format();
    return colour == Colour::Rgb && Q_BYTE_ORDER == Q_LITTLE_ENDIAN &&
           (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
            f == QImage::Format_ARGB32_Premultiplied);
}

// libjpeg reads packed RGB, or CMYK converted from it row by row. Grey pictures are RGB input that the
// compressor turns into its own luma, the Y a colour JPEG of the same picture would hold.
QImage sourceFor(const QImage& image, Colour colour) {
    return isBgrxInMemory(image, colour) ? image : image.convertToFormat(QImage::Format_RGB888);
}

// Adobe-style inverted CMYK, the form readers expect when the Adobe marker is present: ink values stored
// as 255 - ink.
void toInvertedCmyk(const uchar* rgb, int width, JSAMPLE* out) {
    for (int x = 0; x < width; ++x, rgb += 3, out += 4) {
        const int r = rgb[0], g = rgb[1], b = rgb[2];
        const int white = std::max(r, std::max(g, b)); // 255 - K
        out[3] = static_cast<JSAMPLE>(white);
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<JSAMPLE>(white == 0 ? 255 : (rgb[c] * 255 + white / 2) / white);
    }
}

struct Picture {
    int width = 0, height = 0;
    RowLayout layout = RowLayout::Rgb;
    const RowSource& rows;
};

J_COLOR_SPACE inputSpace(RowLayout layout) {
    switch (layout) {
    case RowLayout::Rgbx:
        return JCS_EXT_RGBX;
    case RowLayout::Bgrx:
        return JCS_EXT_BGRX;
    case RowLayout::Rgb:
        break;
    }
    return JCS_RGB;
}

// Runs the compressor over `picture`. Only libjpeg calls and plain data live between setjmp and any
// longjmp, so the jump skips no destructor; the row buffer is made before setjmp, and the row source
// returns before the compressor is called again.
bool compress(const Picture& picture, const Options& options, unsigned char** out, unsigned long* outSize) {
    const bool cmyk = isCmyk(options.colour);
    if (cmyk && picture.layout != RowLayout::Rgb)
        return false;
    std::vector<JSAMPLE> cmykRow(cmyk ? size_t(picture.width) * 4 : 0);

    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOut;
    err.pub.emit_message = silent;
    if (setjmp(err.escape)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    cinfo.input_components = cmyk || picture.layout != RowLayout::Rgb ? 4 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : inputSpace(picture.layout);
    jpeg_set_defaults(&cinfo); // for CMYK this also asks for the Adobe marker
    if (options.colour == Colour::Grey)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    if (options.colour == Colour::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    cinfo.restart_in_rows = options.restartRows;
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* line = picture.rows(int(cinfo.next_scanline));
        JSAMPROW row = const_cast<JSAMPROW>(line);
        if (cmyk) {
            toInvertedCmyk(line, picture.width, cmykRow.data());
            row = cmykRow.data();
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QByteArray Encode(const QImage& image, const Options& options) {
    if (image.isNull())
        return {};
    const QImage source = sourceFor(image, options.colour);
    const RowLayout layout = isBgrxInMemory(source, options.colour) ? RowLayout::Bgrx : RowLayout::Rgb;
    return EncodeRows(
        source.width(), source.height(), layout, [&source](int y) { return source.constScanLine(y); },
        options);
}

QByteArray EncodeRows(int width, int height, RowLayout layout, const RowSource& rows,
                      const Options& options) {
    if (width <= 0 || height <= 0)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = compress({width, height, layout, rows}, options, &buffer, &size);
    QByteArray bytes;
    if (ok && buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

} // namespace jpegwrite
