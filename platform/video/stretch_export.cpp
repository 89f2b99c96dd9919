#include "platform/video/stretch_export.h"

#include "core/archive_index.h"
#include "core/dirsearch.h"
#include "platform/video/h264_track.h"
#include "platform/pictures/jpeg_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <optional>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace stretchexport {

using namespace archive::media;

namespace {

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The capture decoded at full size; a damaged JPEG gives what could be decoded of it.
QImage DecodeCapture(const std::string& path) {
    TJPEGImage picture;
    picture.LoadFromFile(path);
    try {
        picture.DIBNeeded();
    } catch (const EJPEG&) {
        if (picture.bitmap().isNull())
            throw;
    }
    return picture.bitmap();
}

// The video being written: one H.264 track in MP4, its index moved to the front when it is finished.
class VideoWriter {
public:
    VideoWriter(const std::string& path, QSize frameSize, const Settings& settings, core::FrameTimes times)
        : path_(path), times_(std::move(times)) {
        QuietLibraries();
        if (int rc = avformat_alloc_output_context2(&out_.p, nullptr, "mp4", path_.c_str()); rc < 0)
            Fail("cannot start the container", path_, rc);
        // Keyframes every ten frames: a player seeks a long export in small steps.
        const TrackOptions options{settings.crf, 10, settings.preset, 1, "stillimage", {}};
        track_.emplace(out_.p, frameSize, frameSize, frameSize, options, path_);
        if (settings.mark == TimeMark::Subtitle)
            openSubtitles();
        if (int rc = avio_open(&out_.p->pb, path_.c_str(), AVIO_FLAG_WRITE); rc < 0)
            Fail("cannot create the video", path_, rc);
        AVDictionary* muxing = nullptr;
        av_dict_set(&muxing, "movflags", "+faststart", 0);
        const int rc = avformat_write_header(out_.p, &muxing);
        av_dict_free(&muxing);
        if (rc < 0)
            Fail("cannot write the container's header", path_, rc);
    }

    void add(const QImage& frame, std::size_t n) {
        track_->add(frame, std::int64_t(n), [this](AVPacket* p) { write(p); });
    }

    // The time of frame `n` as its subtitle, shown for as long as the frame.
    void addSubtitle(const QString& text, std::size_t n) {
        const QByteArray dialogue = "0,0,Default,,0,0,0,," + text.toUtf8();
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_ASS;
        rect.ass = const_cast<char*>(dialogue.constData());
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle subtitle{};
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        const auto [start, end] = span(n);
        subtitle.end_display_time = std::uint32_t(end - start);
        std::uint8_t buffer[512];
        const int size = avcodec_encode_subtitle(subtitles_.p, buffer, sizeof buffer, &subtitle);
        if (size < 0)
            Fail("cannot code a subtitle", path_, size);
        Packet packet;
        packet.p->data = buffer;
        packet.p->size = size;
        packet.p->stream_index = subtitleStream_->index;
        packet.p->pts = packet.p->dts = start;
        packet.p->duration = end - start;
        av_packet_rescale_ts(packet.p, AVRational{1, 1000}, subtitleStream_->time_base);
        if (int rc = av_interleaved_write_frame(out_.p, packet.p); rc < 0)
            Fail("cannot write the video", path_, rc);
    }

