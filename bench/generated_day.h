#pragma once
// A store of one generated day of 1920 x 1080 captures, one every 10 s (or `interval`), written once with
// mkstore into a folder under /tmp and reused by later runs. A busy day moves every window in every capture;
// a calm one changes only the window in front, as a person's desktop does; a working day is calm but drags
// each window to another place when it is raised. A bench that changes a day (archives it) works on a copy.
#include "core/dirsearch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

// The store folder (ending in a separator) holding the day `day` of `captures` captures in `folder`; empty
// when it could not be written. Needs MKSTORE_PROGRAM, the path of the mkstore program.
inline std::string GeneratedDay(const std::string& folder, const char* day, int captures, bool calm = false,
                                int interval = 10, bool workday = false) {
    const std::string done = folder + "/complete";
    if (access(done.c_str(), F_OK) != 0) {
        std::printf("writing %d captures of 1920 x 1080 into %s (once)\n", captures, folder.c_str());
        std::fflush(stdout);
        QStringList arguments{"--out", QString::fromStdString(folder + "/scrnsav"), "--days", "1", "--today", day,
                              "--captures", QString::number(captures), "--interval", QString::number(interval)};
        if (workday)
            arguments << "--workday";
        else if (calm)
            arguments << "--calm";
        const int status = QProcess::execute(QStringLiteral(MKSTORE_PROGRAM), arguments);
        if (status != 0)
            return {};
        std::ofstream(done) << "done\n";
    }
    return folder + "/scrnsav/";
}

// A copy of the captures of day folder `from` in folder `to` (emptied first); returns `to`.
inline std::string CopyDay(const std::string& from, const std::string& to) {
    QDir(QString::fromStdString(to)).removeRecursively();
    QDir().mkpath(QString::fromStdString(to));
    for (const std::string& name : core::ListCaptureEntries(from))
        QFile::copy(QString::fromStdString(from + "/" + name), QString::fromStdString(to + "/" + name));
    return to;
}
