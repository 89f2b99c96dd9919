#include "ui/pages/thumbnail_page.h"

#include "core/caption.h"
#include "ui/pages/thumbnail_fill.h"

#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// How many retired tiles are deleted at a time: deleting a tile costs some microseconds, so a big day's tiles
// go in slices of a few milliseconds between the page's own work.
constexpr int RetiredTilesASlice = 128;

// How long the fill waits for the next picture in file order before it processes messages again.
constexpr std::chrono::milliseconds PictureWait{10};

std::string NameIn(const std::string& dir, const std::string& path) {
    return path.substr(std::min(path.size(), dir.size() + 1));
}

std::string LastPart(const std::string& dir) {
    const std::size_t slash = dir.find_last_of('/');
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

} // namespace

ThumbnailPage::ThumbnailPage(QScrollArea* box, Hooks hooks, std::unique_ptr<thumbcache::ThumbnailCache> cache)
    : QObject(box), box_(box), hooks_(std::move(hooks)), cache_(std::move(cache)) {
    connect(box_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { keepNearPictures(); });
    retiredDeleter_ = new QTimer(this);
    retiredDeleter_->setInterval(0);
    connect(retiredDeleter_, &QTimer::timeout, this, [this] { deleteRetiredTiles(); });
    makeWall();
}

ThumbnailPage::~ThumbnailPage() {
    queue_.reset();
    writePack();
}

// ---- The fill ---------------------------------------------------------------------------------------

// The tiles of the first screenful are made and get their pictures before anything else; then the other
// tiles are made in file order while their pictures come in, in file order too, except that tiles on screen
// take theirs as soon as they are made.
void ThumbnailPage::fill(const std::string& dir, FillErrors& errors, TJPEGImage* lastFile) {
    startFill(dir);
    errors_ = &errors;
    lastFile_ = lastFile;
    const auto forget = qScopeGuard([this] {
        errors_ = nullptr;
        lastFile_ = nullptr;
    });
    const std::uint64_t set = tileSet_;
    const std::size_t count = slots_.size();
    const std::size_t firstScreen = std::min(count, tilesIn(viewArea()).second);
    retiredDeleter_->stop(); // the previous day's tiles wait until the first screenful is drawn
    if (!makeTiles(0, firstScreen, set) || !takePictures(firstScreen, set))
        return;
    if (!retired_.empty())
        retiredDeleter_->start();
    if (!makeTiles(firstScreen, count, set) || !takePictures(count, set))
        return;
    queue_.reset();
    writePack();
    keepNearPictures();
}

// Lists the day, matches its files with the day's pack by name, sizes the page for all the tiles and starts
// the queue. The files are stamped by the queue's workers, which leave those the pack knows unchanged to it.
void ThumbnailPage::startFill(const std::string& dir) {
    queue_.reset();
    day_ = LastPart(dir);
    const DayFiles files = SearchDayFolder(dir);
    pack_ = cache_ ? cache_->open(day_, TileFrame) : nullptr;
    slots_.resize(files.paths.size());
    std::vector<TileJob> jobs(slots_.size());
    std::size_t known = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.path = files.paths[i];
        slot.name = NameIn(dir, slot.path);
        slot.known = pack_ ? pack_->find(slot.name) : nullptr;
        jobs[i].path = slot.path;
        if (slot.known) {
            jobs[i].packed = slot.known->stamp;
            ++known;
        }
    }
    packStale_ = pack_ && known != pack_->entries().size(); // files gone since the pack was written
    cursor_ = 0;

    box_->verticalScrollBar()->setValue(0);
    fitRange(flowExtent(slots_.size(), clientWidth()));
    queue_ = std::make_unique<TilePictureQueue>(std::move(jobs), TileFrame);
}

// Makes the tiles [first, last), each at its place; messages are processed after each, and pictures that
// are ready meanwhile are handed over. False when the fill must stop (the window closed, or the tiles are
// no longer this fill's).
bool ThumbnailPage::makeTiles(std::size_t first, std::size_t last, std::uint64_t set) {
    const FramePacing pacing(box_->window());
    for (std::size_t i = first; i < last; ++i) {
        tiles_.push_back(makeTile(i));
        if (hooks_.progress)
            hooks_.progress(tiles_.size(), slots_.size());
        if (!hooks_.processMessages() || tileSet_ != set)
            return false;
        handOver();
    }
    return true;
}

