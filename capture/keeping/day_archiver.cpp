#include "capture/keeping/day_archiver.h"

#include "core/archive_index.h"
#include "core/dirsearch.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture {

namespace {

std::string In(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path.append("/").append(name);
    return path;
}

struct Stamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The day folder's JPEG files (regular files only) with their sizes and times, by name.
std::map<std::string, Stamp> JpegFiles(const std::string& dayFolder) {
    std::map<std::string, Stamp> files;
    DIR* dir = opendir(dayFolder.c_str());
    if (!dir)
        return files;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        struct stat st {};
        if (!core::MatchesJpgPattern(name) || ::lstat(In(dayFolder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.emplace(name, Stamp{st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
    }
    closedir(dir);
    return files;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void WriteSynced(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EArchive("Archive error: cannot write " + path);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            throw EArchive("Archive error: cannot write " + path);
        }
        done += std::size_t(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        throw EArchive("Archive error: cannot flush " + path);
}

void RemoveParts(const std::string& dayFolder) {
    ::unlink(In(dayFolder, core::ArchiveVideoPartName).c_str());
    ::unlink(In(dayFolder, core::ArchiveIndexPartName).c_str());
}

// Deletes the JPEGs the archive in place holds. Returns how many were deleted.
std::size_t DeleteArchivedJpegs(const std::string& dayFolder, const core::ArchiveIndex& index) {
    std::size_t deleted = 0;
    for (const core::ArchiveFrame& frame : index.frames)
        if (::unlink(In(dayFolder, frame.name).c_str()) == 0)
            ++deleted;
    SyncFolder(dayFolder);
    return deleted;
}

std::int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

// "08-02-00.jpg (why); 09-00-00.jpg (why)" of the captures kept as JPEG files.
std::string KeptText(const std::vector<archive::DamagedCapture>& damaged) {
    std::string text;
    for (const archive::DamagedCapture& capture : damaged)
        text += (text.empty() ? "" : "; ") + capture.name + " (" + capture.why + ")";
    return text;
}

// `names` without the damaged captures.
std::vector<std::string> Without(const std::vector<std::string>& names,
                                 const std::vector<archive::DamagedCapture>& damaged) {
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (std::none_of(damaged.begin(), damaged.end(),
                         [&](const archive::DamagedCapture& capture) { return capture.name == name; }))
            kept.push_back(name);
    return kept;
}

DayArchiveResult FailedWith(const std::string& dayFolder, ArchiveOutcome outcome, std::string message) {
    RemoveParts(dayFolder);
    DayArchiveResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

const archive::EncodeSettings& SettingsOf(const ArchiveRun& run, archive::Codec codec) {
    return codec == archive::Codec::Av1 ? run.av1 : run.h264;
}

// One try at a day with one codec: the video and its index written under their temporary names and the
// video verified. The captures that cannot be decoded are left out and added to `damaged`; a day of none
// but those is Empty. Anything but Archived has removed the temporary files.
struct Attempt {
    ArchiveOutcome outcome = ArchiveOutcome::Failed;
    std::string message;
    bool stopped = false; // the run was asked to stop
    core::ArchiveIndex index;
    archive::Verification verification;
};

Attempt EncodeAndVerify(const std::string& dayFolder, const std::vector<std::string>& names,
                        const std::map<std::string, Stamp>& before, const archive::EncodeSettings& settings,
                        const ArchiveRun& run, std::vector<archive::DamagedCapture>& damaged) {
    const std::string videoPart = In(dayFolder, core::ArchiveVideoPartName);
    const std::string indexPart = In(dayFolder, core::ArchiveIndexPartName);
    Attempt attempt;
    const auto failed = [&](ArchiveOutcome outcome, std::string message) {
        RemoveParts(dayFolder);
        attempt.outcome = outcome;
        attempt.message = std::move(message);
        return attempt;
    };
    try {
        const auto progress = [&](std::size_t done) {
            if (run.progress)
                run.progress(done, names.size());
        };
        attempt.index = archive::EncodeDay(dayFolder, names, videoPart, settings, progress, &damaged);
        if (attempt.index.frames.empty())
            return failed(ArchiveOutcome::Empty, {});
        WriteSynced(indexPart, core::FormatArchiveIndex(attempt.index));
    } catch (const EArchiveStopped& e) {
        attempt.stopped = true;
        return failed(ArchiveOutcome::Failed, e.what());
    } catch (const std::exception& e) {
        if (JpegFiles(dayFolder) != before)
            return failed(ArchiveOutcome::Changed, "the day changed while it was archived");
        return failed(ArchiveOutcome::Failed, e.what());
    }
    if (run.at)
        run.at("encoded");

    attempt.verification = archive::VerifyArchive(dayFolder, videoPart, attempt.index, run.psnrFloor);
    if (JpegFiles(dayFolder) != before)
        return failed(ArchiveOutcome::Changed, "the day changed while it was archived");
    if (!attempt.verification.ok)
        return failed(ArchiveOutcome::Failed, "verification failed: " + attempt.verification.problem);
    attempt.outcome = ArchiveOutcome::Archived;
    return attempt;
}

} // namespace

DayArchiveResult ArchiveDay(const std::string& dayFolder, const ArchiveRun& run) {
    RemoveParts(dayFolder); // left by a run that was interrupted before its rename
    if (const std::optional<core::ArchiveIndex> index = core::ReadArchiveIndex(dayFolder)) {
        DayArchiveResult result;
        result.outcome = ArchiveOutcome::Finished;
        result.message = std::to_string(DeleteArchivedJpegs(dayFolder, *index)) + " JPEG files deleted";
        return result;
    }
    const std::map<std::string, Stamp> before = JpegFiles(dayFolder);
    if (before.empty())
        return {};
    std::vector<std::string> names;
    for (const auto& [name, stamp] : before) {
        if (!core::ArchivableName(name))
            return FailedWith(dayFolder, ArchiveOutcome::Failed, "a capture's name holds a line break: " + name);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return core::NameLess(a, b); });

    // A damaged capture stays as it is, beside the archive of the others: one bad file does not keep the day
    // from being archived on every run. Each try leaves out those the tries before it found.
    DayArchiveResult result;
    std::vector<archive::DamagedCapture> damaged; // kept as JPEG files, with why
    std::optional<Attempt> archived;
    for (const archive::Codec codec :
         archive::CodecsToTry(run.codec, archive::EncoderAvailable(archive::Codec::Av1))) {
        if (codec != run.codec && result.fallback.empty())
            result.fallback = std::string("this FFmpeg has no ") + archive::CodecName(run.codec) + " encoder";
        Attempt attempt =
            EncodeAndVerify(dayFolder, Without(names, damaged), before, SettingsOf(run, codec), run, damaged);
        result.verification = attempt.verification;
        if (!damaged.empty())
            result.message = "damaged captures kept as JPEG files, not archived: " + KeptText(damaged);
        if (attempt.outcome == ArchiveOutcome::Empty) {
            result.outcome = ArchiveOutcome::Empty;
            return result;
        }
        if (attempt.outcome == ArchiveOutcome::Archived) {
            result.codec = codec;
            archived = std::move(attempt);
            break;
        }
        if (attempt.outcome == ArchiveOutcome::Changed || attempt.stopped || codec == archive::Codec::H264)
            return FailedWith(dayFolder, attempt.outcome, attempt.message);
        result.fallback =
            std::string("the ") + archive::CodecName(codec) + " archive failed: " + attempt.message;
        if (run.at)
            run.at("fallback");
    }
    const core::ArchiveIndex& index = archived->index;
    const std::string videoPart = In(dayFolder, core::ArchiveVideoPartName);
    const std::string indexPart = In(dayFolder, core::ArchiveIndexPartName);

    // The index first: until the video is in place, the index counts for nothing.
    if (::rename(indexPart.c_str(), In(dayFolder, core::ArchiveIndexName).c_str()) != 0 ||
        ::rename(videoPart.c_str(), In(dayFolder, core::ArchiveVideoName).c_str()) != 0)
        return FailedWith(dayFolder, ArchiveOutcome::Failed, "cannot rename the archive into place");
    SyncFolder(dayFolder);
    if (run.at)
        run.at("renamed");
    result.videoBytes = SizeOf(In(dayFolder, core::ArchiveVideoName));
    for (const core::ArchiveFrame& frame : index.frames)
        result.jpegBytes += before.at(frame.name).size;
    DeleteArchivedJpegs(dayFolder, index);
    result.outcome = ArchiveOutcome::Archived;
    return result;
}

bool ArchiveStore(const QString& storeFolder, const QDate& today, int olderThan, std::FILE* log,
                  const std::function<bool()>& stop, const ArchiveRun& run) {
    const std::string store = QFile::encodeName(storeFolder).toStdString();
    const std::vector<std::string> due =
        core::DaysDueForArchive(core::ListDayEntries(store), today.toJulianDay() - QDate(1970, 1, 1).toJulianDay(),
                                olderThan);
    bool all = true;
    for (const std::string& day : due) {
        if (stop && stop())
            return false;
        const std::string folder = In(store, day);
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        ArchiveRun dayRun = run;
        dayRun.progress = [&](std::size_t done, std::size_t total) {
            if (run.progress)
                run.progress(done, total);
            if (log && (done % 20 == 0 || done == total))
                std::fprintf(log, "archive: %s: %zu of %zu capture%s encoded\n", day.c_str(), done, total,
                             total == 1 ? "" : "s");
        };
        const DayArchiveResult result = ArchiveDay(folder, dayRun);
        if (!log)
            ;
        else if (result.outcome == ArchiveOutcome::Archived)
            std::fprintf(log,
                         "archive: %s: archived as %s%s%s, %.1f MB of JPEG in %.1f MB, PSNR mean %.1f dB, "
                         "lowest %.1f dB%s%s\n",
                         day.c_str(), archive::CodecName(result.codec),
                         result.fallback.empty() ? "" : " because ", result.fallback.c_str(),
                         result.jpegBytes / 1e6, result.videoBytes / 1e6, result.verification.meanPsnr,
                         result.verification.minPsnr, result.message.empty() ? "" : "; ", result.message.c_str());
        else if (result.outcome == ArchiveOutcome::Finished)
            std::fprintf(log, "archive: %s: already archived, %s\n", day.c_str(), result.message.c_str());
        else if (result.outcome == ArchiveOutcome::Empty && !result.message.empty())
            std::fprintf(log, "archive: %s: nothing archived: %s\n", day.c_str(), result.message.c_str());
        else if (result.outcome != ArchiveOutcome::Empty)
            std::fprintf(log, "archive: %s: not archived, the JPEG files are kept: %s\n", day.c_str(),
                         result.message.c_str());
        if (log)
            std::fflush(log);
        all = all && (result.outcome == ArchiveOutcome::Archived || result.outcome == ArchiveOutcome::Finished ||
                      result.outcome == ArchiveOutcome::Empty);
    }
    return all;
}

void ShareAllocatorPools() {
    ::mallopt(M_ARENA_MAX, 1);
}

void LowerToIdlePriority() {
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 19);
    sched_param param{};
    ::sched_setscheduler(pid_t(::syscall(SYS_gettid)), SCHED_IDLE, &param);
}

int RunArchiveVerb(const QString& storeFolder, const QString& olderThan, std::FILE* log,
                   archive::Codec codec) {
    bool number = false;
    const int days = olderThan.toInt(&number);
    if (!number || days < 1) {
        std::fprintf(log, "qnview-capture: --older-than needs a whole number of days from 1 to %d, not '%s'.\n",
                     std::numeric_limits<int>::max(), olderThan.toLocal8Bit().constData());
        return 2;
    }
    ArchiveRun run;
    run.codec = codec;
    return ArchiveStore(storeFolder, QDate::currentDate(), days, log, {}, run) ? 0 : 1;
}

} // namespace capture
