#include "tools/jpegwrite.h"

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

struct Layout {
    J_COLOR_SPACE space;
    int components;
};

Layout layoutFor(Colour colour) {
    switch (colour) {
    case Colour::Grey:
        return {JCS_GRAYSCALE, 1};
    case Colour::Cmyk:
        return {JCS_CMYK, 4};
    case Colour::Rgb:
        break;
    }
    return {JCS_RGB, 3};
}

// The source in the layout libjpeg reads: 8-bit grey, packed RGB, or Adobe-style inverted CMYK (the form
// that readers expect when the Adobe marker is present: ink values stored as 255 - ink).
QImage sourceFor(const QImage& image, Colour colour) {
    return image.convertToFormat(colour == Colour::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

void toInvertedCmyk(const uchar* rgb, int width, JSAMPLE* out) {
    for (int x = 0; x < width; ++x, rgb += 3, out += 4) {
        const int r = rgb[0], g = rgb[1], b = rgb[2];
        const int white = std::max(r, std::max(g, b)); // 255 - K
        out[3] = static_cast<JSAMPLE>(white);
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<JSAMPLE>(white == 0 ? 255 : (rgb[c] * 255 + white / 2) / white);
    }
}

// Runs the compressor over `source`. Only libjpeg calls and plain data live between setjmp and any
// longjmp, so the jump skips no destructor; the row buffer is made before setjmp.
bool compress(const QImage& source, const Options& options, unsigned char** out, unsigned long* outSize) {
    const Layout layout = layoutFor(options.colour);
    std::vector<JSAMPLE> cmykRow(options.colour == Colour::Cmyk ? size_t(source.width()) * 4 : 0);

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
    cinfo.image_width = JDIMENSION(source.width());
    cinfo.image_height = JDIMENSION(source.height());
    cinfo.input_components = layout.components;
    cinfo.in_color_space = layout.space;
    jpeg_set_defaults(&cinfo); // for CMYK this also asks for the Adobe marker
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    cinfo.restart_in_rows = options.restartRows;
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* line = source.constScanLine(int(cinfo.next_scanline));
        JSAMPROW row = const_cast<JSAMPROW>(line);
        if (options.colour == Colour::Cmyk) {
            toInvertedCmyk(line, source.width(), cmykRow.data());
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
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = compress(source, options, &buffer, &size);
    QByteArray bytes;
    if (ok && buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

} // namespace jpegwrite