// Hands over pictures until every tile before `last` has its own, processing messages between.
bool ThumbnailPage::takePictures(std::size_t last, std::uint64_t set) {
    for (;;) {
        handOver();
        if (!hooks_.processMessages() || tileSet_ != set)
            return false;
        if (cursor_ >= last)
            return true;
        queue_->runOrWait(cursor_, PictureWait);
    }
}

// Hands over the pictures that are ready: those of the tiles on screen first (their decoding is moved to
// the front of the queue), then in file order.
void ThumbnailPage::handOver() {
    const auto [first, last] = tilesIn(viewArea());
    queue_->prioritise(first, last);
    for (std::size_t i = first; i < std::min(last, tiles_.size()); ++i)
        if (!slots_[i].done)
            if (std::optional<TilePictureQueue::Result> result = queue_->take(i))
                apply(i, std::move(*result));
    for (; cursor_ < tiles_.size(); ++cursor_) {
        if (slots_[cursor_].done)
            continue;
        std::optional<TilePictureQueue::Result> result = queue_->take(cursor_);
        if (!result)
            break;
        apply(cursor_, std::move(*result));
    }
    feedPack(cursor_, LetGo::FarBytes);
}

// Gives the tile its picture and draws it at once when it is on screen. A tile far from the view keeps only
// the picture's sizes when its picture can be given back later; one whose picture the pack holds takes it
// from there only when it is near the view.
void ThumbnailPage::apply(std::size_t index, TilePictureQueue::Result result) {
    Slot& slot = slots_[index];
    slot.done = true;
    if (result.stamp)
        slot.stamp = result.stamp;
    if (!result.error.empty() && errors_)
        errors_->add(index, std::move(result.error));
    if (result.file && lastFile_)
        lastFile_->Assign(*result.file); // the file as loaded, without reading it again
    settlePackEntry(slot, result.fromPack);
    if (!result.packed.isEmpty()) {
        slot.packed = std::move(result.packed);
        packStale_ = true;
    }
    if (!slot.entry) {
        slot.scale = result.picture.scale;
        slot.decoded = result.picture.decoded;
        slot.drawn = result.picture.drawn.size();
    }
    tbi_thumb* tile = tiles_[index];
    const bool near = tile->geometry().intersects(nearArea());
    if (!near && slot.canGiveBack())
        tile->setPicture(TilePicture{slot.scale, slot.decoded, QImage(), false});
    else if (result.picture.isNull() && slot.entry)
        tile->setPicture(pictureOf(index));
    else
        tile->setPicture(std::move(result.picture));
    if (tile->geometry().intersects(viewArea()))
        tile->Paint();
}

// The pack's entry of the slot's file becomes current when the file is as the pack knows it; otherwise the
// pack is stale (the file changed, or its picture is made anew).
void ThumbnailPage::settlePackEntry(Slot& slot, bool fromPack) {
    if (slot.known && fromPack) {
        slot.entry = slot.known;
        slot.scale = slot.entry->scale;
        slot.decoded = slot.entry->decoded;
        slot.drawn = slot.entry->drawn;
    } else if (slot.known) {
        packStale_ = true;
    }
    slot.known = nullptr;
}

// Makes the tile of capture `index` with the settings of every new tile, in their order, and puts it in its
// place.
tbi_thumb* ThumbnailPage::makeTile(std::size_t index) {
    auto* tile = new tbi_thumb(tileParent());
    tile->OnDblClick = hooks_.doubleClick;
    tile->move(0, 1);
    tile->thumbwidth = ThumbWidth;
    tile->thumbheight = ThumbHeight;
    tile->hverge = HVerge;
    tile->topverge = TopVerge;
    tile->bottomverge = BottomVerge;
    tile->resize(tile->thumbwidth + 2 * tile->hverge + 2,
                 tile->thumbheight + tile->topverge + tile->bottomverge + 2);
    tile->show();
    tile->path = slots_[index].path;
    tile->caption = core::CaptionOf(slots_[index].name);
    tile->CreateCaptionLabel();
    tile->move(flowPosition(index, clientWidth()));
    return tile;
}

