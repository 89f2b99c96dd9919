#include "capture/export/export_verb.h"

#include "platform/video/stretch_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <tuple>

#include <unistd.h>

namespace capture {

namespace {

void Print(std::FILE* file, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), file);
    std::fflush(file);
}

std::optional<core::Moment> MomentOf(const QString& text) {
    return core::ParseMoment(text.toStdString());
}

// A line that a terminal rewrites in place; nothing elsewhere (a script's log gets the last line only).
stretchexport::Progress ProgressOn(std::FILE* err) {
    if (!::isatty(::fileno(err)))
        return {};
    return [err](std::size_t done, std::size_t total) {
        if (done == total || done % 10 == 0)
            Print(err, QStringLiteral("\rExporting capture %1 of %2").arg(done).arg(total) +
                           (done == total ? QStringLiteral("\n") : QString()));
        return true;
    };
}

} // namespace

QString ExportRequestProblem(const ExportRequest& request) {
    const auto from = MomentOf(request.from), to = MomentOf(request.to);
    for (const auto& [name, given, moment] :
         {std::tuple{"--from", request.from, from}, {"--to", request.to, to}})
        if (!moment)
            return QStringLiteral("%1 needs a time as \"YYYY-MM-DD HH:MM\", not '%2'.")
                .arg(QLatin1String(name), given);
    if (*to < *from)
        return QStringLiteral("--to (%1) is before --from (%2).").arg(request.to, request.from);
    if (request.out.isEmpty())
        return QStringLiteral("--export needs --out FILE.mp4, the video to write.");
    return {};
}

int RunExportVerb(const QString& storeFolder, const ExportRequest& request, std::FILE* err) {
    if (!QFileInfo(storeFolder).isDir()) {
        Print(err, QStringLiteral("qnview-capture: there is no store at %1\n")
                       .arg(QDir::toNativeSeparators(storeFolder)));
        return 1;
    }
    const QString target = QFileInfo(request.out).absoluteFilePath();
    if (const QString problem = stretchexport::TargetProblem(storeFolder, target); !problem.isEmpty()) {
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(problem));
        return 1;
    }
    const std::vector<stretchexport::Capture> captures = stretchexport::ListStretch(
        QFile::encodeName(storeFolder).toStdString(), *MomentOf(request.from), *MomentOf(request.to));
    if (captures.empty()) {
        Print(err,
              QStringLiteral("qnview-capture: no captures from %1 to %2.\n").arg(request.from, request.to));
        return 1;
    }
    stretchexport::Settings settings;
    if (request.subtitles)
        settings.mark = stretchexport::TimeMark::Subtitle;
    const stretchexport::Outcome outcome = stretchexport::Export(captures, target, settings, ProgressOn(err));
    if (outcome.status != stretchexport::Outcome::Status::Done) {
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(outcome.problem));
        return 1;
    }
    Print(err, QStringLiteral("Exported %1 captures from %2 to %3 into %4.\n")
                   .arg(outcome.frames)
                   .arg(request.from, request.to, QDir::toNativeSeparators(target)));
    return 0;
}

} // namespace capture
