#pragma once
// The thumbnail page's tiles: one per capture of one day, flowed in rows in ScrollBox1's content, with the
// fill that makes them, the queue that decodes their pictures and the day's pack in the thumbnail cache.
//
// A fill makes the tiles of the first screenful first and shows their pictures, then makes the rest in file
// order while the pictures come in; messages are processed throughout, and tiles that come on screen get
// their pictures first. Pictures the day's pack holds are not decoded again; fresh ones go into the day's
// next pack as the fill goes. Tiles far from the view keep no picture when a pack can give it back at once.
#include "controls/tbi_thumb.h"
#include "core/store_changes.h"
#include "platform/cache/thumbnail_cache.h"
#include "platform/pictures/tile_picture_queue.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FillErrors;
class QScrollArea;
class QTimer;

class ThumbnailPage : public QObject {
public:
    // Settings of every new tile, in pixels.
    static constexpr int ThumbWidth = 120;
    static constexpr int ThumbHeight = 90;
    static constexpr int HVerge = 15;
    static constexpr int TopVerge = 5;
    static constexpr int BottomVerge = 40;
    static constexpr int TileWidth = ThumbWidth + 2 * HVerge + 2;               // 152
    static constexpr int TileHeight = ThumbHeight + TopVerge + BottomVerge + 2; // 137
    // The frame every new tile paints (its own computation at paint time, from the settings above).
    static constexpr core::Rect TileFrame{HVerge, TopVerge, TileWidth - HVerge, TileHeight - BottomVerge};

    struct Hooks {
        // Processes pending messages; false once the window has closed (the fill must stop at once).
        std::function<bool()> processMessages;
        // Every tile's double-click.
        TMyNotifyEvent doubleClick;
        // A fill's progress: `done` of `count` tiles made. May be empty.
        std::function<void(std::size_t done, std::size_t count)> progress;
        // A new tile parent was made (one at the start, another at each clear()). May be empty.
        std::function<void(QWidget* tileParent)> tileParentMade;
    };

    // `cache` may be null: then every visit decodes every capture.
    ThumbnailPage(QScrollArea* box, Hooks hooks, std::unique_ptr<thumbcache::ThumbnailCache> cache);
    ~ThumbnailPage() override;

    // The widget the tiles are children of: a layer over the whole of ScrollBox1's content.
    QWidget* tileParent() const { return wall_; }
    // The tiles in file order.
    const std::vector<tbi_thumb*>& tiles() const { return tiles_; }
    // Count the tile sets made and the layouts begun, so that a fill or a layout that processed messages can
    // tell whether the tiles it works on are still the current ones.
    std::uint64_t tileSet() const { return tileSet_; }
    std::uint64_t layoutRun() const { return layoutRun_; }

    // Fills the page from the day folder `dir`. Failures are collected in `errors`; the last file, when it
    // was loaded, goes to `lastFile`.
    void fill(const std::string& dir, FillErrors& errors, TJPEGImage* lastFile);
    // Flows the tiles in rows from the top-left corner and scrolls to the top; messages are processed after
    // each tile.
    void layOut();
    // Takes every tile (and anything else the tile parent holds) off the page at once: a tile parent that
    // holds anything is put out of sight for a new, empty one, and what it holds is deleted from the event
    // loop shortly after, a slice at a time. The day's pack is brought up to date first.
    void clear();
    // Adds tiles for captures written to the day on show since its fill, at the end of the flow.
    void appendCaptures(const std::vector<std::string>& paths, FillErrors& errors);
    // Brings the page of the day folder `dayDir` up to date with its captures that came and went (`edits`,
    // as the catalogue applies them): tiles are made and removed in place, the others keep their pictures,
    // and where the page is scrolled to stays. Nothing is done while a fill runs or another day shows.
    void editCaptures(const std::string& dayDir, const std::vector<core::ListEdit>& edits,
                      FillErrors& errors);
    // The day folder `dayDir` went to the trash: its pack goes too.
    void forgetDay(const std::string& dayDir);

private:
    // What the page knows of each tile's capture beside the tile itself.
    struct Slot {
        std::string path;
        std::string name;
        std::optional<thumbcache::FileStamp> stamp;
        const thumbcache::PackEntry* known = nullptr; // pack_'s entry of the file, until its stamp is checked
        const thumbcache::PackEntry* entry = nullptr; // current in pack_
        QByteArray packed;                            // a fresh decode's bytes, until a pack holds them
        std::optional<thumbcache::PackEntry> written; // where writer_ holds the picture
        core::JpegScale scale = core::JpegScale::Full;
        QSize decoded, drawn;
        bool done = false; // the fill has handled the tile
        bool canGiveBack() const { return entry || written || !packed.isEmpty(); }
    };

    void startFill(const std::string& dir);
    bool makeTiles(std::size_t first, std::size_t last, std::uint64_t set);
    bool takePictures(std::size_t last, std::uint64_t set);
    void handOver();
    void apply(std::size_t index, TilePictureQueue::Result result);
    void settlePackEntry(Slot& slot, bool fromPack);
    tbi_thumb* makeTile(std::size_t index);
    TilePicture pictureOf(std::size_t index);
    void keepNearPictures();
    QRect viewArea() const;
    QRect nearArea() const;
    std::pair<std::size_t, std::size_t> tilesIn(const QRect& area) const;
    int clientWidth() const;
    QPoint flowPosition(std::size_t index, int width) const;
    QSize flowExtent(std::size_t count, int width) const;
    void fitRange(QSize extent);
    // Moves every tile to its place in the flow without scrolling, and fits the range to them.
    void reflow();
    enum class LetGo { Nothing, FarBytes };
    void feedPack(std::size_t last, LetGo letGo);
    void addToPack(Slot& slot);
    void writePack();
    void makeWall();
    void retireWall();
    void deleteRetiredTiles();

    QScrollArea* box_;
    Hooks hooks_;
    std::unique_ptr<thumbcache::ThumbnailCache> cache_;
    std::string day_; // the day folder's name
    std::unique_ptr<thumbcache::ThumbnailPack> pack_;
    // The day's next pack, written in file order as the fill goes once the pack is stale, so that a fresh
    // picture's bytes need not stay in memory; committed when the fill is over. fed_: the slots it has seen.
    std::unique_ptr<thumbcache::PackWriter> writer_;
    std::size_t fed_ = 0;
    std::unique_ptr<TilePictureQueue> queue_;
    std::vector<Slot> slots_;
    std::vector<tbi_thumb*> tiles_;
    FillErrors* errors_ = nullptr; // where a fill (or an append) collects its failures
    TJPEGImage* lastFile_ = nullptr;
    std::size_t cursor_ = 0; // the first tile in file order that may still wait for its picture
    bool packStale_ = false; // the pack lacks pictures the page holds, or holds files the day lost
    std::uint64_t tileSet_ = 0;
    std::uint64_t layoutRun_ = 0;
    QWidget* wall_ = nullptr;
    // Tile parents of days no longer shown, out of sight, their tiles deleted a few at a time.
    std::vector<QWidget*> retired_;
    QTimer* retiredDeleter_ = nullptr;
};