// The picture of a tile whose picture the pack or the kept bytes hold. When neither gives it back (the pack's
// bytes were damaged), the capture is decoded again here.
TilePicture ThumbnailPage::pictureOf(std::size_t index) {
    Slot& slot = slots_[index];
    QImage drawn;
    if (slot.entry && pack_)
        drawn = pack_->picture(*slot.entry);
    if (drawn.isNull() && !slot.packed.isEmpty())
        drawn = thumbcache::UnpackPicture(slot.packed, slot.drawn);
    if (drawn.isNull() && slot.written && writer_)
        drawn = thumbcache::UnpackPicture(writer_->bytes(*slot.written), slot.drawn);
    if (!drawn.isNull())
        return TilePicture{slot.scale, slot.decoded, std::move(drawn), true};
    TilePictureQueue::Result again = TilePictureQueue::Decode(slot.path, TileFrame, false);
    slot.entry = nullptr;
    slot.written.reset();
    slot.packed = std::move(again.packed);
    packStale_ = packStale_ || !slot.packed.isEmpty();
    return std::move(again.picture);
}

// Tiles near the view (a screen above and below it) hold their pictures; the others let go of theirs when
// they can be given back.
void ThumbnailPage::keepNearPictures() {
    const QRect near = nearArea();
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        tbi_thumb* tile = tiles_[i];
        const Slot& slot = slots_[i];
        if (!slot.done || !slot.canGiveBack())
            continue;
        const bool isNear = tile->geometry().intersects(near);
        if (isNear && !tile->HasPicture()) {
            tile->setPicture(pictureOf(i));
            tile->update();
        } else if (!isNear && tile->HasPicture()) {
            tile->dropPicture();
        }
    }
}

// ---- Layout -----------------------------------------------------------------------------------------

// Flows the tiles in rows from the top-left corner and scrolls the page to the top. Messages are processed
// after each tile. A layout started inside that processing (a resize in the middle) lays all tiles out for
// the new width, and this one then stops rather than go on with rows measured for the old width.
void ThumbnailPage::layOut() {
    const std::uint64_t run = ++layoutRun_;
    const std::uint64_t set = tileSet_;
    box_->verticalScrollBar()->setValue(0);
    const int width = clientWidth();
    const QSize flowed = flowExtent(slots_.size(), width);
    QSize now(0, 0);
    for (const tbi_thumb* tile : tiles_)
        now = now.expandedTo(QSize(tile->geometry().right() + 1, tile->geometry().bottom() + 1));
    fitRange(flowed.expandedTo(now)); // every tile reachable while they move
    {
        const FramePacing pacing(box_->window());
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            tiles_[i]->move(flowPosition(i, width));
            if (!hooks_.processMessages() || layoutRun_ != run || tileSet_ != set)
                return;
        }
    }
    fitRange(flowed);
    keepNearPictures();
}

QRect ThumbnailPage::viewArea() const {
    return QRect(QPoint(box_->horizontalScrollBar()->value(), box_->verticalScrollBar()->value()),
                 box_->viewport()->size());
}

QRect ThumbnailPage::nearArea() const {
    const QRect view = viewArea();
    return view.adjusted(0, -view.height(), 0, view.height());
}

// Where the flow puts tile `index` for a client width: rows left to right, top to bottom, from y = 1. The
// wrap test is made for every tile, the first of a row included, so below one tile's width every tile
// wraps and the first row stays empty.
QPoint ThumbnailPage::flowPosition(std::size_t index, int width) const {
    if (width < TileWidth)
        return QPoint(0, 1 + int(index + 1) * TileHeight);
    const std::size_t perRow = std::size_t(width / TileWidth);
    return QPoint(int(index % perRow) * TileWidth, 1 + int(index / perRow) * TileHeight);
}

// The size that holds `count` flowed tiles.
QSize ThumbnailPage::flowExtent(std::size_t count, int width) const {
    if (count == 0)
        return QSize(0, 0);
    const std::size_t perRow = width < TileWidth ? 1 : std::size_t(width / TileWidth);
    const QPoint last = flowPosition(count - 1, width);
    return QSize(int(std::min(count, perRow)) * TileWidth, last.y() + TileHeight);
}

