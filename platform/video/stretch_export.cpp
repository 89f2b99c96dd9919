#include "platform/video/stretch_export.h"

#include "core/archive_index.h"
#include "core/dirsearch.h"
#include "platform/video/export_target.h"
#include "platform/video/h264_track.h"
#include "platform/video/video_archive.h"
#include "platform/pictures/jpeg_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>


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
    if (picture.bitmap().isNull())
        throw std::runtime_error("no picture could be decoded");
    return picture.bitmap();
}

// "2026-05-01/14-05-33.jpg" of the capture <store>/2026-05-01/14-05-33.jpg.
QString CaptureName(const Capture& capture) {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(capture.path)));
    return file.dir().dirName() + QLatin1Char('/') + file.fileName();
}

// Why a capture cannot go into the export, for the person.
QString DamageOf(const std::exception& e) {
    if (dynamic_cast<const EJPEG*>(&e))
        return QStringLiteral("not a JPEG picture that can be read (%1)").arg(QString::fromLocal8Bit(e.what()));
    return QString::fromLocal8Bit(e.what());
}

QString LeftOut(const Capture& capture, const QString& why) {
    return CaptureName(capture) + QStringLiteral(": ") + why;
}

// The captures whose headers give a picture, with their sizes; the others named in `leftOut`.
struct Sized {
    std::vector<Capture> captures;
    std::vector<core::PictureSize> sizes;
};
Sized SizesOf(const std::vector<Capture>& captures, QStringList& leftOut) {
    Sized sized;
    for (const Capture& capture : captures) {
        TJPEGImage picture;
        try {
            picture.LoadFromFile(capture.path);
        } catch (const std::exception& e) {
            leftOut << LeftOut(capture, DamageOf(e));
            continue;
        }
        if (picture.Width() <= 0 || picture.Height() <= 0) {
            leftOut << LeftOut(capture, QStringLiteral("an empty file, no picture"));
            continue;
        }
        sized.captures.push_back(capture);
        sized.sizes.push_back(core::PictureSize{picture.Width(), picture.Height()});
    }
    return sized;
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

    // New times for the frames from the next one on (those before keep theirs).
    void retime(core::FrameTimes times) { times_ = std::move(times); }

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
    return Outcome{Outcome::Status::Cancelled, {}, frames, {}};
}

Outcome Failed(const QString& problem) {
    return Outcome{Outcome::Status::Failed, problem, 0, {}};
}

Outcome Failed(const QString& problem, QStringList leftOut) {
    Outcome outcome = Failed(problem);
    outcome.leftOut = std::move(leftOut);
    return outcome;
}

Outcome NothingReadable(const QStringList& leftOut) {
    return Failed(QStringLiteral("None of the captures of that stretch can be read."), leftOut);
}

// Decodes captures, and remembers where the video of an archived day was found to end: the captures after
// that are left out at once, rather than each sought through the whole video again.
class ArchiveEnds {
public:
    QImage decode(const std::string& path) {
        std::optional<archive::ArchivedCapture> archived;
        if (!endedAt_.empty() && (archived = archive::FindArchivedCapture(path))) {
            const auto ended = endedAt_.find(archived->dayFolder);
            if (ended != endedAt_.end() && archived->frame > ended->second)
                throw EArchiveEnded("the day's video ends before it");
        }
        try {
            return DecodeCapture(path);
        } catch (const EArchiveEnded&) {
            if (!archived)
                archived = archive::FindArchivedCapture(path);
            if (archived)
                endedAt_.emplace(archived->dayFolder, archived->frame);
            throw;
        }
    }

private:
    std::map<std::string, std::size_t> endedAt_; // day folder -> the first frame missing
};

