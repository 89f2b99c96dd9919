// Review modes: the slide show and full screen.
#include "ui/qnviewform.h"

#include <QAction>
#include <QToolButton>

// The slide-show command; the review modes fill it in. Until then the button keeps the master's state.
void TQnViewForm::BHuandengClick() {
    BHuandeng->setChecked(MHuandeng->isChecked());
}

// The full-screen command; the review modes fill it in.
void TQnViewForm::BFullClick() {}

// The full-screen panel's reveal at the top row; the review modes fill it in.
void TQnViewForm::RevealPanelAtTopRow() {}
