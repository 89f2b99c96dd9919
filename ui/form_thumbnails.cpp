// The thumbnail page: one tile per capture of one day in ScrollBox1.
#include "ui/qnviewform.h"

#include <QScrollArea>

// Fills the thumbnail page from the day folder `dir`. The thumbnail page fills it in; a fill that
// processes messages does so through ProcessMessagesDuringFill and leaves at once when it returns false.
void TQnViewForm::DirectoryChange(const std::string& dir) {
    (void)dir;
}

// Flows the tiles in rows; the thumbnail page fills it in.
void TQnViewForm::ScrollBox1Resize() {}

// A tile's double-click; the thumbnail page fills it in.
void TQnViewForm::thumbdblclick(QObject* Sender, const std::string& path) {
    (void)Sender;
    (void)path;
}

QWidget* TQnViewForm::TileParent() const {
    return ScrollBox1->widget();
}

void TQnViewForm::FreeTiles() {
    while (QWidget* tile = TileParent()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete tile;
}