Outcome WriteVideo(const std::vector<Capture>& listed, const QString& target, const Settings& settings,
                   const Progress& progress) {
    const QString place = PlaceOf(target);
    const QFileInfo info(place);
    RemoveLeftPartials(info.absolutePath(), info.fileName());
    QStringList leftOut;
    const Sized sized = SizesOf(listed, leftOut);
    const std::vector<Capture>& captures = sized.captures;
    if (captures.empty())
        return NothingReadable(leftOut);
    Partial part(info.absolutePath(), info.fileName(), false);
    if (!part.made())
        return Failed(QStringLiteral("Cannot write into %1: %2")
                          .arg(QDir::toNativeSeparators(info.absolutePath()), part.error()),
                      leftOut);
    // The frames' times are those of the captures kept and those still to come: a capture that cannot be
    // decoded leaves the times of the frames before it as they were.
    std::vector<core::StretchCapture> timed;
    for (const Capture& capture : captures)
        timed.push_back(core::StretchCapture{{}, {}, capture.taken});
    const core::PictureSize size = *core::MostCommonSize(sized.sizes);
    const QSize frameSize = CodedSize(QSize(size.width, size.height));
    VideoWriter video(Bytes(part.path()), frameSize, settings, core::FrameTimesOf(timed, settings.pace));
    std::size_t frames = 0;
    ArchiveEnds ends;
    for (std::size_t i = 0; i < captures.size(); ++i) {
        QImage picture;
        try {
            picture = ends.decode(captures[i].path);
        } catch (const std::exception& e) {
            leftOut << LeftOut(captures[i], DamageOf(e));
            timed.erase(timed.begin() + std::ptrdiff_t(frames));
            video.retime(core::FrameTimesOf(timed, settings.pace));
        }
        if (!picture.isNull()) {
            const QString time = TimeText(captures[i].taken);
            video.add(ComposeFrame(picture, frameSize, settings.mark == TimeMark::Drawn ? time : QString()), frames);
            if (settings.mark == TimeMark::Subtitle)
                video.addSubtitle(time, frames);
            ++frames;
        }
        // The last capture counts once the video is whole: cancelling then still leaves nothing.
        if (i + 1 == captures.size() && frames > 0)
            video.finish();
        if (!Going(progress, i + 1, captures.size()))
            return Cancelled(frames);
    }
    if (frames == 0)
        return NothingReadable(leftOut);
    if (const QString problem = MoveIntoPlace(part, place, Form::Video); !problem.isEmpty())
        return Failed(problem, leftOut);
    return Outcome{Outcome::Status::Done, {}, frames, leftOut};
}

Outcome WritePictures(const std::vector<Capture>& captures, const QString& target, const Progress& progress) {
    const QFileInfo info(target);
    RemoveLeftPartials(info.absolutePath(), info.fileName());
    Partial part(info.absolutePath(), info.fileName(), true);
    if (!part.made())
        return Failed(QStringLiteral("Cannot write into %1: %2")
                          .arg(QDir::toNativeSeparators(info.absolutePath()), part.error()));
    QStringList leftOut;
    std::size_t written = 0;
    ArchiveEnds ends;
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const QString file = QDir(part.path()).filePath(PictureName(captures[i]));
        QImage picture;
        try {
            picture = ends.decode(captures[i].path);
        } catch (const std::exception& e) {
            leftOut << LeftOut(captures[i], DamageOf(e));
        }
        if (!picture.isNull()) {
            if (!picture.save(file, "PNG"))
                return Failed(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(file)), leftOut);
            ++written;
        }
        if (!Going(progress, i + 1, captures.size()))
            return Cancelled(i + 1);
    }
    if (written == 0)
        return NothingReadable(leftOut);
    if (const QString problem = MoveIntoPlace(part, target, Form::PictureFolder); !problem.isEmpty())
        return Failed(problem, leftOut);
    return Outcome{Outcome::Status::Done, {}, written, leftOut};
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

std::vector<Capture> ListStretch(const std::string& storeFolder, core::Moment from, core::Moment to,
                                 QStringList* damage) {
    std::string store = storeFolder;
    while (store.size() > 1 && store.back() == '/')
        store.pop_back();
    std::vector<core::ListedDay> days;
    for (const std::string& day : core::ListDayEntries(store))
        if (const std::optional<std::int64_t> number = core::DayNumberOf(day);
            number && *number >= from.day && *number <= to.day) {
            days.push_back(core::ListedDay{day, core::ListCaptureEntries(store + "/" + day)});
            if (damage)
                if (const std::string text = core::ArchiveIndexDamage(store + "/" + day); !text.empty())
                    *damage << QString::fromLocal8Bit(text);
        }
    std::vector<Capture> captures;
    for (const core::StretchCapture& c : core::CapturesInStretch(days, from, to))
        captures.push_back(Capture{store + "/" + c.day + "/" + c.name, c.taken});
    return captures;
}

QString LeftOutText(const QStringList& leftOut) {
    if (leftOut.isEmpty())
        return {};
    return (leftOut.size() == 1 ? QStringLiteral("1 damaged capture was left out: ")
                                : QStringLiteral("%1 damaged captures were left out: ").arg(leftOut.size())) +
           leftOut.join(QStringLiteral("; "));
}

Outcome Export(const std::vector<Capture>& captures, const QString& target, const Settings& settings,
               const Progress& progress) {
    if (captures.empty())
        return Failed(QStringLiteral("There are no captures in that stretch."));
    if (const QString problem = StandingProblem(target, settings.form); !problem.isEmpty())
        return Failed(problem);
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
