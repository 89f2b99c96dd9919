// The thumbnail page: one tile per capture of one day in ScrollBox1.
#include "controls/tbi_thumb.h"
#include "ui/catalogue_model.h"
#include "ui/qnviewform.h"
#include "ui/thumbnail_fill.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

// Settings of every new tile, in pixels.
constexpr int ThumbWidth = 120;
constexpr int ThumbHeight = 90;
constexpr int HVerge = 15;
constexpr int TopVerge = 5;
constexpr int BottomVerge = 40;
constexpr int TileWidth = ThumbWidth + 2 * HVerge + 2;               // 152
constexpr int TileHeight = ThumbHeight + TopVerge + BottomVerge + 2; // 137

// The frame every new tile paints (its own computation at paint time, from the settings above).
constexpr core::Rect NewTileFrame{HVerge, TopVerge, TileWidth - HVerge, TileHeight - BottomVerge};

// The tiles: the widgets that the page's content holds, in the order they were made.
std::vector<tbi_thumb*> TilesOf(const QWidget* content) {
    std::vector<tbi_thumb*> tiles;
    for (QObject* child : content->children())
        if (auto* tile = qobject_cast<tbi_thumb*>(child))
            tiles.push_back(tile);
    return tiles;
}

// Where the flow puts each tile for a client width: rows left to right, top to bottom, from y = 1. The
// wrap test is made for every tile, the first of a row included.
std::vector<QPoint> FlowPositions(const std::vector<tbi_thumb*>& tiles, int clientWidth) {
    std::vector<QPoint> positions;
    positions.reserve(tiles.size());
    int x = 0, y = 1;
    for (const tbi_thumb* tile : tiles) {
        if (clientWidth < x + tile->width()) {
            x = 0;
            y += tile->height();
        }
        positions.emplace_back(x, y);
        x += tile->width();
    }
    return positions;
}

// The size that holds the tiles at `positions`.
QSize ExtentOf(const std::vector<tbi_thumb*>& tiles, const std::vector<QPoint>& positions) {
    QSize extent(0, 0);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        extent = extent.expandedTo(
            QSize(positions[i].x() + tiles[i]->width(), positions[i].y() + tiles[i]->height()));
    return extent;
}

// The size that holds the tiles where they are now.
QSize ExtentOf(const std::vector<tbi_thumb*>& tiles) {
    QSize extent(0, 0);
    for (const tbi_thumb* tile : tiles)
        extent = extent.expandedTo(QSize(tile->geometry().right() + 1, tile->geometry().bottom() + 1));
    return extent;
}

// The scroll box's client width once its range holds the flowed tiles: the width without scroll bars, less
// the vertical bar when the flowed tiles need it. Flowing to the width the box has before its bars
// change would leave the last column under a bar that appears afterwards.
int ClientWidthFor(const QScrollArea* box, const std::vector<tbi_thumb*>& tiles) {
    const QSize room = box->maximumViewportSize();
    const int bar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box->verticalScrollBar());
    const QSize extent = ExtentOf(tiles, FlowPositions(tiles, room.width()));
    const bool horizontalBar = extent.width() > room.width();
    const bool verticalBar = extent.height() > room.height() - (horizontalBar ? bar : 0);
    return verticalBar ? room.width() - bar : room.width();
}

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

// Fills the thumbnail page from the day folder `dir`, in three phases: the tiles are made (messages are
// processed after each), laid out (likewise), then given their pictures in order, which were decoded ahead
// on worker threads meanwhile. FLoadingThumbs is set throughout and cleared on every way out.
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
        FillThumbnailPage(dir, errors);
    } catch (...) {
        FLoadingThumbs = false;
        throw;
    }
    FLoadingThumbs = false;
    if (!errors.empty() && !FClosed)
        ReportException(errors.text().c_str());
}

void TQnViewForm::FillThumbnailPage(const std::string& dir, FillErrors& errors) {
    const DayFiles files = SearchDayFolder(dir);
    TilePictureQueue pictures(files.paths, NewTileFrame);
    const std::uint64_t tileSet = FTileSet;
    std::vector<tbi_thumb*> tiles;
    tiles.reserve(files.paths.size());
    {
        const FramePacing pacing(window());
        for (std::size_t i = 0; i < files.paths.size(); ++i) {
            tiles.push_back(CreateTile(files.paths[i], files.captions[i]));
            if (!ProcessMessagesDuringFill() || FTileSet != tileSet)
                return;
        }
    }
    ScrollBox1Resize();
    if (FClosed || FTileSet != tileSet)
        return;
    // No message is processed from here on: the tiles stay as they are until the loop ends.
    for (tbi_thumb* tile : tiles) {
        TilePictureQueue::Result result = pictures.next();
        if (result.file)
            ViewJpeg->Assign(*result.file); // the file as loaded, without reading it again
        tile->setPicture(std::move(result.picture));
        tile->Paint();
        if (!result.error.empty())
            errors.add(std::move(result.error));
    }
}

tbi_thumb* TQnViewForm::CreateTile(const std::string& path, const std::string& caption) {
    auto* tile = new tbi_thumb(TileParent());
    tile->OnDblClick = [this](QObject* Sender, const std::string& tilePath) {
        Guarded([&] { thumbdblclick(Sender, tilePath); });
    };
    tile->move(0, 1);
    tile->thumbwidth = ThumbWidth;
    tile->thumbheight = ThumbHeight;
    tile->hverge = HVerge;
    tile->topverge = TopVerge;
    tile->bottomverge = BottomVerge;
    tile->resize(tile->thumbwidth + 2 * tile->hverge + 2,
                 tile->thumbheight + tile->topverge + tile->bottomverge + 2);
    tile->show();
    tile->path = path;
    tile->caption = caption;
    tile->CreateCaptionLabel();
    FitTileRange(TileParent()->size().expandedTo(ExtentOf({tile})));
    return tile;
}

// Flows the tiles in rows from the top-left corner and scrolls the page to the top. Messages are processed
// after each tile. A layout started inside that processing (a resize in the middle) lays all tiles out for
// the new width, and this one then stops rather than go on with rows measured for the old width.
void TQnViewForm::ScrollBox1Resize() {
    const std::uint64_t run = ++FLayoutRun;
    const std::uint64_t tileSet = FTileSet;
    ScrollBox1->verticalScrollBar()->setValue(0);
    const std::vector<tbi_thumb*> tiles = TilesOf(TileParent());
    const std::vector<QPoint> positions = FlowPositions(tiles, ClientWidthFor(ScrollBox1, tiles));
    const QSize flowed = ExtentOf(tiles, positions);
    FitTileRange(flowed.expandedTo(ExtentOf(tiles))); // every tile reachable while they move
    const FramePacing pacing(window());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i]->move(positions[i]);
        if (!ProcessMessagesDuringFill() || FLayoutRun != run || FTileSet != tileSet)
            return;
    }
    FitTileRange(flowed);
}

// The scroll box's range: the page's content is exactly as large as what it must show.
void TQnViewForm::FitTileRange(QSize extent) {
    if (TileParent()->size() != extent)
        TileParent()->resize(extent);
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
    return ScrollBox1->widget();
}

void TQnViewForm::FreeTiles() {
    ++FTileSet;
    while (QWidget* tile = TileParent()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete tile;
    FitTileRange(QSize(0, 0));
}
