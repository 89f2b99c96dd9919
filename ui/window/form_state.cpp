// The window's state as its features see it (ui/pages/window_state.h): on the picture page the capture
// shown; on the thumbnail page, the tile under the pointer; the day selected in the tree; the stretch
// selected on the timeline; the page shown and the status bar.
#include "controls/tbi_thumb.h"
#include "ui/pages/picture_page.h"
#include "ui/window/catalogue_model.h"
#include "ui/window/qnviewform.h"

WindowState TQnViewForm::Shown() {
    WindowState state;
    state.capture = [this] { return CaptureToTakeOut(); };
    state.day = [this] { return DayToExport(); };
    state.stretch = [this] { return StretchToExport(); };
    state.picturePageShown = [this] { return ActivePageName() == QLatin1String(PicturePage); };
    state.statusBar = StatusBar1;
    return state;
}

std::string TQnViewForm::CaptureToTakeOut() const {
    if (ActivePageName() == QLatin1String(ThumbPage))
        return TileUnderPointer();
    if (!Picture->currentPath().empty())
        return Picture->currentPath();
    const QModelIndex node = SelectedNode();
    return NodeLevel(node) == core::PictureLevel ? NodePath(node) : std::string();
}

std::string TQnViewForm::TileUnderPointer() const {
    if (QWidget* tiles = TileParent())
        for (const tbi_thumb* tile : tiles->findChildren<tbi_thumb*>(QString(), Qt::FindDirectChildrenOnly))
            if (tile->underMouse())
                return tile->path;
    return {};
}

std::string TQnViewForm::DayToExport() const {
    const core::NodeRef node = TreeNodes->nodeOf(SelectedNode());
    if (node.level() == core::RootLevel)
        return {};
    return TreeNodes->catalogue().dayPath(std::size_t(node.day));
}
