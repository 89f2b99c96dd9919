// Copying what a capture shows: Ctrl+C copies the words selected on the picture page (ui/pages/text_selection.h),
// and without a text selection the picture, as Review > Copy Picture does (ui/takeout/take_out.h); Review > Copy All
// Text copies the whole text of the capture shown, or says in the status bar why it has none.
#include "ui/live/capture_control.h"
#include "controls/named.h"
#include "ui/window/qnviewform.h"
#include "ui/takeout/take_out.h"
#include "ui/pages/text_selection.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>

namespace {

constexpr int CopyStatusMs = 5000;

} // namespace

void TQnViewForm::CreateCopyCommands() {
    MCopyAllText = Named(new QAction(QStringLiteral("Copy All &Text"), this), "MCopyAllText");
    MCopyAllText->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The one Ctrl+C of the window; a widget with text of its own (the Find field) keeps the key for it.
    ActCopy = Named(new QAction(QStringLiteral("Copy"), this), "ActCopy");
    ActCopy->setShortcut(QKeySequence::Copy);
    addActions({ActCopy, MCopyAllText});
}

// Copy All Text goes beside Copy Picture. Ctrl+C is ActCopy's alone: Copy Picture shows the key, and its
// menu item always copies the picture.
void TQnViewForm::ConnectCopyCommands() {
    MenuView->insertAction(TakeOuts->savePicture(), MCopyAllText);
    removeAction(TakeOuts->copyPicture());
    connect(ActCopy, &QAction::triggered, this, [this] { Guarded([&] { CopyClick(); }); });
    connect(MCopyAllText, &QAction::triggered, this, [this] { Guarded([&] { CopyAllTextClick(); }); });
}

// With words selected on the picture page, their text; else what CopyPicture copies.
void TQnViewForm::CopyClick() {
    if (ActivePageName() == QLatin1String(PicturePage) && Selection->hasSelection())
        ShowCopyStatus(Selection->copySelection());
    else
        CopyPicture();
}

// Review > Copy Picture: the capture shown, or on the thumbnail page the tile under the pointer.
void TQnViewForm::CopyPicture() {
    TakeOuts->CopyPicture();
}

void TQnViewForm::CopyAllTextClick() {
    if (ActivePageName() != QLatin1String(PicturePage) || Picture->currentPath().empty())
        ShowCopyStatus(tr("No text to copy: open a capture to copy its text"));
    else
        ShowCopyStatus(Selection->copyAllText());
}

bool TQnViewForm::CaptureServicePaused() const {
    using core::link::ServiceState;
    const auto& status = Capture ? Capture->status() : std::nullopt;
    return status && (status->state == ServiceState::Paused || status->state == ServiceState::Locked);
}

void TQnViewForm::ShowCopyStatus(const QString& text) {
    StatusBar1->showMessage(text, CopyStatusMs);
}
