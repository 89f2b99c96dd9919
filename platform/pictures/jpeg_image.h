#pragma once
// TJPEGImage: the JPEG picture object over libjpeg-turbo.
// Loading reads the whole file and parses only the header; decoding happens on demand, at the chosen scale
// (1/1, 1/2, 1/4, 1/8, done by the decoder itself). Compressed data is shared between objects by Assign.
// Errors are exceptions: EFOpenError ("Cannot open file <path>") and EJPEG ("JPEG error #<libjpeg code>").
// Decoder warnings are not reported: a file that ends early decodes, its missing rest filled in.
#include "core/jpeg_scale.h"

#include <QByteArray>
#include <QImage>
#include <memory>
#include <stdexcept>
#include <string>

namespace archive {
struct ArchivedCapture;
}

class QPainter;
class QRect;

class EJPEG : public std::runtime_error {
public:
    explicit EJPEG(int code);
    int code() const { return code_; }

private:
    int code_;
};

class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& path);
};

class TJPEGImage {
public:
    enum class Performance { BestQuality, BestSpeed };
    using Scale = core::JpegScale;

    // A decoded picture may need at most this many bytes (32 bits a pixel); a larger declared size is
    // refused at load with an EJPEG.
    static constexpr qint64 MaxDecodedBytes = qint64(512) * 1024 * 1024;
    // A file may hold at most this many bytes; a larger one is refused at load with an EFOpenError, before
    // any of it is read. A screen capture is well under 10 MB even for the largest screens at the highest
    // quality; the bound leaves room for six times that, and keeps what a fill holds at once (a file per
    // decode worker and the one shown) to a few hundred MiB whatever lies in the store.
    static constexpr qint64 MaxFileBytes = qint64(64) * 1024 * 1024;

    // Reads all of `path` (file system bytes) as the compressed data, parses the header and drops any
    // decoded bitmap. A 0-byte file loads and reports 0 x 0. A path that is not a regular file (missing,
    // a folder, a FIFO, a device), or a file larger than MaxFileBytes, raises EFOpenError without blocking.
    // A capture whose day was archived (no file, but its day's archive holds it) loads from the archive:
    // the size is known at once, and decoding takes its frame from the day's video (EArchive on failure).
    void LoadFromFile(const std::string& path);
    // True when the picture comes from a day's archive rather than a JPEG file.
    bool archived() const { return archived_ != nullptr; }
    // An archived capture's share of its day's video in bytes; 0 for a JPEG.
    qint64 archivedBytes() const;
    // The same from bytes in memory (the fuzzer and tests use it).
    void LoadFromData(const QByteArray& data);

    // The decoded bitmap's size if one is held; otherwise the header's size at the current scale,
    // rounded up.
    int Width() const;
    int Height() const;

    Performance performance() const { return performance_; }
    void setPerformance(Performance p); // a different value drops the decoded bitmap
    Scale scale() const { return scale_; }
    void setScale(Scale s); // a different value drops the decoded bitmap

    // Shares the source's compressed data, copies its decoded bitmap only if it holds one, and keeps
    // this object's own scale and performance.
    void Assign(const TJPEGImage& source);

    // Decodes now at the current scale. A damaged file raises EJPEG; whatever was decoded before the
    // damage stays in the bitmap.
    void DIBNeeded();

    // Drops the compressed data but keeps the decoded bitmap (a tile needs only its small picture).
    void ReleaseCompressedData();

    // True when the object holds neither compressed data nor a non-empty bitmap.
    bool Empty() const;

    // Decodes if needed, then stretches the bitmap into `target` without smoothing.
    void StretchDraw(QPainter& painter, const QRect& target);

    // The decoded bitmap (null until decoded), Format_RGB32.
    const QImage& bitmap() const { return bitmap_; }

private:
    void parseHeader();

    QByteArray data_; // implicitly shared, reference-counted by Qt
    std::shared_ptr<const archive::ArchivedCapture> archived_; // instead of data_ for an archived capture
    QImage bitmap_;
    int headerWidth_ = 0;
    int headerHeight_ = 0;
    Scale scale_ = Scale::Full;
    Performance performance_ = Performance::BestQuality;
};
