#pragma once
// The parts of FFmpeg's libraries that the day archive and the export of a stretch share: owners of its
// objects, its errors as EArchive, and one H.264 or AV1 track being encoded from RGB32 pictures. Included
// only by platform's own sources (FFmpeg's headers are private to platform/).
#include "platform/video/video_archive.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace archive::media {

// FFmpeg's and SVT-AV1's own messages are silenced: every failure reaches the caller as an EArchive naming
// it.
void QuietLibraries();
std::string AvError(int code);
[[noreturn]] void Fail(const std::string& what, const std::string& path, int code = 0);

struct FormatInput {
    AVFormatContext* p = nullptr;
    ~FormatInput() { avformat_close_input(&p); }
};
struct FormatOutput {
    AVFormatContext* p = nullptr;
    ~FormatOutput() {
        if (p && p->pb)
            avio_closep(&p->pb);
        avformat_free_context(p);
    }
};
struct CodecContext {
    AVCodecContext* p = nullptr;
    ~CodecContext() { avcodec_free_context(&p); }
};
struct Frame {
    AVFrame* p = av_frame_alloc();
    ~Frame() { av_frame_free(&p); }
};
struct Packet {
    AVPacket* p = av_packet_alloc();
    ~Packet() { av_packet_free(&p); }
};
struct Scaler {
    SwsContext* p = nullptr;
    ~Scaler() { sws_freeContext(p); }
};

// RGB32 in memory is B, G, R, X on little-endian machines.
constexpr AVPixelFormat Rgb32 = AV_PIX_FMT_BGR0;

// fsync of a file written and closed; Fail when it cannot be.
void FlushToDisk(const std::string& path);
// Writes what the muxer of `out` still holds and the container's trailer, closes the file at `path` and
// flushes it to disk; Fail when any of it cannot be done.
void FinishOutput(FormatOutput& out, const std::string& path);
// Sets the BT.709 limited-range coefficients on both sides of a conversion between RGB and YUV.
void UseBt709(SwsContext* sws);
// The size a picture is coded at: 4:2:0 codes whole pairs of rows and columns.
QSize CodedSize(QSize shown);

// How one track is coded, by libx264 or libsvtav1.
struct TrackOptions {
    int crf = 22;
    int keyInterval = 20;
    std::string preset = "medium";
    int threads = 1;                 // 0: as many as libx264 chooses
    std::string tune;                // empty for none (libx264 only)
    std::string params;              // the encoder's own list (x264-params, svtav1-params); empty for none
    std::string encoder = "libx264"; // or "libsvtav1"
};

// One track of the video being written: its encoder, its stream, and the conversion of each picture
// to the encoder's size and form. A track smaller than the pictures is scaled to `shown`, the part of its
// coded size that holds the picture (codec sizes are even); a last row beyond it repeats the one above.
// Packets come out with their picture's number as pts and dts, for the caller to put into time.
class TrackEncoder {
public:
    TrackEncoder(AVFormatContext* out, QSize source, QSize coded, QSize shown, const TrackOptions& options,
                 const std::string& path);

    AVStream* stream() const { return stream_; }
    const std::vector<std::int64_t>& bytes() const { return bytes_; }

    // Sends picture number `n` (of the size given as `source`); the packets that come out go to `write`.
    void add(const QImage& rgb, std::int64_t n, const std::function<void(AVPacket*)>& write);
    void drain(const std::function<void(AVPacket*)>& write) { send(nullptr, write); }

private:
    void send(AVFrame* frame, const std::function<void(AVPacket*)>& write);

    std::string path_;
    QSize shown_;
    CodecContext ctx_;
    AVStream* stream_ = nullptr;
    Scaler scaler_;
    Frame yuv_;
    Packet packet_;
    std::vector<std::int64_t> bytes_;
};

} // namespace archive::media