    void finish() {
        track_->drain([this](AVPacket* p) { write(p); });
        FinishOutput(out_, path_);
    }

private:
    // The subtitle track: mov_text, MP4's own, coded from the one style below.
    void openSubtitles() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT);
        if (!codec)
            Fail("no subtitle encoder (mov_text) in this FFmpeg", path_);
        subtitles_.p = avcodec_alloc_context3(codec);
        subtitles_.p->time_base = AVRational{1, 1000};
        static const char header[] =
            "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n[V4+ Styles]\r\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
            "Bold, Italic, "
            "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
            "MarginL, "
            "MarginR, MarginV, Encoding\r\nStyle: "
            "Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,"
            "3,10,10,10,0\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
            "MarginV, "
            "Effect, Text\r\n";
        subtitles_.p->subtitle_header = static_cast<std::uint8_t*>(av_memdup(header, sizeof header));
        subtitles_.p->subtitle_header_size = int(sizeof header - 1);
        if (int rc = avcodec_open2(subtitles_.p, codec, nullptr); rc < 0)
            Fail("cannot open the subtitle encoder", path_, rc);
        subtitleStream_ = avformat_new_stream(out_.p, nullptr);
        if (!subtitleStream_)
            Fail("out of memory", path_);
        avcodec_parameters_from_context(subtitleStream_->codecpar, subtitles_.p);
        subtitleStream_->time_base = AVRational{1, 1000};
        av_dict_set(&subtitleStream_->metadata, "language", "und", 0);
        av_dict_set(&subtitleStream_->metadata, "title", "time", 0);
    }

    // The start and end of frame `n` in milliseconds.
    std::pair<std::int64_t, std::int64_t> span(std::size_t n) const {
        const std::int64_t end = n + 1 < times_.startMs.size() ? times_.startMs[n + 1] : times_.endMs;
        return {times_.startMs[n], end};
    }

    // A packet's pts is its frame's number: it gets the frame's start, and lasts until the next one.
    void write(AVPacket* packet) {
        const std::int64_t n = packet->pts;
        if (n < 0 || std::size_t(n) >= times_.startMs.size())
            Fail("the encoder gave a frame out of order", path_);
        const auto [start, end] = span(std::size_t(n));
        packet->pts = packet->dts = start;
        packet->duration = end - start;
        av_packet_rescale_ts(packet, AVRational{1, 1000}, track_->stream()->time_base);
        if (int rc = av_interleaved_write_frame(out_.p, packet); rc < 0)
            Fail("cannot write the video", path_, rc);
    }

    std::string path_;
    core::FrameTimes times_;
    FormatOutput out_;
    std::optional<TrackEncoder> track_;
    CodecContext subtitles_;
    AVStream* subtitleStream_ = nullptr;
};

QString TimeText(core::Moment taken) {
    return QString::fromStdString(core::MomentText(taken));
}

// "2026-05-01_14-05-33.png" for the capture 2026-05-01/14-05-33.jpg.
QString PictureName(const Capture& capture) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(capture.path));
    const QFileInfo file(path);
    return file.dir().dirName() + QLatin1Char('_') + file.completeBaseName() + QStringLiteral(".png");
}

bool Going(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || progress(done, total);
}

Outcome Cancelled(std::size_t frames) {
    return Outcome{Outcome::Status::Cancelled, {}, frames};
}

Outcome Failed(const QString& problem) {
    return Outcome{Outcome::Status::Failed, problem, 0};
}

// Puts the finished `part` in place of `target` (rename(2) replaces a file, or an empty folder).
bool MoveIntoPlace(const QString& part, const QString& target) {
    return std::rename(Bytes(part).c_str(), Bytes(target).c_str()) == 0;
}

Outcome WriteVideo(const std::vector<Capture>& captures, const QString& target, const Settings& settings,
                   const Progress& progress) {
    const QFileInfo info(target);
    QTemporaryFile part(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!part.open())
        return Failed(
            QStringLiteral("Cannot write into %1: %2").arg(info.absolutePath(), part.errorString()));
    part.close();
    std::vector<core::StretchCapture> timed;
    for (const Capture& capture : captures)
        timed.push_back(core::StretchCapture{{}, {}, capture.taken});
    std::optional<VideoWriter> video;
    QSize frameSize;
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const QImage picture = DecodeCapture(captures[i].path);
        if (!video) {
            frameSize = CodedSize(picture.size());
            video.emplace(Bytes(part.fileName()), frameSize, settings,
                          core::FrameTimesOf(timed, settings.pace));
        }
        const QString time = TimeText(captures[i].taken);
        video->add(ComposeFrame(picture, frameSize, settings.mark == TimeMark::Drawn ? time : QString()), i);
        if (settings.mark == TimeMark::Subtitle)
            video->addSubtitle(time, i);
        if (!Going(progress, i + 1, captures.size()))
            return Cancelled(i + 1);
    }
    video->finish();
    if (!MoveIntoPlace(part.fileName(), target))
        return Failed(QStringLiteral("Cannot put the video in place as %1").arg(target));
    part.setAutoRemove(false);
    return Outcome{Outcome::Status::Done, {}, captures.size()};
}