// The tiles of the flow (for the current client width) that lie in `area`, as an index range.
std::pair<std::size_t, std::size_t> ThumbnailPage::tilesIn(const QRect& area) const {
    const int width = clientWidth();
    const int perRow = width < TileWidth ? 1 : width / TileWidth;
    const int emptyRows = width < TileWidth ? 1 : 0;
    const int firstRow = std::max(0, (area.top() - 1) / TileHeight - emptyRows);
    const int lastRow = std::max(-1, (area.bottom() - 1) / TileHeight - emptyRows);
    const std::size_t first = std::min(slots_.size(), std::size_t(firstRow) * std::size_t(perRow));
    const std::size_t last = std::min(slots_.size(), std::size_t(lastRow + 1) * std::size_t(perRow));
    return {first, std::max(first, last)};
}

// The scroll box's client width once its range holds the flowed tiles: the width without scroll bars, less
// the vertical bar when the flowed tiles need it. Flowing to the width the box has before its bars change
// would leave the last column under a bar that appears afterwards.
int ThumbnailPage::clientWidth() const {
    const QSize room = box_->maximumViewportSize();
    const int bar =
        box_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box_->verticalScrollBar());
    const QSize extent = flowExtent(slots_.size(), room.width());
    const bool horizontalBar = extent.width() > room.width();
    const bool verticalBar = extent.height() > room.height() - (horizontalBar ? bar : 0);
    return verticalBar ? room.width() - bar : room.width();
}

// The scroll box's range: the page's content is exactly as large as what it must show.
void ThumbnailPage::fitRange(QSize extent) {
    if (box_->widget()->size() != extent)
        box_->widget()->resize(extent);
    if (wall_->size() != extent)
        wall_->resize(extent);
}

// ---- The tile parent --------------------------------------------------------------------------------

void ThumbnailPage::makeWall() {
    wall_ = new QWidget(box_->widget());
    wall_->setObjectName(QStringLiteral("Tiles"));
    wall_->resize(box_->widget()->size());
    wall_->show();
    if (hooks_.tileParentMade)
        hooks_.tileParentMade(wall_);
}

// Puts the tile parent and every tile out of sight at once and makes a new, empty one. Deleting thousands of
// tiles takes tens of milliseconds, which the next day's first screenful must not wait for: the old ones are
// deleted in slices from the event loop (the fill processes messages throughout). Moving the layer away is
// immediate where hiding it would visit every tile.
void ThumbnailPage::retireWall() {
    wall_->move(-2 * std::max(wall_->width(), 1) - 100000, 0);
    wall_->lower();
    wall_->setObjectName(QString());
    retired_.push_back(wall_);
    retiredDeleter_->start();
    makeWall();
}

void ThumbnailPage::deleteRetiredTiles() {
    for (int deleted = 0; deleted < RetiredTilesASlice && !retired_.empty();) {
        QWidget* wall = retired_.front();
        QWidget* tile = wall->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (!tile) {
            delete wall;
            retired_.erase(retired_.begin());
            continue;
        }
        delete tile;
        ++deleted;
    }
    if (retired_.empty())
        retiredDeleter_->stop();
}

// ---- Changes of the day -----------------------------------------------------------------------------

void ThumbnailPage::clear() {
    queue_.reset();
    writePack();
    ++tileSet_;
    errors_ = nullptr;
    lastFile_ = nullptr;
    tiles_.clear();
    if (!wall_->children().isEmpty())
        retireWall();
    slots_.clear();
    pack_.reset();
    day_.clear();
    packStale_ = false;
    fitRange(QSize(0, 0));
}

void ThumbnailPage::appendCaptures(const std::vector<std::string>& paths, FillErrors& errors) {
    if (queue_ || paths.empty())
        return; // a fill in progress lists the folder itself
    const int widthBefore = clientWidth();
    const std::size_t first = slots_.size();
    for (const std::string& path : paths) {
        Slot slot;
        slot.path = path;
        slot.name = LastPart(path);
        slot.stamp = thumbcache::StampOf(path);
        slots_.push_back(std::move(slot));
    }
    const int width = clientWidth();
    fitRange(flowExtent(slots_.size(), width));
    errors_ = &errors;
    for (std::size_t i = first; i < slots_.size(); ++i) {
        tiles_.push_back(makeTile(i));
        apply(i, TilePictureQueue::Decode(slots_[i].path, TileFrame, false));
    }
    errors_ = nullptr;
    if (width != widthBefore)
        layOut(); // the vertical bar came: the rows are measured anew
}

