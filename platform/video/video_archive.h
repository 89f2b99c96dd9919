#pragma once
// A day's captures as one video (see core/archive_index.h for the files): encoding a day's JPEGs, reading
// frames back with the decoder kept open, verifying a video against the JPEGs it came from, and the
// process-wide shelf of open archives through which a capture's address leads to its frame.
// Everything here runs on worker threads or in the capture service, never on the GUI thread.
#include "core/archive_index.h"
#include "platform/video/archive_codec.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A video that cannot be opened, read or decoded; the message names the problem and the file.
class EArchive : public std::runtime_error {
public:
    explicit EArchive(const std::string& message);
};

// The video ends before the frame asked for (a video cut short): the frames after it are not there either.
class EArchiveEnded : public EArchive {
public:
    using EArchive::EArchive;
};

namespace archive {

// Beside the captures at full size, an archive holds a second, small video of the same frames: each
// capture at the size of its thumbnail tile (an eighth a side, even-sized for the codec), so that a
// page of tiles costs a small decode each.
QSize ThumbnailSize(QSize capture);

// A capture an archive leaves out, and why: it cannot be decoded.
struct DamagedCapture {
    std::string name;
    std::string why;
};

// Encodes the JPEG files `names` of `dayFolder` (in that order) into a Matroska file at `videoPath`,
// flushed to disk. Returns the index of what was written. A capture that cannot be decoded is left out and
// added to `damaged` when it is given (an index without frames, and no file, when none can be), and
// otherwise refused with EArchive; captures of a size other than the first one's are refused with EArchive.
// `progress` (may be empty) is called after each capture with the count done.
core::ArchiveIndex EncodeDay(const std::string& dayFolder, const std::vector<std::string>& names,
                             const std::string& videoPath, const EncodeSettings& settings,
                             const std::function<void(std::size_t)>& progress = {},
                             std::vector<DamagedCapture>* damaged = nullptr);

// Frames of one archive, read with one decoder that stays open between calls. Not thread-safe: the
// shelf below serialises its users.
class ArchiveReader {
public:
    enum class Track { Captures, Thumbnails };
    // Throws EArchive, also when the video has no such track.
    ArchiveReader(const std::string& videoPath, core::ArchiveIndex index, Track track = Track::Captures);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const core::ArchiveIndex& index() const;
    // Frame `i` as Format_RGB32 at `size` (the track's size when empty). Frames after the last one decoded
    // are reached by decoding on; others from the keyframe before them. Throws EArchive.
    QImage frame(std::size_t i, QSize size = {});
    // The luma plane of frame `i` as coded (Format_Grayscale8, the track's size). Throws EArchive.
    QImage luma(std::size_t i);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The figures of a verification: each frame's PSNR of luma against its JPEG.
struct Verification {
    bool ok = false;
    std::string problem; // why it failed, for the person
    std::size_t framesDecoded = 0;
    double meanPsnr = 0;
    double minPsnr = 0;
    std::size_t worstFrame = 0;
    double minSquarePsnr = 0; // the lowest of any square of a frame (see SquarePsnrFloor)
};

// Frames below this luma PSNR against their JPEG fail a verification (see README).
inline constexpr double PsnrFloor = 36.0;
// So do frames with a square (VerifiedSquare pixels a side) below this one against the same square of their
// JPEG: a block the encoder got plainly wrong, a grey square where there was text, costs a whole frame of a
// million pixels too little to fall below PsnrFloor. Coding that works keeps every square well above it.
inline constexpr int VerifiedSquare = 64;
inline constexpr double SquarePsnrFloor = 16.0;

// Decodes every frame of the video and compares each with its JPEG in `dayFolder`; fails when a frame is
// missing, extra, undecodable, of another size, below `floor`, or holds a square below SquarePsnrFloor.
Verification VerifyArchive(const std::string& dayFolder, const std::string& videoPath,
                           const core::ArchiveIndex& index, double floor = PsnrFloor);

// The luma plane an RGB32 picture is coded with (BT.709, limited range), as Format_Grayscale8.
QImage LumaOf(const QImage& rgb);
// PSNR of two Format_Grayscale8 planes of one size (99 for identical ones).
double PlanePsnr(const QImage& a, const QImage& b);
// The lowest PSNR of the squares `side` pixels a side (smaller at the right and bottom edges) that tile two
// Format_Grayscale8 planes of one size.
double WorstSquarePsnr(const QImage& a, const QImage& b, int side = VerifiedSquare);

// ---- The shelf: a capture address -> its frame -----------------------------------------------------

// A capture held by a day's archive, found from the path its JPEG had.
struct ArchivedCapture {
    std::string dayFolder;
    std::size_t frame = 0;
    int width = 0;
    int height = 0;
    std::int64_t bytes = 0;        // the frame's share of the video
    std::int64_t videoMtimeNs = 0; // the video's modification time
};

// The capture at `path` (<day folder>/<name>.jpg) when its day has an archive in place that holds it.
std::optional<ArchivedCapture> FindArchivedCapture(const std::string& path);

// Its frame at `size` (full when empty), decoded with the day's open decoder. Throws EArchive.
QImage DecodeArchivedCapture(const ArchivedCapture& capture, QSize size = {});

// Closes every open archive (tests, and before a day is moved away).
void CloseArchives();

} // namespace archive
