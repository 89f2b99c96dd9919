// The picture page's handlers: each forwards to PicturePage (ui/picture_page.h), which owns the page's
// behaviour and state; what is about the window (which page shows, the tree, the timeline) stays here.
#include "controls/image_surface.h"
#include "ui/catalogue_model.h"
#include "ui/picture_page.h"
#include "ui/qnviewform.h"

#include <QAction>
#include <QTimer>

// Does nothing once the window has closed: a handler that processed messages (a fill, a layout) can go on
// to a redraw after a close it let through, and the close has freed the picture object.
void TQnViewForm::ShowPicture(const std::string& path) {
    if (FClosed)
        return;
    ShowPage(PicturePage);
    Picture->show(path);
    FollowOnTimeline();
    // Once the capture is on screen: the decode ahead would otherwise compete with its painting.
    QTimer::singleShot(0, this, [this] { Guarded([this] { DecodeAhead(); }); });
}

void TQnViewForm::ShowPreview(const std::string& path) {
    ShowPage(PicturePage);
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

void TQnViewForm::ImagePicMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    Picture->mouseDown(X, Y);
}

void TQnViewForm::ImagePicMouseMove(Qt::KeyboardModifiers, int X, int Y) {
    Picture->mouseMove(X, Y);
}

void TQnViewForm::ImagePicMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Picture->mouseUp();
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
