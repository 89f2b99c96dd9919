#pragma once
// qnview-capture --export --from "YYYY-MM-DD HH:MM" --to "YYYY-MM-DD HH:MM" --out FILE.mp4: the captures
// of the stretch, from JPEG files and archived days alike, as one video with each frame's time in its
// corner (or as a subtitle track), one capture a second.
#include <QString>
#include <cstdio>

namespace capture {

// The command line's part of an export, as given.
struct ExportRequest {
    QString from, to, out;
    bool subtitles = false; // the time as a subtitle track rather than drawn into the frames
};

// The problem with `request` as a command line (a missing or malformed time, `to` before `from`, no
// --out); empty when there is none.
QString ExportRequestProblem(const ExportRequest& request);

// Exports the stretch of `storeFolder` that `request` (free of problems) names, with progress on `err`.
// Returns the exit status: 0 when the video was written (a file it replaced and damaged captures left out
// named on `err`), 1 when the stretch holds no capture or the video cannot be written there (inside the
// store, a missing folder, a device or a folder there, a failure, each named on `err`), 128 + the signal
// when SIGINT or SIGTERM interrupted it (the partial file removed).
int RunExportVerb(const QString& storeFolder, const ExportRequest& request, std::FILE* err);

} // namespace capture
