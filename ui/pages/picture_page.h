#pragma once
// The picture page: one capture on ImagePic inside ScrollBox2, at its own size (Original Size) or fitted into
// a white field with a black frame (Fixed Size); panning by dragging; the capture a step would show next
// decoded ahead; and the words Find found outlined on the capture they were found in.
//
// The page owns the picture object the capture shown is loaded into, the display mode and the prefetch.
// What lies outside it (which capture a step would show, the full-screen panel and the timeline the pointer
// reveals) it asks of the window through Hooks.
#include "core/geometry.h"
#include "platform/pictures/jpeg_image.h"
#include "ui/pages/picture_prefetch.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class TImageSurface;

class PicturePage : public QObject {
public:
    // The surface's size before the first capture shows, and the margin round a fitted capture, in pixels.
    static constexpr int SurfaceWidth = 2000, SurfaceHeight = 1500;
    static constexpr int PictureMargin = 20;
    enum ViewMode : std::uint8_t { OriginalSize = 0, FixedSize = 1 };

    struct Hooks {
        // The pointer moved onto the surface's top row. May be empty.
        std::function<void()> topRowReached;
        // The pointer moved over the surface without dragging; `y` in the scroll box's view. May be empty.
        std::function<void(int y)> pointerMoved;
        // The capture a step forward (or back, when `back`) would show next; empty when a step leads to no
        // capture. May be empty: then nothing is decoded ahead.
        std::function<std::string(bool back)> captureAhead;
    };

    // Sizes the surface to SurfaceWidth x SurfaceHeight and makes the picture object and the prefetch.
    PicturePage(QScrollArea* box, TImageSurface* surface, Hooks hooks);
    ~PicturePage() override;

    // Loads the capture at `path` (from the prefetch when it was decoded ahead) and draws it in the display
    // mode in force, with the words found when it is the capture they were found in. A failure to load or
    // decode is thrown, and the capture shown before stays currentPath().
    void show(const std::string& path);
    // Draws the capture at `path` from a reduced-scale decode, in the place and size the whole capture
    // takes; currentPath() stays. A capture that fails to load or decode is passed over.
    void showPreview(const std::string& path);
    // Decodes ahead the capture a step in the last direction would show (Hooks::captureAhead).
    void decodeAhead();
    // The direction of the last step: back decodes the capture before ahead, else the one after.
    void setSteppingBack(bool back) { steppingBack_ = back; }

    // The capture last shown without error; empty before the first.
    const std::string& currentPath() const { return current_; }
    // The picture object the capture shown is loaded into (also the thumbnail fill's last file); null once
    // release() has run.
    TJPEGImage* jpeg() const { return jpeg_.get(); }
    // The size of the capture shown, as its header gives it.
    QSize pictureSize() const;
    // Where the capture shown lies on the surface, in surface pixels: at its own size in the top-left
    // corner, or fitted and centred; nothing when the placement draws nothing.
    std::optional<QRect> pictureArea() const;
    // Where a picture of `picture`'s size is fitted on the surface as it is now (core::FitAndCentre).
    std::optional<core::Rect> fittedRect(const TJPEGImage& picture) const;

    ViewMode viewMode() const { return mode_; }
    // Sets the mode; the caller redraws.
    void setViewMode(ViewMode mode) { mode_ = mode; }

    // The words found, in capture pixels, outlined whenever the capture at `path` is drawn.
    void setFoundWords(const std::string& path, std::vector<QRect> boxes);

    // Panning: a press starts a drag, moves scroll the page by two thirds of the pointer's movement, the
    // release ends it. Coordinates are the surface's.
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp();
    bool dragging() const { return dragging_; }

    // Gives the keys to the page.
    void focus();

    // Frees the prefetch and the picture object; the window's close runs it.
    void release();
    // The prefetch, taken away (nothing is then decoded ahead) and given back.
    std::unique_ptr<PicturePrefetch> takePrefetch() { return std::move(prefetch_); }
    void setPrefetch(std::unique_ptr<PicturePrefetch> prefetch) { prefetch_ = std::move(prefetch); }

private:
    std::optional<PicturePrefetch::Fitted> load(const std::string& path);
    static void decodeOffGuiThread(TJPEGImage& picture);
    std::optional<PicturePrefetch::FitArea> fitAreaAhead() const;
    bool drawsOriginalSize() const;
    void draw(TJPEGImage& picture, const PicturePrefetch::Fitted* fitted = nullptr);
    void drawOriginalSize(TJPEGImage& picture, int width, int height);
    void drawFramedLayout(TJPEGImage& picture, const PicturePrefetch::Fitted* fitted);
    void drawFoundWords();

    QScrollArea* box_;
    TImageSurface* surface_;
    Hooks hooks_;
    std::unique_ptr<TJPEGImage> jpeg_;
    std::unique_ptr<PicturePrefetch> prefetch_;
    std::string current_;
    ViewMode mode_ = FixedSize;
    bool steppingBack_ = false; // the last step was Previous: decode the capture before ahead
    std::string foundPath_;     // the capture of the hit chosen last
    std::vector<QRect> foundBoxes_;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0, dragScrollX_ = 0, dragScrollY_ = 0;
};
