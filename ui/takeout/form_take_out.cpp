// Taking captures out (ui/takeout/take_out.h): the window creates the commands and hands them its state
// (ui/pages/window_state.h), from which they read the capture and the day they act on.
#include "ui/window/qnviewform.h"
#include "ui/takeout/take_out.h"

#include <QAction>
#include <QMenu>

void TQnViewForm::ConnectTakeOutCommands() {
    TakeOuts = new TakeOut(this, MenuView, N5, Shown(), FServices.storeFolder,
                           takeout::Dialogs{FServices.chooseSaveTarget, FServices.chooseExport},
                           [this](const QString& message) { FServices.showError(this, message); });
    connect(TakeOuts->copyPicture(), &QAction::triggered, this,
            [this] { Guarded([&] { TakeOuts->CopyPicture(); }); });
    connect(TakeOuts->savePicture(), &QAction::triggered, this,
            [this] { Guarded([&] { TakeOuts->SavePicture(); }); });
    connect(TakeOuts->exportStretch(), &QAction::triggered, this,
            [this] { Guarded([&] { TakeOuts->ExportStretch(); }); });
}
