#include "platform/video/h264_track.h"

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace archive::media {

void QuietLibraries() {
    // SVT-AV1 prints its configuration on standard error unless its own log level says otherwise; it reads
    // the level when an encoder is first made, always after this.
    static const bool quiet = (av_log_set_level(AV_LOG_FATAL), ::setenv("SVT_LOG", "1", 0), true);
    (void)quiet;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void Fail(const std::string& what, const std::string& path, int code) {
    throw EArchive("Archive error: " + what + (code ? " (" + AvError(code) + ")" : std::string()) + " in " +
                   path);
}

void FlushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot reopen the video to flush it", path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        Fail("cannot flush the video to disk", path);
}

void FinishOutput(FormatOutput& out, const std::string& path) {
    if (int rc = av_interleaved_write_frame(out.p, nullptr); rc < 0)
        Fail("cannot write the video", path, rc);
    if (int rc = av_write_trailer(out.p); rc < 0)
        Fail("cannot finish the container", path, rc);
    avio_closep(&out.p->pb);
    FlushToDisk(path);
}

void UseBt709(SwsContext* sws) {
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(sws, coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
}

QSize CodedSize(QSize shown) {
    return {shown.width() + shown.width() % 2, shown.height() + shown.height() % 2};
}

TrackEncoder::TrackEncoder(AVFormatContext* out, QSize source, QSize coded, QSize shown,
                           const TrackOptions& options, const std::string& path)
    : path_(path), shown_(shown) {
    const bool av1 = options.encoder == "libsvtav1";
    const std::string name = av1 ? "AV1" : "H.264";
    const AVCodec* codec = avcodec_find_encoder_by_name(options.encoder.c_str());
    if (!codec)
        Fail("no " + name + " encoder (" + options.encoder + ") in this FFmpeg", path_);
    ctx_.p = avcodec_alloc_context3(codec);
    AVCodecContext* c = ctx_.p;
    c->width = coded.width();
    c->height = coded.height();
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25}; // frame counts; the container gets the times
    c->framerate = AVRational{25, 1};
    c->gop_size = options.keyInterval;
    c->keyint_min = 1;
    c->max_b_frames = 0; // decode order is picture order: a frame's packet carries its own time
    c->thread_count = options.threads;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", options.preset.c_str(), 0);
    if (!options.tune.empty())
        av_opt_set(c->priv_data, "tune", options.tune.c_str(), 0);
    av_opt_set_double(c->priv_data, "crf", options.crf, 0);
    if (!options.params.empty())
        av_opt_set(c->priv_data, av1 ? "svtav1-params" : "x264-params", options.params.c_str(), 0);
    if (int rc = avcodec_open2(c, codec, nullptr); rc < 0)
        Fail("cannot open the " + name + " encoder", path_, rc);
    stream_ = avformat_new_stream(out, nullptr);
    if (!stream_)
        Fail("out of memory", path_);
    avcodec_parameters_from_context(stream_->codecpar, c);
    stream_->time_base = AVRational{1, 1000};
    scaler_.p = sws_getContext(source.width(), source.height(), Rgb32, shown.width(), shown.height(),
                               AV_PIX_FMT_YUV420P, coded == source ? SWS_BILINEAR : SWS_AREA, nullptr,
                               nullptr, nullptr);
    UseBt709(scaler_.p);
    yuv_.p->format = AV_PIX_FMT_YUV420P;
    yuv_.p->width = coded.width();
    yuv_.p->height = coded.height();
    if (!scaler_.p || av_frame_get_buffer(yuv_.p, 0) < 0)
        Fail("out of memory", path_);
}

void TrackEncoder::add(const QImage& rgb, std::int64_t n, const std::function<void(AVPacket*)>& write) {
    if (av_frame_make_writable(yuv_.p) < 0)
        Fail("out of memory", path_);
    const uint8_t* src[1] = {rgb.constBits()};
    const int stride[1] = {int(rgb.bytesPerLine())};
    sws_scale(scaler_.p, src, stride, 0, rgb.height(), yuv_.p->data, yuv_.p->linesize);
    for (int y = shown_.height(); y < yuv_.p->height; ++y)
        std::copy_n(yuv_.p->data[0] + std::ptrdiff_t(y - 1) * yuv_.p->linesize[0], yuv_.p->width,
                    yuv_.p->data[0] + std::ptrdiff_t(y) * yuv_.p->linesize[0]);
    yuv_.p->pts = n;
    send(yuv_.p, write);
}

void TrackEncoder::send(AVFrame* frame, const std::function<void(AVPacket*)>& write) {
    if (int rc = avcodec_send_frame(ctx_.p, frame); rc < 0)
        Fail("the encoder refused a frame", path_, rc);
    for (;;) {
        const int rc = avcodec_receive_packet(ctx_.p, packet_.p);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0)
            Fail("the encoder failed", path_, rc);
        packet_.p->stream_index = stream_->index;
        bytes_.push_back(packet_.p->size);
        write(packet_.p);
        av_packet_unref(packet_.p);
    }
}

} // namespace archive::media
