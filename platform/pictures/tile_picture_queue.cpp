#include "platform/pictures/tile_picture_queue.h"

#include "platform/cache/thumbnail_cache.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A failure's message naming the file: the open error names it already, a JPEG error gets it appended.
std::string NamingTheFile(const std::string& message, const std::string& path) {
    if (message.find(path) != std::string::npos)
        return message;
    return message + " in " + path;
}

std::vector<TileJob> DecodeJobs(const std::vector<std::string>& paths) {
    std::vector<TileJob> jobs;
    jobs.reserve(paths.size());
    for (const std::string& path : paths)
        jobs.push_back(TileJob{path, std::nullopt});
    return jobs;
}

} // namespace

TilePictureQueue::TilePictureQueue(std::vector<TileJob> jobs, core::Rect frame, int threads,
                                   DecodeStep decode)
    : jobs_(std::move(jobs)), frame_(frame), decode_(std::move(decode)), claimed_(jobs_.size()),
      results_(jobs_.size()), failures_(jobs_.size()), taken_(jobs_.size()) {
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(threads, 0)), jobs_.size());
    workers_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer workers than asked for; with none at all, results are made on the calling thread.
    }
}

TilePictureQueue::TilePictureQueue(const std::vector<std::string>& paths, core::Rect frame, int threads,
                                   DecodeStep decode)
    : TilePictureQueue(DecodeJobs(paths), frame, threads, std::move(decode)) {}

TilePictureQueue::~TilePictureQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (std::thread& worker : workers_)
        worker.join();
}

TilePictureQueue::Result TilePictureQueue::Decode(const std::string& path, const core::Rect& frame,
                                                  bool keepFile) {
    Result result;
    TJPEGImage file;
    try {
        file.LoadFromFile(path);
        DecodeTilePicture(result.picture, file, TJPEGImage::Scale::Full, frame);
        if (result.picture.fitted) // only a whole picture, placed in the frame, goes into a pack
            result.packed = thumbcache::PackPicture(result.picture.drawn);
    } catch (const std::exception& e) {
        result.error = NamingTheFile(e.what(), path);
    } catch (...) {
        result.error = NamingTheFile("Unknown error", path);
    }
    if (keepFile)
        result.file = std::move(file);
    return result;
}

TilePictureQueue::Result TilePictureQueue::run(std::size_t index) const {
    const TileJob& job = jobs_[index];
    const std::optional<thumbcache::FileStamp> stamp = thumbcache::StampOf(job.path);
    if (job.packed && stamp == job.packed) {
        Result unchanged;
        unchanged.stamp = stamp;
        unchanged.fromPack = true;
        return unchanged;
    }
    Result result = decode_(job.path, frame_, index + 1 == jobs_.size());
    result.stamp = stamp;
    return result;
}

TilePictureQueue::Result TilePictureQueue::runCaught(std::size_t index) const {
    try {
        return run(index);
    } catch (...) {
        return failureOf(index, std::current_exception());
    }
}

TilePictureQueue::Result TilePictureQueue::failureOf(std::size_t index,
                                                     const std::exception_ptr& failure) const {
    Result failed;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        failed.error = NamingTheFile(e.what(), jobs_[index].path);
    } catch (...) {
        failed.error = NamingTheFile("Unknown error", jobs_[index].path);
    }
    return failed;
}

std::optional<std::size_t> TilePictureQueue::claim() {
    for (std::size_t i = priorityFirst_; i < priorityLast_; ++i)
        if (!claimed_[i]) {
            claimed_[i] = true;
            return i;
        }
    while (nextInOrder_ < jobs_.size() && claimed_[nextInOrder_])
        ++nextInOrder_;
    if (nextInOrder_ == jobs_.size())
        return {};
    claimed_[nextInOrder_] = true;
    return nextInOrder_;
}

void TilePictureQueue::work() {
    // Below the GUI thread: the page's own work (making and laying out tiles) goes first.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    for (;;) {
        std::size_t index;
        {
            const std::lock_guard lock(mutex_);
            const std::optional<std::size_t> claimed = stopping_ ? std::nullopt : claim();
            if (!claimed)
                return;
            index = *claimed;
        }
        // The slots exist from the start, so handing in a result or a failure needs no memory; the failure's
        // message is made when the result is taken.
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(run(index));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            if (failure) {
                results_[index].emplace();
                failures_[index] = failure;
            } else {
                results_[index] = std::move(result);
            }
        }
        made_.notify_all();
    }
}

std::optional<TilePictureQueue::Result> TilePictureQueue::take(std::size_t index) {
    if (index >= jobs_.size() || taken_[index])
        return {};
    if (workers_.empty()) {
        taken_[index] = true;
        return runCaught(index);
    }
    std::unique_lock lock(mutex_);
    if (!results_[index])
        return {};
    taken_[index] = true;
    std::optional<Result> result = std::move(results_[index]);
    results_[index].reset();
    const std::exception_ptr failure = std::exchange(failures_[index], nullptr);
    lock.unlock();
    if (failure)
        return failureOf(index, failure);
    return result;
}

TilePictureQueue::Result TilePictureQueue::next() {
    while (nextToTake_ < jobs_.size() && taken_[nextToTake_])
        ++nextToTake_;
    const std::size_t index = nextToTake_;
    if (!workers_.empty()) {
        std::unique_lock lock(mutex_);
        made_.wait(lock, [&] { return results_[index].has_value(); });
    }
    return *take(index);
}

void TilePictureQueue::runOrWait(std::size_t index, std::chrono::milliseconds timeout) {
    if (workers_.empty() || index >= jobs_.size())
        return;
    std::unique_lock lock(mutex_);
    if (!claimed_[index]) {
        // The workers are busy elsewhere (or get little time on a loaded machine): make it here.
        claimed_[index] = true;
        lock.unlock();
        Result result = runCaught(index);
        lock.lock();
        results_[index] = std::move(result);
        return;
    }
    made_.wait_for(lock, timeout, [&] { return taken_[index] || results_[index].has_value(); });
}

void TilePictureQueue::prioritise(std::size_t first, std::size_t last) {
    const std::lock_guard lock(mutex_);
    priorityFirst_ = std::min(first, jobs_.size());
    priorityLast_ = std::min(std::max(first, last), jobs_.size());
}
