#include "ui/thumbnail_fill.h"

#include "core/caption.h"
#include "core/dirsearch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

DayFiles SearchDayFolder(const std::string& dir) {
    DayFiles files;
    for (const std::string& name : core::ListCaptureEntries(dir)) {
        files.paths.push_back(dir + "/" + name);
        files.captions.push_back(core::CaptionOf(name));
    }
    return files;
}

namespace {

// A failure's message naming the file: the open error names it already, a JPEG error gets it appended.
std::string NamingTheFile(const std::string& message, const std::string& path) {
    if (message.find(path) != std::string::npos)
        return message;
    return message + " in " + path;
}

} // namespace

TilePictureQueue::TilePictureQueue(std::vector<std::string> paths, core::Rect frame, int threads)
    : paths_(std::move(paths)), frame_(frame) {
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(threads, 0)), paths_.size());
    workers_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer workers than asked for; with none at all, next() decodes on the calling thread.
    }
}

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
    } catch (const std::exception& e) {
        result.error = NamingTheFile(e.what(), path);
    } catch (...) {
        result.error = NamingTheFile("Unknown error", path);
    }
    if (keepFile)
        result.file = std::move(file);
    return result;
}

void TilePictureQueue::work() {
    // Below the GUI thread: the page's own work (making and laying out tiles) goes first.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    for (;;) {
        std::size_t index;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_ || nextToClaim_ >= paths_.size())
                return;
            index = nextToClaim_++;
        }
        Result result = Decode(paths_[index], frame_, index + 1 == paths_.size());
        {
            const std::lock_guard lock(mutex_);
            const std::size_t slot = index - firstHeld_;
            if (results_.size() <= slot)
                results_.resize(slot + 1);
            results_[slot] = std::move(result);
        }
        decoded_.notify_all();
    }
}

TilePictureQueue::Result TilePictureQueue::next() {
    if (workers_.empty()) {
        const std::size_t index = firstHeld_++;
        return Decode(paths_[index], frame_, index + 1 == paths_.size());
    }
    std::unique_lock lock(mutex_);
    decoded_.wait(lock, [&] { return !results_.empty() && results_.front().has_value(); });
    Result result = std::move(*results_.front());
    results_.pop_front();
    ++firstHeld_;
    return result;
}

std::string FillErrors::text() const {
    std::string text;
    for (std::size_t i = 0; i < messages_.size() && i < MaxListed; ++i)
        text += (i ? "\n" : "") + messages_[i];
    if (messages_.size() > MaxListed)
        text += "\n(" + std::to_string(messages_.size() - MaxListed) + " more files could not be shown)";
    return text;
}

FramePacing::FramePacing(QWidget* window) : window_(window) {
    held_.setSingleShot(true);
    connect(&held_, &QTimer::timeout, this, [this] { catchUp(); });
    window_->installEventFilter(this);
}

FramePacing::~FramePacing() {
    if (!window_)
        return;
    window_->removeEventFilter(this);
    if (held_.isActive())
        catchUp();
}

void FramePacing::catchUp() {
    if (window_)
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool FramePacing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest)
        return false;
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= FrameMs) {
        sinceRepaint_.restart();
        return false;
    }
    if (!held_.isActive())
        held_.start(int(FrameMs - sinceRepaint_.elapsed()));
    return true;
}
