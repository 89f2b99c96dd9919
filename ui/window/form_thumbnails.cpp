// The thumbnail page: one tile per capture of one day in ScrollBox1.
#include "ui/window/catalogue_model.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"
#include "ui/pages/thumbnail_fill.h"
#include "ui/pages/thumbnail_page.h"

#include <QScopedValueRollback>
#include <QScrollArea>

namespace {

// The path of each child of `parent`, in order, compared exactly with `path`; the first equal child.
QModelIndex ChildWithPath(const TQnViewForm& form, const QModelIndex& parent, const std::string& path) {
    const int count = form.TreeNodes->rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex child = form.TreeNodes->index(row, 0, parent);
        if (form.NodePath(child) == path)
            return child;
    }
    return {};
}

} // namespace

// Fills the thumbnail page from the day folder `dir` (ThumbnailPage::fill: the first screenful first, then
// the other tiles in file order; pictures the thumbnail cache holds are not decoded again). FLoadingThumbs is
// set throughout and cleared on every way out.
//
// A call made while a fill runs (a picture of the day shown and double-clicked in the middle of it) is
// refused: the running fill goes on and leaves the page filled with its day, and its caller records that
// day. A close in the middle stops the fill at once, before it touches anything the close freed.
// A capture that cannot be read or decoded does not stop the fill: its tile keeps its frame and whatever
// part decoded, and one message naming each such file is shown once the fill is over.
void TQnViewForm::DirectoryChange(const std::string& dir) {
    if (FLoadingThumbs || FClosed)
        return;
    FLoadingThumbs = true;
    FreeTiles();
    FillErrors errors;
    try {
        Thumbs->fill(dir, errors, Picture->jpeg());
    } catch (...) {
        FLoadingThumbs = false;
        throw;
    }
    FLoadingThumbs = false;
    if (!errors.empty() && !FClosed)
        ReportException(errors.text().c_str());
}

// Flows the tiles in rows from the top-left corner and scrolls the page to the top (ThumbnailPage::layOut).
// Messages are processed after each tile, with FLayingOut set.
void TQnViewForm::ScrollBox1Resize() {
    const QScopedValueRollback layingOut(FLayingOut, true);
    Thumbs->layOut();
}

// A tile's double-click: selects the picture node of the tile's file among the captures of the selected day
// (or of the selected picture's day). The picture already selected is shown again directly, since selecting
// it anew would raise no change. The path must equal the node's path exactly; no match does nothing.
void TQnViewForm::thumbdblclick(QObject* Sender, const std::string& path) {
    (void)Sender;
    const QModelIndex selected = SelectedNode();
    switch (NodeLevel(selected)) {
    case core::DayLevel:
        if (const QModelIndex child = ChildWithPath(*this, selected, path); child.isValid())
            SelectNode(child);
        break;
    case core::PictureLevel:
        if (const QModelIndex child = ChildWithPath(*this, selected.parent(), path); child.isValid()) {
            if (child == selected)
                ShowPicture(path);
            else
                SelectNode(child);
        }
        break;
    default:
        break;
    }
    if (ActivePageName() == QLatin1String(PicturePage))
        FocusPicturePage();
}

QWidget* TQnViewForm::TileParent() const {
    return Thumbs->tileParent();
}

void TQnViewForm::FreeTiles() {
    Thumbs->clear();
}

// The tiles of the day shown follow its captures that came and went; failures are reported as a fill's are.
void TQnViewForm::EditTiles(const std::string& dayPath, const std::vector<core::ListEdit>& edits) {
    FillErrors errors;
    Thumbs->editCaptures(dayPath, edits, errors);
    for (const core::ListEdit& edit : edits)
        if (edit.kind == core::ListEdit::Insert)
            Trace("tile " + QByteArray::fromStdString(dayPath + "/" + edit.name));
    if (!errors.empty())
        ReportException(errors.text().c_str());
    if (FCurrentDay.isValid() && ActivePageName() == QLatin1String(ThumbPage))
        ShowDayStatus(FCurrentDay);
}
