#pragma once
// The parts of a fill of the thumbnail page that hold state of their own: the day's files, the pictures
// decoded ahead on worker threads, and the failures reported once the fill is over.
#include "controls/tbi_thumb.h"
#include "core/geometry.h"
#include "platform/jpeg_image.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The JPEG files of a day folder in search order, with their captions, in step with each other.
struct DayFiles {
    std::vector<std::string> paths;
    std::vector<std::string> captions;
};

// Searches `dir` (no trailing separator) for "*.jpg" entries of any kind, hidden ones and folders included.
DayFiles SearchDayFolder(const std::string& dir);

// Decodes the pictures of a day's tiles ahead of the page, on a few worker threads, and hands them over in
// file order. Each worker reads a file once into its own picture object, decodes it at the tile's scale
// (fresh tiles: the scale follows from the file's size alone) and keeps what the tile will draw in `frame`.
// With no worker (threads 0), next() decodes on the calling thread. The workers touch no widget, and run
// below the GUI thread's priority. Destroying the queue stops them: files not started are never read, and the
// destructor waits for the ones being decoded (one per worker).
class TilePictureQueue {
public:
    struct Result {
        // The file as loaded (compressed data and header). Kept only for the last file, which ends the fill
        // in ViewJpeg; the others are dropped as soon as they are decoded.
        std::optional<TJPEGImage> file;
        // What the tile keeps: null when nothing decoded.
        TilePicture picture;
        // The failure's message, naming the file; empty on success.
        std::string error;
    };

    static constexpr int DefaultThreads = 2;

    TilePictureQueue(std::vector<std::string> paths, core::Rect frame, int threads = DefaultThreads);
    ~TilePictureQueue();
    TilePictureQueue(const TilePictureQueue&) = delete;
    TilePictureQueue& operator=(const TilePictureQueue&) = delete;

    std::size_t size() const { return paths_.size(); }
    // The result for the next file in order, waiting until it is decoded. At most size() calls.
    Result next();

    // What one worker does with one file; also usable on its own.
    static Result Decode(const std::string& path, const core::Rect& frame, bool keepFile);

private:
    void work();

    const std::vector<std::string> paths_;
    const core::Rect frame_;
    std::mutex mutex_;
    std::condition_variable decoded_;
    std::size_t nextToClaim_ = 0;
    std::size_t firstHeld_ = 0;                 // index of results_.front()
    std::deque<std::optional<Result>> results_; // results from firstHeld_ on; empty until decoded
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// The failures of one fill: shown once, after the fill, as one message that names each failing file.
class FillErrors {
public:
    static constexpr std::size_t MaxListed = 10;

    void add(std::string message) { messages_.push_back(std::move(message)); }
    bool empty() const { return messages_.empty(); }
    // One line per failure, at most MaxListed, then how many more failed.
    std::string text() const;

private:
    std::vector<std::string> messages_;
};

// Brings the window's screen up to date at most once a frame while it lives, instead of at every pass of the
// event loop. The page makes and lays out its tiles with messages processed after each; Qt's repaint of one
// parent holding thousands of children costs time in proportion to their number, so a repaint after each
// tile would make a large day quadratic. A repaint asked for within a frame of the last one is held and done
// at the frame's end (or when the pacing ends), never dropped.
class FramePacing : public QObject {
public:
    static constexpr int FrameMs = 16;

    explicit FramePacing(QWidget* window);
    ~FramePacing() override;
    FramePacing(const FramePacing&) = delete;
    FramePacing& operator=(const FramePacing&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void catchUp();

    QPointer<QWidget> window_;
    QElapsedTimer sinceRepaint_;
    QTimer held_;
};
