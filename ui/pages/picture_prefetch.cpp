#include "ui/pages/picture_prefetch.h"

#include "core/geometry.h"

#include <QPainter>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

PicturePrefetch::PicturePrefetch(TJPEGImage::Performance performance)
    : performance_(performance), worker_([this] { work(); }) {}

PicturePrefetch::~PicturePrefetch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

namespace {

// The picture as the page draws it fitted into `area`: scaled here, off the GUI thread, exactly as the page's
// own StretchDraw would scale it at its place.
std::optional<PicturePrefetch::Fitted> Fit(TJPEGImage& file, const PicturePrefetch::FitArea& area) {
    const std::optional<core::Rect> placed = core::FitAndCentre(
        file.Width(), file.Height(), core::Rect{0, 0, area.size.width(), area.size.height()}, area.margin);
    if (!placed || placed->width() <= 0 || placed->height() <= 0)
        return std::nullopt;
    PicturePrefetch::Fitted fitted{
        area, QRect(placed->left, placed->top, placed->width(), placed->height()), {}};
    fitted.picture = QImage(fitted.at.size(), QImage::Format_RGB32);
    QPainter canvas(&fitted.picture);
    file.StretchDraw(canvas, QRect(QPoint(0, 0), fitted.at.size()));
    return fitted;
}

} // namespace

void PicturePrefetch::request(const std::string& path, std::optional<FitArea> area) {
    {
        const std::lock_guard lock(mutex_);
        if (path == path_ && area == area_)
            return; // already held or under way
        path_ = path;
        area_ = area;
        ++request_;
        started_ = done_ = false;
        picture_.reset();
    }
    changed_.notify_all();
}

std::optional<PicturePrefetch::Picture> PicturePrefetch::take(const std::string& path) {
    std::unique_lock lock(mutex_);
    if (path_.empty() || path != path_)
        return std::nullopt;
    const std::uint64_t request = request_;
    changed_.wait(lock, [&] { return done_ || request_ != request || stopping_; });
    if (request_ != request || !done_)
        return std::nullopt;
    std::optional<Picture> picture = std::move(picture_);
    picture_.reset();
    path_.clear();
    return picture;
}

void PicturePrefetch::clear() {
    const std::lock_guard lock(mutex_);
    path_.clear();
    ++request_;
    picture_.reset();
    changed_.notify_all();
}

void PicturePrefetch::work() {
    // Below the GUI thread: the drawing of the picture on screen goes first.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (!path_.empty() && !started_); });
        if (stopping_)
            return;
        started_ = true;
        const std::uint64_t request = request_;
        std::optional<Picture> picture;
        // Nothing met here may end the program, not even a failed allocation while copying the path:
        // an empty result makes the caller load the picture itself and report the failure.
        try {
            const std::string path = path_;
            const std::optional<FitArea> area = area_;
            lock.unlock();
            picture.emplace();
            picture->file.setPerformance(performance_);
            picture->file.LoadFromFile(path);
            picture->file.DIBNeeded();
            if (area)
                picture->fitted = Fit(picture->file, *area);
        } catch (...) {
            picture.reset();
        }
        if (!lock.owns_lock())
            lock.lock();
        if (request_ == request) {
            done_ = true;
            picture_ = std::move(picture);
            changed_.notify_all();
        }
    }
}
