#pragma once
// The capture service's archiving of old days: one run at a time over the store's due days, on a thread of its
// own at idle priority, stopped (between two frames) when the service ends.
#include "platform/video/archive_codec.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <thread>

namespace capture {

class DayArchiving {
public:
    DayArchiving() = default;
    ~DayArchiving(); // stops a run and waits for it
    DayArchiving(const DayArchiving&) = delete;
    DayArchiving& operator=(const DayArchiving&) = delete;

    // Archives the days of `storeFolder` older than `olderThan` days on `today`, each tried with `codec`
    // first, unless a run is under way.
    void start(const QString& storeFolder, const QDate& today, int olderThan,
               archive::Codec codec = archive::Codec::Av1);
    bool running() const { return running_; }

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
};

} // namespace capture
