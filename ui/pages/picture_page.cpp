#include "ui/pages/picture_page.h"

#include "controls/image_surface.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <future>
#include <utility>

namespace {

// The scroll position for a drag: the position at the press less two thirds of the pointer's movement,
// cut toward zero.
int DraggedPosition(int startPosition, int pressedAt, int now) {
    return startPosition - static_cast<int>(std::trunc(static_cast<long double>(now - pressedAt) / 1.5L));
}

QRect ToQRect(const core::Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

} // namespace

PicturePage::PicturePage(QScrollArea* box, TImageSurface* surface, Hooks hooks)
    : QObject(box), box_(box), surface_(surface), hooks_(std::move(hooks)) {
    surface_->setImageSize(SurfaceWidth, SurfaceHeight);
    jpeg_ = std::make_unique<TJPEGImage>();
    jpeg_->setPerformance(TJPEGImage::Performance::BestSpeed);
    prefetch_ = std::make_unique<PicturePrefetch>(jpeg_->performance());
}

PicturePage::~PicturePage() = default;

void PicturePage::release() {
    prefetch_.reset();
    jpeg_.reset();
}

// ---- Showing a capture ------------------------------------------------------------------------------

// Does nothing once released: a handler that processed messages can go on to a redraw after a close.
void PicturePage::show(const std::string& path) {
    if (!jpeg_)
        return;
    const std::optional<PicturePrefetch::Fitted> fitted = load(path);
    draw(*jpeg_, fitted ? &*fitted : nullptr);
    current_ = path;
    drawFoundWords();
}

void PicturePage::showPreview(const std::string& path) {
    if (!jpeg_)
        return;
    TJPEGImage preview;
    preview.setPerformance(TJPEGImage::Performance::BestSpeed);
    preview.setScale(TJPEGImage::Scale::Quarter);
    try {
        jpeg_->LoadFromFile(path);
        preview.Assign(*jpeg_);
        if (preview.archived())
            decodeOffGuiThread(preview);
        else
            preview.DIBNeeded();
    } catch (const std::exception&) {
        return;
    }
    draw(preview);
}

// The capture shown, from the prefetch when it was decoded ahead, else from its file.
std::optional<PicturePrefetch::Fitted> PicturePage::load(const std::string& path) {
    if (prefetch_)
        if (std::optional<PicturePrefetch::Picture> ahead = prefetch_->take(path)) {
            jpeg_->Assign(ahead->file);
            return std::move(ahead->fitted);
        }
    jpeg_->LoadFromFile(path);
    if (jpeg_->archived())
        decodeOffGuiThread(*jpeg_);
    return std::nullopt;
}

// An archived capture's frame comes from a video decoder, which never runs on the GUI thread: the decode
// runs on a thread of its own while this one waits for it. Its failure is rethrown here.
void PicturePage::decodeOffGuiThread(TJPEGImage& picture) {
    std::async(std::launch::async, [&picture] { picture.DIBNeeded(); }).get();
}

// ---- Decoding ahead ---------------------------------------------------------------------------------

// The area the page fits the next capture into, when it fits captures to its size.
std::optional<PicturePrefetch::FitArea> PicturePage::fitAreaAhead() const {
    if (mode_ != FixedSize)
        return std::nullopt;
    return PicturePrefetch::FitArea{box_->size(), PictureMargin};
}

void PicturePage::decodeAhead() {
    if (!prefetch_ || !hooks_.captureAhead)
        return;
    const std::string path = hooks_.captureAhead(steppingBack_);
    if (!path.empty())
        prefetch_->request(path, fitAreaAhead());
    else
        prefetch_->clear();
}

// ---- Drawing ----------------------------------------------------------------------------------------

// Original Size draws at the capture's own size, unless the capture fits inside the page: then it is framed
// like Fixed Size.
bool PicturePage::drawsOriginalSize() const {
    const int w = jpeg_->Width(), h = jpeg_->Height();
    return mode_ == OriginalSize && !(w < box_->width() && h < box_->height());
}

// Draws `picture` (the picture object, or a reduced-scale decode of the same capture) in the display mode in
// force, at the size the picture object's header gives. `fitted`: the picture already scaled ahead.
void PicturePage::draw(TJPEGImage& picture, const PicturePrefetch::Fitted* fitted) {
    if (drawsOriginalSize())
        drawOriginalSize(picture, jpeg_->Width(), jpeg_->Height());
    else
        drawFramedLayout(picture, fitted);
}

// A one-to-one copy into the surface's top-left corner, with no clearing and no frame.
void PicturePage::drawOriginalSize(TJPEGImage& picture, int width, int height) {
    surface_->setImageSize(width, height);
    surface_->update();
    QPainter canvas(&surface_->surface());
    picture.StretchDraw(canvas, QRect(0, 0, width, height));
}

// A white field of the scroll box's size, the capture placed in it with a margin, a black outline on the
// ring of pixels just outside the capture. Where the placement has no answer (a page without height, an
// empty picture on a tiny page) nothing is drawn; an inverted placement (a page of 40 pixels or less)
// leaves the field white.
void PicturePage::drawFramedLayout(TJPEGImage& picture, const PicturePrefetch::Fitted* fitted) {
    surface_->setImageSize(box_->width(), box_->height());
    const std::optional<core::Rect> placed = fittedRect(*jpeg_);
    if (!placed)
        return;
    const core::Rect r = *placed;
    QImage& surface = surface_->surface();
    surface_->update();
    DrawRectangle(surface, 0, 0, surface_->width(), surface_->height(), Qt::white);
    if (r.width() < 0 || r.height() < 0)
        return;
    DrawRectangle(surface, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, Qt::black);
    QPainter canvas(&surface);
    if (fitted && fitted->area == fitAreaAhead() && fitted->at == ToQRect(r))
        canvas.drawImage(fitted->at.topLeft(), fitted->picture); // scaled ahead: only copied
    else
        picture.StretchDraw(canvas, ToQRect(r));
}

std::optional<core::Rect> PicturePage::fittedRect(const TJPEGImage& picture) const {
    const core::Rect client{0, 0, surface_->width(), surface_->height()};
    return core::FitAndCentre(picture.Width(), picture.Height(), client, PictureMargin);
}

QSize PicturePage::pictureSize() const {
    return jpeg_ ? QSize(jpeg_->Width(), jpeg_->Height()) : QSize();
}

std::optional<QRect> PicturePage::pictureArea() const {
    if (!jpeg_)
        return std::nullopt;
    if (drawsOriginalSize())
        return QRect(0, 0, jpeg_->Width(), jpeg_->Height());
    const std::optional<core::Rect> placed = fittedRect(*jpeg_);
    if (!placed || placed->width() <= 0 || placed->height() <= 0)
        return std::nullopt;
    return ToQRect(*placed);
}

// ---- The words found --------------------------------------------------------------------------------

void PicturePage::setFoundWords(const std::string& path, std::vector<QRect> boxes) {
    foundPath_ = path;
    foundBoxes_ = std::move(boxes);
}

// The words found outlined on the capture shown, when it is the one they were found in.
void PicturePage::drawFoundWords() {
    if (current_ != foundPath_ || foundBoxes_.empty())
        return;
    const std::optional<QRect> area = pictureArea();
    const int w = jpeg_->Width(), h = jpeg_->Height();
    if (!area || w <= 0 || h <= 0)
        return;
    QPainter canvas(&surface_->surface());
    canvas.setPen(QPen(QColor(230, 40, 40), 2));
    const double sx = double(area->width()) / w, sy = double(area->height()) / h;
    for (const QRect& box : foundBoxes_)
        canvas.drawRect(QRectF(area->left() + box.left() * sx - 2, area->top() + box.top() * sy - 2,
                               box.width() * sx + 4, box.height() * sy + 4));
    surface_->update();
}

// ---- Panning ----------------------------------------------------------------------------------------

void PicturePage::mouseDown(int x, int y) {
    dragging_ = true;
    dragX_ = x;
    dragY_ = y;
    dragScrollX_ = box_->horizontalScrollBar()->value();
    dragScrollY_ = box_->verticalScrollBar()->value();
}

void PicturePage::mouseMove(int x, int y) {
    if (dragging_) {
        box_->horizontalScrollBar()->setValue(DraggedPosition(dragScrollX_, dragX_, x));
        box_->verticalScrollBar()->setValue(DraggedPosition(dragScrollY_, dragY_, y));
    }
    if (y == 0 && hooks_.topRowReached)
        hooks_.topRowReached();
    if (!dragging_ && hooks_.pointerMoved)
        hooks_.pointerMoved(surface_->mapTo(box_->viewport(), QPoint(x, y)).y());
}

void PicturePage::mouseUp() {
    dragging_ = false;
}

void PicturePage::focus() {
    box_->setFocus(Qt::OtherFocusReason);
}
