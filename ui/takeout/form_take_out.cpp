// Taking captures out (ui/takeout/take_out.h): the window creates the commands and tells them which capture and
// which day they act on. On the picture page that is the capture shown; on the thumbnail page, the tile
// under the pointer; Export proposes the day selected.
#include "controls/tbi_thumb.h"
#include "ui/window/catalogue_model.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"
#include "ui/takeout/take_out.h"

#include <QAction>
#include <QMenu>

void TQnViewForm::ConnectTakeOutCommands() {
    TakeOuts = new TakeOut(this, MenuView, N5, StatusBar1, FServices.storeFolder,
                           takeout::Dialogs{FServices.chooseSaveTarget, FServices.chooseExport},
                           [this](const QString& message) { FServices.showError(this, message); });
    TakeOuts->currentCapture = [this] { return CaptureToTakeOut(); };
    TakeOuts->currentDay = [this] { return DayToExport(); };
    connect(TakeOuts->copyPicture(), &QAction::triggered, this,
            [this] { Guarded([&] { TakeOuts->CopyPicture(); }); });
    connect(TakeOuts->savePicture(), &QAction::triggered, this,
            [this] { Guarded([&] { TakeOuts->SavePicture(); }); });
    connect(TakeOuts->exportStretch(), &QAction::triggered, this,
            [this] { Guarded([&] { TakeOuts->ExportStretch(); }); });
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
