#pragma once
// Archiving a whole day: its JPEG captures become one verified video in the day's folder
// (core/archive_index.h), and only then are the JPEGs deleted.
//
// The steps, each safe to interrupt at any point (a kill -9 included):
//   1. the video and its index are written under temporary names and flushed to disk;
//   2. the video is verified: every frame decoded and compared with its JPEG;
//   3. the day folder's JPEGs are compared with what they were before step 1: a day that changed is left
//      for the next run;
//   4. the index, then the video, are renamed into place (an index without its video counts for nothing);
//   5. the JPEGs the archive holds are deleted.
// Interrupted before 4, the day is its JPEGs (the temporary files are removed by the next run); after 4,
// it is the archive with perhaps some JPEGs left, which the next run deletes. The viewer lists each capture
// once either way.
#include "platform/video/video_archive.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace capture {

enum class ArchiveOutcome {
    Archived,        // written, verified, in place; JPEGs deleted (damaged ones kept, named in `message`)
    Finished,        // the archive was in place already; JPEGs left by an interrupted run deleted
    Empty,           // a day without JPEG captures (or only damaged ones, named in `message`) and without an archive
    Changed,         // the day's JPEGs changed while it was encoded: left for the next run
    Failed,          // not archived; the JPEGs are all kept; `message` says why
};

struct DayArchiveResult {
    ArchiveOutcome outcome = ArchiveOutcome::Empty;
    std::string message;
    archive::Verification verification;
    std::int64_t jpegBytes = 0;  // of the captures archived
    std::int64_t videoBytes = 0; // of the archive written
    archive::Codec codec = archive::Codec::H264; // of the captures' track written
    std::string fallback; // why the codec asked for was not the one used; empty when it was
};

// Thrown from a run's `progress` to stop it: the day is left as it was, and no other codec is tried.
class EArchiveStopped : public EArchive {
public:
    using EArchive::EArchive;
};

struct ArchiveRun {
    // The codec a day is tried with first; a day it cannot archive is archived as H.264 (see
    // archive::CodecsToTry), and the result says why.
    archive::Codec codec = archive::Codec::Av1;
    archive::EncodeSettings av1 = archive::SettingsFor(archive::Codec::Av1);
    archive::EncodeSettings h264 = archive::SettingsFor(archive::Codec::H264);
    double psnrFloor = archive::PsnrFloor;
    std::function<void(std::size_t done, std::size_t total)> progress; // per frame encoded
    // Called between the steps named "encoded" (after 1), "renamed" (after 4): tests change the day there.
    std::function<void(std::string_view step)> at;
};

DayArchiveResult ArchiveDay(const std::string& dayFolder, const ArchiveRun& run = {});

// Archives every day of `storeFolder` due on `today` with `olderThan` (core::DaysDueForArchive), oldest
// first, reporting progress and problems on `log`. `stop` (may be empty) is asked between days. Returns
// true when every due day is archived.
bool ArchiveStore(const QString& storeFolder, const QDate& today, int olderThan, std::FILE* log,
                  const std::function<bool()>& stop = {}, const ArchiveRun& run = {});

// Lowers the calling thread to idle priority (nice 19, SCHED_IDLE): archiving yields to everything else.
void LowerToIdlePriority();

// Keeps a process that archives day after day within one day's memory: the allocator's memory for all its
// threads in one pool. Each day's AV1 encoder starts threads of its own; with a pool for each thread, what
// they leave scattered added about 10 MB a day to the peak (379 MB after ten days against 291 MB for one).
// Called at the start of the process, before its threads.
void ShareAllocatorPools();

// qnview-capture --archive --older-than DAYS: the exit status (0 when every due day is archived, 1 when one
// was not, 2 for a bad DAYS). Days are tried with `codec` first.
int RunArchiveVerb(const QString& storeFolder, const QString& olderThan, std::FILE* log,
                   archive::Codec codec = archive::Codec::Av1);

} // namespace capture