void ThumbnailPage::editCaptures(const std::string& dayDir, const std::vector<core::ListEdit>& edits,
                                 FillErrors& errors) {
    if (queue_ || edits.empty() || LastPart(dayDir) != day_)
        return;
    ++tileSet_; // a layout in the middle of its run stops: its tiles are not all there any more
    for (const core::ListEdit& edit : edits) {
        if (edit.kind == core::ListEdit::Remove) {
            if (edit.index >= slots_.size())
                continue;
            delete tiles_[edit.index];
            tiles_.erase(tiles_.begin() + std::ptrdiff_t(edit.index));
            slots_.erase(slots_.begin() + std::ptrdiff_t(edit.index));
            packStale_ = true;
            continue;
        }
        const std::size_t at = std::min(edit.index, slots_.size());
        Slot slot;
        slot.path = dayDir + "/" + edit.name;
        slot.name = edit.name;
        slot.stamp = thumbcache::StampOf(slot.path);
        slots_.insert(slots_.begin() + std::ptrdiff_t(at), std::move(slot));
        tiles_.insert(tiles_.begin() + std::ptrdiff_t(at), makeTile(at));
    }
    reflow();
    errors_ = &errors;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i].done)
            apply(i, TilePictureQueue::Decode(slots_[i].path, TileFrame, false));
    errors_ = nullptr;
    keepNearPictures();
}

void ThumbnailPage::reflow() {
    ++layoutRun_;
    const int width = clientWidth();
    fitRange(flowExtent(slots_.size(), width));
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        tiles_[i]->move(flowPosition(i, width));
}

void ThumbnailPage::forgetDay(const std::string& dayDir) {
    const std::string day = LastPart(dayDir);
    if (cache_)
        cache_->dropDay(day);
    if (day == day_) {
        day_.clear(); // nothing of it is written back
        packStale_ = false;
    }
}

// Once the day's pack is stale, passes the slots before `last` (each handled by the fill) to the writer of
// its next pack, in file order. A slot's fresh bytes are then let go of unless its tile is near the view: the
// writer gives them back at once.
void ThumbnailPage::feedPack(std::size_t last, LetGo letGo) {
    if (!cache_ || day_.empty() || (!writer_ && !packStale_))
        return;
    if (!writer_) {
        writer_ = cache_->writer(day_, TileFrame);
        fed_ = 0;
    }
    const QRect near = letGo == LetGo::FarBytes ? nearArea() : QRect();
    for (; fed_ < std::min(last, slots_.size()); ++fed_) {
        Slot& slot = slots_[fed_];
        addToPack(slot);
        if (letGo == LetGo::FarBytes && slot.written && !tiles_[fed_]->geometry().intersects(near))
            slot.packed.clear();
    }
}

// A damaged capture has no bytes, so it is never cached.
void ThumbnailPage::addToPack(Slot& slot) {
    slot.written.reset(); // what an earlier writer held is not in this one
    if (!slot.stamp)
        return;
    const thumbcache::PackEntry entry{slot.name, *slot.stamp, slot.scale, slot.decoded, slot.drawn, 0, 0};
    if (slot.entry && pack_)
        slot.written = writer_->add(entry, pack_->bytes(*slot.entry));
    else if (!slot.packed.isEmpty())
        slot.written = writer_->add(entry, slot.packed);
}

// Brings the day's pack up to date: the pictures it holds that are still current, and those decoded since,
// in file order. The page then reads from the new pack and lets go of the bytes it kept.
void ThumbnailPage::writePack() {
    feedPack(slots_.size(), LetGo::Nothing);
    const std::unique_ptr<thumbcache::PackWriter> writer = std::move(writer_);
    const bool committed = writer && !day_.empty() && writer->commit();
    for (Slot& slot : slots_)
        slot.written.reset(); // the writer is gone
    if (!committed)
        return; // nothing new, the day went to the trash meanwhile, or the cache cannot be written
    cache_->trim(day_);
    std::unique_ptr<thumbcache::ThumbnailPack> fresh = cache_->open(day_, TileFrame);
    if (!fresh)
        return;
    for (Slot& slot : slots_) {
        slot.entry = slot.stamp ? fresh->find(slot.name) : nullptr;
        if (slot.entry)
            slot.packed.clear();
    }
    pack_ = std::move(fresh);
    packStale_ = false;
}
