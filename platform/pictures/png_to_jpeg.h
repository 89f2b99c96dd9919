#pragma once
// Turns the bytes of a PNG file into JPEG bytes: how the capture service stores the screenshots the desktop
// portal hands over as PNG files.
#include "core/screen_change.h"
#include "platform/pictures/jpeg_writer.h"

#include <QByteArray>

#include <functional>

namespace pngtojpeg {

struct Result {
    bool readable = false; // false when the bytes hold no picture that can be read
    QByteArray jpeg;       // empty when unreadable, skipped, or when the compressor failed
    bool skipped = false;  // the picture was read and EncodeIf said no
};

// Sees the picture's pixels before they are compressed; false skips the compression.
using EncodeIf = std::function<bool(const core::screen::PixelRows& pixels)>;

// Pictures of 8 bits a channel, grey or RGB with or without alpha and not interlaced (what screenshot tools
// write), are inflated whole and go to the compressor row by row as they are unfiltered, with no QImage
// and no conversion; a malformed one, or one wider or taller than 16384 pixels, is unreadable. Any other
// picture is read through QImage. Alpha is passed over, as jpegwrite::Encode does, so both ways give the
// same JPEG for the same picture. With `encodeIf`, all rows are unfiltered first and shown to it (RGB or
// RGBA, grey with or without alpha, as the file holds them; 32-bit pixels from QImage otherwise).
Result Convert(const QByteArray& bytes, const jpegwrite::Options& options = {}, const EncodeIf& encodeIf = {});

} // namespace pngtojpeg
