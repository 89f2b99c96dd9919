#include "capture/keeping/day_archiving.h"

#include "capture/keeping/day_archiver.h"

#include <cstdio>

namespace capture {

DayArchiving::~DayArchiving() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void DayArchiving::start(const QString& storeFolder, const QDate& today, int olderThan,
                         archive::Codec codec) {
    if (running_)
        return;
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    thread_ = std::thread([this, storeFolder, today, olderThan, codec] {
        LowerToIdlePriority();
        ArchiveRun run;
        run.codec = codec;
        run.progress = [this](std::size_t, std::size_t) {
            if (stop_)
                throw EArchiveStopped("Archive stopped: the service is ending");
        };
        ArchiveStore(storeFolder, today, olderThan, stderr, [this] { return bool(stop_); }, run);
        running_ = false;
    });
}

} // namespace capture
