#pragma once
// Decodes the capture the picture page will most likely show next on a worker thread while the current one
// is on screen, so that stepping to it only draws; when the page fits pictures to its size, the worker also
// scales it to the size it will take, so that the step only copies it. Holds at most one picture, the one
// asked for last; the worker touches no widget and runs below the GUI thread's priority.
#include "platform/pictures/jpeg_image.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class PicturePrefetch {
public:
    // Pictures are decoded whole, with `performance` (the picture page's).
    explicit PicturePrefetch(TJPEGImage::Performance performance);
    ~PicturePrefetch(); // waits for a decode in progress
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Where the page fits a picture: an area of `size`, less `margin` on every side.
    struct FitArea {
        QSize size;
        int margin = 0;
        friend bool operator==(const FitArea&, const FitArea&) = default;
    };
    // A picture as StretchDraw draws it fitted into `area`, at `at`.
    struct Fitted {
        FitArea area;
        QRect at;
        QImage picture;
    };
    // A picture decoded ahead; fitted too when a fit area was asked for and the placement draws something.
    struct Picture {
        TJPEGImage file;
        std::optional<Fitted> fitted;
    };

    // Decode `path` ahead (and fit it into `area`); a picture asked for before, held or pending, is dropped.
    void request(const std::string& path, std::optional<FitArea> area = std::nullopt);

    // Hands over the picture of `path` when it was asked for: at once when decoded, after the decode ends
    // when it is under way. Nothing when another path was asked for last, or the file failed to load or
    // decode (the caller then loads it itself and meets the failure as it always would).
    std::optional<Picture> take(const std::string& path);

    // Drops whatever is held or pending.
    void clear();

private:
    void work();

    const TJPEGImage::Performance performance_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string path_; // the path asked for last; empty when none
    std::optional<FitArea> area_;
    std::uint64_t request_ = 0; // counts requests, so a decode that finishes after a newer one is dropped
    bool started_ = false;      // the worker has taken the request
    bool done_ = false;         // the worker has finished it (picture_ set on success)
    std::optional<Picture> picture_;
    bool stopping_ = false;
    std::thread worker_;
};
