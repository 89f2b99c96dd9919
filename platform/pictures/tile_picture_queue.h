#pragma once
// Decodes the pictures of a day's tiles ahead of the page, on a few worker threads. No widget is touched.
#include "core/geometry.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/cache/thumbnail_cache.h"
#include "platform/pictures/tile_picture.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One tile's picture to make from its file. When the day's pack holds a picture of the file, `packed` is the
// file's stamp as the pack knows it: a file that still has that stamp is not decoded (the page takes its
// picture from the pack), one that changed is.
struct TileJob {
    std::string path;
    std::optional<thumbcache::FileStamp> packed;
};

// Works through the jobs of a day's tiles on a few worker threads: in file order, except that the jobs of a
// range asked for with prioritise() (the tiles on screen) are started first. Each worker stamps a file (so
// the page need not stat a whole day before its first screenful), leaves it to the pack when the stamp is the
// one the pack knows, and otherwise reads it once into its own picture object, decodes it at the tile's scale
// (fresh tiles: the scale follows from the file's size alone) and keeps what the tile will draw in `frame`,
// with that picture's bytes for the pack. With no worker (threads 0), results are made on the calling thread
// when asked for; the calling thread also makes a result itself when it would otherwise wait for one no
// worker has started (see runOrWait). The workers run below the GUI thread's priority. Whatever a job throws
// comes back as that file's failure, naming it, as a decode error does; nothing thrown ends a worker's
// thread. Destroying the queue stops them: jobs not started are never run, and the destructor waits for the
// ones running (one per worker).
class TilePictureQueue {
public:
    struct Result {
        // The file as loaded (compressed data and header). Kept only for the last file, which ends the fill
        // in the viewer's picture object; the others are dropped as soon as they are decoded.
        std::optional<TJPEGImage> file;
        // What the tile keeps: null when nothing decoded (or nothing was to be done).
        TilePicture picture;
        // The failure's message, naming the file; empty on success.
        std::string error;
        // The picture's bytes for the day's pack: set when a decode succeeded whole.
        QByteArray packed;
        // The file's stamp, taken before it was read; nothing when it could not be taken.
        std::optional<thumbcache::FileStamp> stamp;
        // The file is as the pack knows it: nothing was decoded, the page takes the pack's picture.
        bool fromPack = false;
    };

    // What is done with a file to decode: Decode, unless a test puts something else in its place.
    using DecodeStep = std::function<Result(const std::string& path, const core::Rect& frame, bool keepFile)>;

    static constexpr int DefaultThreads = 2;

    TilePictureQueue(std::vector<TileJob> jobs, core::Rect frame, int threads = DefaultThreads,
                     DecodeStep decode = &Decode);
    // Every file decoded, none from a pack.
    TilePictureQueue(const std::vector<std::string>& paths, core::Rect frame, int threads = DefaultThreads,
                     DecodeStep decode = &Decode);
    ~TilePictureQueue();
    TilePictureQueue(const TilePictureQueue&) = delete;
    TilePictureQueue& operator=(const TilePictureQueue&) = delete;

    std::size_t size() const { return jobs_.size(); }
    // The result for the next job in file order not yet taken, waiting until it is made.
    Result next();
    // The result of job `index` if it is made (or, without workers, made now); each result is taken once.
    std::optional<Result> take(std::size_t index);
    // Makes the result of job `index` on the calling thread when no worker has started it; otherwise waits
    // until it is made (or taken), at most `timeout`.
    void runOrWait(std::size_t index, std::chrono::milliseconds timeout);
    // Starts the jobs in [first, last) before any other not yet started.
    void prioritise(std::size_t first, std::size_t last);

    // What one worker does with one file; also usable on its own.
    static Result Decode(const std::string& path, const core::Rect& frame, bool keepFile);

private:
    Result run(std::size_t index) const;
    // run(), with whatever it throws turned into the file's failure.
    Result runCaught(std::size_t index) const;
    Result failureOf(std::size_t index, const std::exception_ptr& failure) const;
    std::optional<std::size_t> claim(); // under mutex_
    void work();

    const std::vector<TileJob> jobs_;
    const core::Rect frame_;
    const DecodeStep decode_;
    std::mutex mutex_;
    std::condition_variable made_;
    std::vector<bool> claimed_;
    std::vector<std::optional<Result>> results_;
    std::vector<std::exception_ptr> failures_; // what a worker's job threw, beside its empty result
    std::vector<bool> taken_;
    std::size_t nextInOrder_ = 0; // the lowest job perhaps not yet claimed
    std::size_t nextToTake_ = 0;  // next()'s position
    std::size_t priorityFirst_ = 0, priorityLast_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
