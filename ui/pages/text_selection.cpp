#include "ui/pages/text_selection.h"

#include "controls/image_surface.h"
#include "ui/pages/clipboard_keep.h"
#include "ui/pages/picture_page.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <utility>

TextSelection::TextSelection(std::string storeFolder, const PicturePage& page, TImageSurface* surface,
                             std::function<bool()> servicePaused, QObject* parent)
    : QObject(parent), store_(std::move(storeFolder)), page_(page), surface_(surface),
      servicePaused_(std::move(servicePaused)) {}

TextSelection::~TextSelection() {
    clipboard::Release(this); // the text this object still holds (ui/pages/clipboard_keep.h)
}

// ---- Following the picture --------------------------------------------------------------------------

void TextSelection::pictureShown() {
    if (page_.currentPath() != readPath_) {
        clear();
        readPath_.clear();
        reading_ = Reading::NoCapture;
        lines_.clear();
        return;
    }
    surface_->setHighlights(overlay());
}

void TextSelection::clear() {
    selected_.clear();
    anchor_.reset();
    surface_->setHighlights({});
}

// The words of the capture shown, read from the index unless they were read already.
void TextSelection::read() {
    const std::string& path = page_.currentPath();
    if (path == readPath_ && reading_ != Reading::NoIndex && reading_ != Reading::NotYet)
        return;
    readPath_ = path;
    lines_.clear();
    const bool inStore = path.size() > store_.size() && path.compare(0, store_.size(), store_) == 0;
    const std::optional<qint64> key =
        inStore ? textindex::CaptureKey(QString::fromStdString(path.substr(store_.size()))) : std::nullopt;
    reading_ = Reading::NoCapture;
    if (!key)
        return;
    if (!index_)
        index_ = textindex::TextIndex::Open(QString::fromStdString(store_),
                                            textindex::TextIndex::Access::ReadOnly, &indexProblem_);
    reading_ = !index_                    ? Reading::NoIndex
               : index_->recognised(*key) ? Reading::Read
               : index_->settled(*key)    ? Reading::Unreadable
                                          : Reading::NotYet;
    if (reading_ != Reading::Read)
        return;
    std::vector<core::WordLine> lines;
    for (const textindex::ReadLine& line : index_->linesShownOn(*key))
        lines.push_back(core::LineWords(line.line, line.words));
    lines_ = core::ReadingOrder(std::move(lines));
    if (lines_.empty())
        reading_ = Reading::Blank;
}

QString TextSelection::noTextReason() const {
    switch (reading_) {
    case Reading::NoCapture:
        return tr("No text to copy: no capture is shown");
    case Reading::NoIndex:
        return indexProblem_.isEmpty()
                   ? tr("No text to copy: this store has no text index yet (the capture service builds it)")
                   : tr("No text to copy: the text index cannot be read (%1)").arg(indexProblem_);
    case Reading::NotYet:
        return servicePaused_ && servicePaused_()
                   ? tr("No text yet: this capture has not been read, and reading waits while the capture "
                        "service is paused")
                   : tr("No text yet: this capture has not been read (the capture service reads it while it "
                        "runs)");
    case Reading::Unreadable:
        return tr("No text: reading this capture failed");
    case Reading::Blank:
        return tr("No text: none was recognised on this capture");
    case Reading::Read:
        break;
    }
    return {};
}

// ---- Between surface and capture pixels -------------------------------------------------------------

// The capture pixel under surface pixel `at`; outside the picture nothing, or with `clamp` its nearest edge.
std::optional<QPoint> TextSelection::toCapture(QPoint at, bool clamp) const {
    const std::optional<QRect> area = page_.pictureArea();
    const QSize size = page_.pictureSize();
    if (!area || size.isEmpty())
        return std::nullopt;
    if (!clamp && !area->contains(at))
        return std::nullopt;
    const double x = (at.x() - area->left()) * double(size.width()) / area->width();
    const double y = (at.y() - area->top()) * double(size.height()) / area->height();
    return QPoint(std::clamp(int(std::floor(x)), 0, size.width() - 1),
                  std::clamp(int(std::floor(y)), 0, size.height() - 1));
}

// The surface pixels a box of capture pixels covers on the picture as placed, every partly covered pixel in.
QRect TextSelection::toSurface(const core::Rect& box) const {
    const std::optional<QRect> area = page_.pictureArea();
    const QSize size = page_.pictureSize();
    if (!area || size.isEmpty())
        return {};
    const double sx = double(area->width()) / size.width(), sy = double(area->height()) / size.height();
    return QRectF(area->left() + box.left * sx, area->top() + box.top * sy, box.width() * sx,
                  box.height() * sy)
        .toAlignedRect();
}

std::vector<QRect> TextSelection::overlay() const {
    std::vector<QRect> rects;
    for (const core::WordPlace& p : selected_)
        rects.push_back(toSurface(lines_[p.line][p.word].box));
    return rects;
}

// ---- The pointer ------------------------------------------------------------------------------------

void TextSelection::select(std::vector<core::WordPlace> places) {
    selected_ = std::move(places);
    surface_->setHighlights(overlay());
}

bool TextSelection::thirdClick(QPoint at) const {
    return sinceDoubleClick_.isValid() &&
           sinceDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
           (at - doubleClickAt_).manhattanLength() < QGuiApplication::styleHints()->startDragDistance();
}

bool TextSelection::press(QPoint at) {
    read();
    const std::optional<QPoint> pixel = toCapture(at, false);
    const std::optional<core::WordPlace> word =
        pixel ? core::WordAt(lines_, pixel->x(), pixel->y()) : std::nullopt;
    clear();
    if (!word)
        return false;
    if (thirdClick(at)) {
        sinceDoubleClick_.invalidate();
        select(core::LineOf(lines_, *word));
        return true;
    }
    anchor_ = pixel;
    return true;
}

void TextSelection::moveTo(QPoint at) {
    const std::optional<QPoint> pixel = toCapture(at, true);
    if (!anchor_ || !pixel)
        return;
    select(core::WordsCrossed(lines_, core::DragRect(anchor_->x(), anchor_->y(), pixel->x(), pixel->y())));
}

void TextSelection::release() {
    anchor_.reset();
}

bool TextSelection::doubleClick(QPoint at) {
    read();
    const std::optional<QPoint> pixel = toCapture(at, false);
    const std::optional<core::WordPlace> word =
        pixel ? core::WordAt(lines_, pixel->x(), pixel->y()) : std::nullopt;
    if (!word)
        return false;
    anchor_.reset();
    select({*word});
    sinceDoubleClick_.start();
    doubleClickAt_ = at;
    return true;
}

bool TextSelection::overWord(QPoint at) {
    if (page_.currentPath() != readPath_)
        read();
    const std::optional<QPoint> pixel = toCapture(at, false);
    return pixel && core::WordAt(lines_, pixel->x(), pixel->y());
}

// ---- Copying ----------------------------------------------------------------------------------------

QString TextSelection::selectedText() const {
    return QString::fromStdString(core::SelectedText(lines_, selected_));
}

QString TextSelection::copySelection() {
    clipboard::PutText(selectedText(), this);
    return selected_.size() == 1 ? tr("Copied the selected word")
                                 : tr("Copied the selected text: %1 words").arg(selected_.size());
}

QString TextSelection::copyAllText() {
    read();
    if (reading_ != Reading::Read)
        return noTextReason();
    clipboard::PutText(QString::fromStdString(core::AllText(lines_)), this);
    return lines_.size() == 1 ? tr("Copied the capture's text: 1 line")
                              : tr("Copied the capture's text: %1 lines").arg(lines_.size());
}
