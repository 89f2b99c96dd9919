// The picture page: one capture at its own size (Original Size) or fitted into a white field with a black
// frame (Fixed Size), panning by dragging, and the way back to the thumbnail page.
#include "controls/image_surface.h"
#include "ui/catalogue_model.h"
#include "ui/qnviewform.h"

#include <QAction>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>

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

// Does nothing once the window has closed: a handler that processed messages (a fill, a layout) can go on
// to a redraw after a close it let through, and the close has freed ViewJpeg.
void TQnViewForm::ShowPicture(const std::string& path) {
    if (FClosed)
        return;
    ShowPage(PicturePage);
    const std::optional<PicturePrefetch::Fitted> fitted = LoadPicture(path);
    DrawPicture(*ViewJpeg, fitted ? &*fitted : nullptr);
    FCurrentPicture = path;
    DrawFoundWords();
    FollowOnTimeline();
    // Once the capture is on screen: the decode ahead would otherwise compete with its painting.
    QTimer::singleShot(0, this, [this] { Guarded([this] { DecodeAhead(); }); });
}

// The capture at `path` drawn from a reduced-scale decode, in the place and size the whole capture takes;
// the capture last shown stays FCurrentPicture. A capture that fails to load or decode is passed over: it
// reports its failure when it is shown whole.
void TQnViewForm::ShowPreview(const std::string& path) {
    ShowPage(PicturePage);
    TJPEGImage preview;
    preview.setPerformance(TJPEGImage::Performance::BestSpeed);
    preview.setScale(TJPEGImage::Scale::Quarter);
    try {
        ViewJpeg->LoadFromFile(path);
        preview.Assign(*ViewJpeg);
        if (preview.archived())
            DecodeOffGuiThread(preview);
        else
            preview.DIBNeeded();
    } catch (const std::exception&) {
        return;
    }
    DrawPicture(preview);
}

// Draws `picture` (ViewJpeg, or a reduced-scale decode of the same capture) in the display mode in force,
// at the size ViewJpeg's header gives. `fitted`: the picture already scaled ahead for a fit area.
void TQnViewForm::DrawPicture(TJPEGImage& picture, const PicturePrefetch::Fitted* fitted) {
    const int w = ViewJpeg->Width();
    const int h = ViewJpeg->Height();
    if (FViewMode == OriginalSize && !(w < ScrollBox2->width() && h < ScrollBox2->height()))
        DrawOriginalSize(picture, w, h);
    else
        DrawFramedLayout(picture, fitted);
}

// A one-to-one copy into the surface's top-left corner, with no clearing and no frame.
void TQnViewForm::DrawOriginalSize(TJPEGImage& picture, int width, int height) {
    ImagePic->setImageSize(width, height);
    ImagePic->update();
    QPainter canvas(&ImagePic->surface());
    picture.StretchDraw(canvas, QRect(0, 0, width, height));
}

// A white field of the scroll box's size, the capture placed in it with a margin, a black outline on the
// ring of pixels just outside the capture. Where the placement has no answer (a page without height, an
// empty picture on a tiny page) nothing is drawn; an inverted placement (a page of 40 pixels or less)
// leaves the field white.
void TQnViewForm::DrawFramedLayout(TJPEGImage& picture, const PicturePrefetch::Fitted* fitted) {
    ImagePic->setImageSize(ScrollBox2->width(), ScrollBox2->height());
    const std::optional<core::Rect> placed = CalcPictureRect(*ViewJpeg);
    if (!placed)
        return;
    const core::Rect r = *placed;
    QImage& surface = ImagePic->surface();
    ImagePic->update();
    DrawRectangle(surface, 0, 0, ImagePic->width(), ImagePic->height(), Qt::white);
    if (r.width() < 0 || r.height() < 0)
        return;
    DrawRectangle(surface, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, Qt::black);
    QPainter canvas(&surface);
    if (fitted && fitted->area == FitAreaAhead() && fitted->at == ToQRect(r))
        canvas.drawImage(fitted->at.topLeft(), fitted->picture); // scaled ahead: only copied
    else
        picture.StretchDraw(canvas, ToQRect(r));
}

std::optional<core::Rect> TQnViewForm::CalcPictureRect(const TJPEGImage& picture) const {
    const core::Rect client{0, 0, ImagePic->width(), ImagePic->height()};
    return core::FitAndCentre(picture.Width(), picture.Height(), client, PictureMargin);
}

void TQnViewForm::SetViewModeControls() {
    switch (FViewMode) {
    case OriginalSize:
        MOrg->setChecked(true);
        break;
    case FixedSize:
        MFit->setChecked(true);
        break;
    default:
        break;
    }
}

void TQnViewForm::BOrgClick() {
    ChooseViewMode(OriginalSize);
}

void TQnViewForm::BFitClick() {
    ChooseViewMode(FixedSize);
}

// A mode command: the mode and its controls, then a redraw of the picture in view.
void TQnViewForm::ChooseViewMode(std::uint8_t mode) {
    FViewMode = mode;
    SetViewModeControls();
    if (!FCurrentPicture.empty() && ActivePageName() == QLatin1String(PicturePage))
        ShowPicture(FCurrentPicture);
}

void TQnViewForm::Panel8Resize() {
    if (!FCurrentPicture.empty() && FViewMode == FixedSize && ActivePageName() == QLatin1String(PicturePage))
        ShowPicture(FCurrentPicture);
}

void TQnViewForm::ImagePicMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    FDragging = true;
    FDragX = X;
    FDragY = Y;
    FDragScrollX = ScrollBox2->horizontalScrollBar()->value();
    FDragScrollY = ScrollBox2->verticalScrollBar()->value();
}

void TQnViewForm::ImagePicMouseMove(Qt::KeyboardModifiers, int X, int Y) {
    if (FDragging) {
        ScrollBox2->horizontalScrollBar()->setValue(DraggedPosition(FDragScrollX, FDragX, X));
        ScrollBox2->verticalScrollBar()->setValue(DraggedPosition(FDragScrollY, FDragY, Y));
    }
    if (MFullScreen->isChecked() && Y == 0)
        RevealPanelAtTopRow();
    if (!FDragging)
        RevealTimeline(ImagePic->mapTo(ScrollBox2->viewport(), QPoint(X, Y)).y());
}

void TQnViewForm::ImagePicMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    FDragging = false;
}

void TQnViewForm::ImagePicDblClick() {
    if (MHuandeng->isChecked())
        MHuandeng->trigger();
    ShowPage(ThumbPage);
    const QModelIndex selected = SelectedNode();
    switch (NodeLevel(selected)) {
    case core::RootLevel:
        if (FCurrentDay.isValid())
            SelectNode(FCurrentDay);
        break;
    case core::PictureLevel: {
        const QPersistentModelIndex day = selected.parent();
        if (day != FCurrentDay) {
            DirectoryChange(NodePath(day));
            FCurrentDay = day;
        }
        break;
    }
    default:
        break;
    }
}
