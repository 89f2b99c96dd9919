#pragma once
// What a thumbnail tile keeps of its capture, and how a capture is decoded for it. No widget is touched:
// all of it is safe on any thread.
#include "core/geometry.h"
#include "platform/pictures/jpeg_image.h"

#include <QImage>
#include <QSize>

// Decodes `source` into `target` the way a tile takes its picture: the scale chosen from the source's full
// width + height (starting from `target`'s own scale, so a reduced scale never returns to full), the data
// taken over, decoded at once, and the compressed data dropped so that only the decoded picture is kept.
// A decode that fails part-way keeps what it decoded and rethrows. Touches no widget: safe on any thread.
void DecodeTilePicture(TJPEGImage& target, const TJPEGImage& source);

// What a tile keeps of its picture: the scale it was decoded at, the decoded size (which places the picture
// in the frame and is what the tile reports), and the picture as it is drawn there: the decoded picture
// sampled exactly as a stretch-draw samples it (nearest, no smoothing) into the place that FitAndCentre gives
// in the frame. Until a frame with room for the picture is known, `drawn` is the whole decoded picture.
struct TilePicture {
    TJPEGImage::Scale scale = TJPEGImage::Scale::Full;
    QSize decoded;
    QImage drawn;
    bool fitted = false; // `drawn` is already sampled into its place

    bool isNull() const { return drawn.isNull(); }
};

// The picture a tile keeps of `decoded` (decoded at `scale`) for the frame `frame`. Safe on any thread.
TilePicture KeepForFrame(const QImage& decoded, TJPEGImage::Scale scale, const core::Rect& frame);

// Decodes `source` for a tile whose scale is `current` and whose frame is `frame`: DecodeTilePicture, then
// KeepForFrame. A decode that fails part-way fills `out` with what decoded and rethrows. Safe on any thread.
void DecodeTilePicture(TilePicture& out, const TJPEGImage& source, TJPEGImage::Scale current,
                       const core::Rect& frame);
