#include "capture/export/export_verb.h"

#include "core/caption.h"
#include "platform/video/stretch_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <optional>
#include <tuple>

#include <signal.h>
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

volatile std::sig_atomic_t Interrupted = 0;

// Ctrl+C or a SIGTERM cancels the export at its next capture, which removes the partial file; a second one
// ends the program at once (the default again).
void OnInterrupt(int signal) {
    Interrupted = signal;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(signal, &defaults, nullptr);
}

void CancelOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
}

// Progress on a line that a terminal rewrites in place; nothing elsewhere (a script's log gets the last line
// only). An interrupt cancels.
stretchexport::Progress ProgressOn(std::FILE* err) {
    const bool terminal = ::isatty(::fileno(err));
    return [err, terminal](std::size_t done, std::size_t total) {
        if (terminal && (done == total || done % 10 == 0))
            Print(err, QStringLiteral("\rExporting capture %1 of %2").arg(done).arg(total) +
                           (done == total ? QStringLiteral("\n") : QString()));
        return Interrupted == 0;
    };
}

QString Counted(std::size_t count) {
    return QString::fromStdString(core::CapturesCounted(static_cast<long long>(count)));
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
    CancelOnInterrupt();
    QStringList damage;
    const std::vector<stretchexport::Capture> captures = stretchexport::ListStretch(
        QFile::encodeName(storeFolder).toStdString(), *MomentOf(request.from), *MomentOf(request.to), &damage);
    for (const QString& text : damage)
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(text));
    if (captures.empty()) {
        Print(err,
              QStringLiteral("qnview-capture: no captures from %1 to %2.\n").arg(request.from, request.to));
        return 1;
    }
    stretchexport::Settings settings;
    if (request.subtitles)
        settings.mark = stretchexport::TimeMark::Subtitle;
    const bool replacing = stretchexport::ReplacesFile(target);
    const stretchexport::Outcome outcome = stretchexport::Export(captures, target, settings, ProgressOn(err));
    if (!outcome.leftOut.isEmpty())
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(stretchexport::LeftOutText(outcome.leftOut)));
    if (outcome.status == stretchexport::Outcome::Status::Cancelled) {
        Print(err, QStringLiteral("\nqnview-capture: the export was interrupted; nothing was written.\n"));
        return 128 + int(Interrupted);
    }
    if (outcome.status != stretchexport::Outcome::Status::Done) {
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(outcome.problem));
        return 1;
    }
    Print(err, QStringLiteral("Exported %1 from %2 to %3 into %4%5.\n")
                   .arg(Counted(outcome.frames), request.from, request.to, QDir::toNativeSeparators(target),
                        replacing ? QStringLiteral(", replacing the file that was there") : QString()));
    return 0;
}

} // namespace capture
