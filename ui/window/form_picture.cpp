// The picture page's handlers: each forwards to PicturePage (ui/pages/picture_page.h), which owns the page's
// behaviour and state, and the pointer also to TextSelection (ui/pages/text_selection.h), which owns the selection
// of the words on it; what is about the window (which page shows, the tree, the timeline) stays here.
#include "controls/image_surface.h"
#include "ui/window/catalogue_model.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"
#include "ui/pages/text_selection.h"

#include <QAction>
#include <QTimer>

// Does nothing once the window has closed: a handler that processed messages (a fill, a layout) can go on
// to a redraw after a close it let through, and the close has freed the picture object.
void TQnViewForm::ShowPicture(const std::string& path) {
    if (FClosed)
        return;
    ShowPage(PicturePage);
    Picture->show(path);
    Selection->pictureShown();
    FollowOnTimeline();
    // Once the capture is on screen: the decode ahead would otherwise compete with its painting.
    QTimer::singleShot(0, this, [this] { Guarded([this] { DecodeAhead(); }); });
}

void TQnViewForm::ShowPreview(const std::string& path) {
    ShowPage(PicturePage);
    Selection->clear();
    Picture->showPreview(path);
}

void TQnViewForm::SetViewModeControls() {
    switch (Picture->viewMode()) {
    case ::PicturePage::OriginalSize:
        MOrg->setChecked(true);
        break;
    case ::PicturePage::FixedSize:
        MFit->setChecked(true);
        break;
    default:
        break;
    }
}

void TQnViewForm::BOrgClick() {
    ChooseViewMode(::PicturePage::OriginalSize);
}

void TQnViewForm::BFitClick() {
    ChooseViewMode(::PicturePage::FixedSize);
}

// A mode command: the mode and its controls, then a redraw of the picture in view.
void TQnViewForm::ChooseViewMode(::PicturePage::ViewMode mode) {
    Picture->setViewMode(mode);
    SetViewModeControls();
    RedrawCurrentPicture();
}

void TQnViewForm::Panel8Resize() {
    if (Picture->viewMode() == ::PicturePage::FixedSize)
        RedrawCurrentPicture();
}

// A left press on a recognised word starts a text selection; any other press pans the picture.
void TQnViewForm::ImagePicMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button == Qt::LeftButton && Selection->press(QPoint(X, Y)))
        return;
    Picture->mouseDown(X, Y);
}

// The selection follows a drag that started on a word; otherwise the page pans, or shows over a word the
// text cursor.
void TQnViewForm::ImagePicMouseMove(Qt::KeyboardModifiers, int X, int Y) {
    if (Selection->selecting()) {
        Selection->moveTo(QPoint(X, Y));
        return;
    }
    Picture->mouseMove(X, Y);
    if (!Picture->dragging()) {
        const Qt::CursorShape shape =
            Selection->overWord(QPoint(X, Y)) ? Qt::IBeamCursor : Qt::PointingHandCursor;
        if (ImagePic->cursor().shape() != shape)
            ImagePic->setCursor(shape);
    }
}

void TQnViewForm::ImagePicMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Selection->release();
    Picture->mouseUp();
}

void TQnViewForm::ImagePicDoubleClickAt(QPoint at) {
    if (!Selection->doubleClick(at))
        ImagePicDblClick();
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