Outcome WritePictures(const std::vector<Capture>& captures, const QString& target, const Progress& progress) {
    const QFileInfo info(target);
    QTemporaryDir part(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!part.isValid())
        return Failed(
            QStringLiteral("Cannot write into %1: %2").arg(info.absolutePath(), part.errorString()));
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const QString file = part.filePath(PictureName(captures[i]));
        if (!DecodeCapture(captures[i].path).save(file, "PNG"))
            return Failed(QStringLiteral("Cannot write %1").arg(file));
        if (!Going(progress, i + 1, captures.size()))
            return Cancelled(i + 1);
    }
    if (!MoveIntoPlace(part.path(), target))
        return Failed(QStringLiteral("Cannot put the pictures in place as %1 (a folder there must be empty)")
                          .arg(target));
    part.setAutoRemove(false);
    return Outcome{Outcome::Status::Done, {}, captures.size()};
}

// `time` in white on a dark box in the bottom right corner, its size a fortieth of the frame's height.
void DrawTime(QImage& frame, const QString& time) {
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(std::max(12, frame.height() / 40));
    painter.setFont(font);
    const QRect text = painter.fontMetrics().boundingRect(time);
    const int pad = font.pixelSize() / 3;
    const QRect box(frame.width() - text.width() - 4 * pad, frame.height() - text.height() - 4 * pad,
                    text.width() + 2 * pad, text.height() + 2 * pad);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(box, pad, pad);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, time);
}

} // namespace

std::vector<Capture> ListStretch(const std::string& storeFolder, core::Moment from, core::Moment to) {
    std::string store = storeFolder;
    while (store.size() > 1 && store.back() == '/')
        store.pop_back();
    std::vector<core::ListedDay> days;
    for (const std::string& day : core::ListDayEntries(store))
        if (const std::optional<std::int64_t> number = core::DayNumberOf(day);
            number && *number >= from.day && *number <= to.day)
            days.push_back(core::ListedDay{day, core::ListCaptureEntries(store + "/" + day)});
    std::vector<Capture> captures;
    for (const core::StretchCapture& c : core::CapturesInStretch(days, from, to))
        captures.push_back(Capture{store + "/" + c.day + "/" + c.name, c.taken});
    return captures;
}

QString TargetProblem(const QString& storeFolder, const QString& target) {
    const QFileInfo info(target);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (info.fileName().isEmpty() || folder.isEmpty())
        return QStringLiteral("The folder %1 does not exist.")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    const QString store = QFileInfo(storeFolder).canonicalFilePath();
    const QString placed = QDir(folder).filePath(info.fileName());
    const QString resolved = info.exists() ? info.canonicalFilePath() : placed;
    for (const QString& path : {placed, resolved})
        if (!store.isEmpty() && (path == store || path.startsWith(store + QLatin1Char('/'))))
            return QStringLiteral("%1 is inside the screen log's store (%2); nothing is written there but "
                                  "captures. Choose a place outside it.")
                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(store));
    return {};
}

Outcome Export(const std::vector<Capture>& captures, const QString& target, const Settings& settings,
               const Progress& progress) {
    if (captures.empty())
        return Failed(QStringLiteral("There are no captures in that stretch."));
    try {
        return settings.form == Form::Video ? WriteVideo(captures, target, settings, progress)
                                            : WritePictures(captures, target, progress);
    } catch (const std::exception& e) {
        return Failed(QString::fromLocal8Bit(e.what()));
    }
}

QImage ComposeFrame(const QImage& capture, QSize frameSize, const QString& time) {
    QImage frame;
    if (capture.size() == frameSize) {
        frame = capture.convertToFormat(QImage::Format_RGB32);
    } else {
        frame = QImage(frameSize, QImage::Format_RGB32);
        if (frame.isNull())
            throw EArchive("Out of memory for a frame of the export");
        frame.fill(Qt::black);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = capture.size().scaled(frameSize, Qt::KeepAspectRatio);
        const QPoint corner((frameSize.width() - fitted.width()) / 2,
                            (frameSize.height() - fitted.height()) / 2);
        painter.drawImage(QRect(corner, fitted), capture);
    }
    if (!time.isEmpty())
        DrawTime(frame, time);
    return frame;
}

} // namespace stretchexport
