// bench_export: a stretch of 8 hours at one capture a minute (480 generated 1920 x 1080 captures, mkstore, a
// calm desktop where only the window in front changes) exported as the viewer and qnview-capture --export do
// it: H.264 in MP4, one capture a second, each frame's time drawn in. Prints, against the target of at most
// 0.5 s of processor time a capture:
//   - the reference: a full JPEG decode of the same captures, measured in this run;
//   - the export from the JPEG files, per capture and as a ratio to the reference;
//   - the export of the same stretch once its day is archived (frames from the day's video), the same way.
// --captures N sets the stretch's size (default 480); --preset P another libx264 preset than the exporter's;
// --busy takes captures where every window moves in every capture.
#include "bench/figures.h"
#include "bench/generated_day.h"
#include "capture/keeping/day_archiver.h"
#include "core/dirsearch.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/video/stretch_export.h"
#include "platform/video/video_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double DecodeCpuPerCapture(const std::vector<stretchexport::Capture>& captures) {
    const double start = CpuSeconds();
    for (const stretchexport::Capture& capture : captures) {
        TJPEGImage picture;
        picture.LoadFromFile(capture.path);
        picture.DIBNeeded();
    }
    return (CpuSeconds() - start) / double(captures.size());
}

// Processor time per capture of exporting the whole stretch; exits on failure.
double ExportCpuPerCapture(const std::vector<stretchexport::Capture>& captures, const QString& target,
                           const stretchexport::Settings& settings) {
    const double start = CpuSeconds();
    const stretchexport::Outcome outcome = stretchexport::Export(captures, target, settings);
    const double perCapture = (CpuSeconds() - start) / double(captures.size());
    if (outcome.status != stretchexport::Outcome::Status::Done || outcome.frames != captures.size()) {
        std::printf("export failed: %s\n", qPrintable(outcome.problem));
        std::exit(1);
    }
    return perCapture;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the time drawn into each frame needs fonts
    int count = 480;
    stretchexport::Settings settings;
    bool calm = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--captures") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc)
            settings.preset = argv[++i];
        else if (std::strcmp(argv[i], "--busy") == 0)
            calm = false;
    const char* day = "2024-05-01";
    const std::string generated = GeneratedDay(
        "/tmp/qnview-bench-export-" + std::string(calm ? "calm-" : "busy-") + std::to_string(count), day,
        count, calm, 60);
    if (generated.empty()) {
        std::fprintf(stderr, "bench_export: mkstore failed\n");
        return 1;
    }
    const core::Moment from{*core::DayNumberOf(day), 0}, to{*core::DayNumberOf(day), 86399};
    const std::vector<stretchexport::Capture> jpegs = stretchexport::ListStretch(generated, from, to);
    const QString out = QStringLiteral("/tmp/qnview-bench-export-out");
    QDir().mkpath(out);

    const double decode = DecodeCpuPerCapture(jpegs);
    std::printf("stretch: %zu %s captures of 1920 x 1080, one a minute; libx264 preset %s\n", jpegs.size(),
                calm ? "calm" : "busy", settings.preset.c_str());
    std::printf("reference: full JPEG decode %.4f s CPU per capture\n", decode);
    const double fromJpeg = ExportCpuPerCapture(jpegs, out + QStringLiteral("/jpeg.mp4"), settings);
    std::printf(
        "export from JPEG: %.4f s CPU per capture = %.1f x the decode (target <= 0.5 s): %s; video %.1f MB\n",
        fromJpeg, fromJpeg / decode, Verdict(fromJpeg <= 0.5),
        QFileInfo(out + QStringLiteral("/jpeg.mp4")).size() / 1e6);

    const std::string workStore = "/tmp/qnview-bench-export-work/";
    const std::string archivedDay = CopyDay(generated + day, workStore + day);
    const capture::DayArchiveResult archived = capture::ArchiveDay(archivedDay);
    if (archived.outcome != capture::ArchiveOutcome::Archived) {
        std::printf("archiving failed: %s\n", archived.message.c_str());
        return 1;
    }
    archive::CloseArchives();
    const std::vector<stretchexport::Capture> frames = stretchexport::ListStretch(workStore, from, to);
    const double fromArchive = ExportCpuPerCapture(frames, out + QStringLiteral("/archive.mp4"), settings);
    std::printf(
        "export from the archived day: %.4f s CPU per capture = %.1f x the decode (target <= 0.5 s): %s\n",
        fromArchive, fromArchive / decode, Verdict(fromArchive <= 0.5));
    return fromJpeg <= 0.5 && fromArchive <= 0.5 ? 0 : 1;
}
