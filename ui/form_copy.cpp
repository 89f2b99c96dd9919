// Copying what a capture shows: Ctrl+C copies the words selected on the picture page (ui/text_selection.h),
// and without a text selection the picture's copy; Review > Copy all text copies the whole text of the
// capture shown, or says in the status bar why it has none.
#include "ui/capture_control.h"
#include "ui/named.h"
#include "ui/qnviewform.h"
#include "ui/text_selection.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>

namespace {

constexpr int CopyStatusMs = 5000;

} // namespace

void TQnViewForm::CreateCopyCommands() {
    MCopyAllText = Named(new QAction(QStringLiteral("Copy all &text"), this), "MCopyAllText");
    MCopyAllText->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    MenuView->insertAction(N5, MCopyAllText);
    Named(MenuView->insertSeparator(N5), "NCopy");
    // The one Ctrl+C of the window; a widget with text of its own (the Find field) keeps the key for it.
    ActCopy = Named(new QAction(QStringLiteral("Copy"), this), "ActCopy");
    ActCopy->setShortcut(QKeySequence::Copy);
    addActions({ActCopy, MCopyAllText});
}

void TQnViewForm::ConnectCopyCommands() {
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

// The copy of the picture (the capture shown, or the selected tile) joins here. Until then the picture page
// says how text is selected.
void TQnViewForm::CopyPicture() {
    if (ActivePageName() == QLatin1String(PicturePage))
        ShowCopyStatus(tr("Nothing selected: drag over words on the picture to select their text"));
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
