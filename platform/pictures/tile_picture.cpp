#include "platform/pictures/tile_picture.h"

#include "core/jpeg_scale.h"

#include <QPainter>

void DecodeTilePicture(TJPEGImage& target, const TJPEGImage& source) {
    target.setScale(core::TileScaleFor(source.Width(), source.Height(), target.scale()));
    target.Assign(source);
    try {
        target.DIBNeeded();
    } catch (...) {
        target.ReleaseCompressedData(); // keep the part decoded before the damage, nothing more
        throw;
    }
    target.ReleaseCompressedData();
}

TilePicture KeepForFrame(const QImage& decoded, TJPEGImage::Scale scale, const core::Rect& frame) {
    TilePicture kept{scale, decoded.size(), decoded, false};
    if (decoded.isNull())
        return kept;
    const auto place = core::FitAndCentre(decoded.width(), decoded.height(), frame, 1);
    if (!place || place->width() <= 0 || place->height() <= 0)
        return kept; // no room known yet: keep the whole picture until a paint has a place for it
    kept.fitted = true;
    if (QSize(place->width(), place->height()) == decoded.size())
        return kept;
    // Sampled by the very drawing that a stretch-draw into the place does; only the offset differs, and
    // the nearest-pixel sampling does not depend on it.
    QImage drawn(place->width(), place->height(), QImage::Format_RGB32);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), drawn.size()), decoded);
    painter.end();
    kept.drawn = std::move(drawn);
    return kept;
}

void DecodeTilePicture(TilePicture& out, const TJPEGImage& source, TJPEGImage::Scale current,
                       const core::Rect& frame) {
    TJPEGImage target;
    target.setScale(current);
    try {
        DecodeTilePicture(target, source);
    } catch (...) {
        out = KeepForFrame(target.bitmap(), target.scale(), frame);
        throw;
    }
    out = KeepForFrame(target.bitmap(), target.scale(), frame);
}
