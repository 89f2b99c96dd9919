// The thumbnail page on the offscreen platform: the fill of a generated day (tile order, settings, captions
// and pictures), the flow layout, a fill entered again or closed in its middle, a damaged capture among good
// ones, and hover and double-clicks through the page.
#include "controls/tbi_thumb.h"
#include "form_fixture.h"
#include "platform/cache/thumbnail_cache.h"
#include "platform/pictures/tile_picture_queue.h"
#include "ui/pages/thumbnail_fill.h"
#include "ui/pages/thumbnail_page.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <new>
#include <set>
#include <sys/stat.h>
#include <vector>

Q_DECLARE_METATYPE(std::vector<QPoint>)

namespace {

const std::string DayA = "2001-01-01";
const std::string DayB = "2001-01-02";

// Day A's captures in the order of the folder search (names compared without letter case).
const std::vector<std::string> NamesOfA = {".hidden.jpg", "08-00-00.jpg", "08-01-00.JPG", "09-00-00.jpg",
                                           "10-00-00.old.jpg"};
const QStringList CaptionsOfA = {"", "08:00:00", "08:01:00", "09:00:00", "10:00:00"};
int WidthOfA(std::size_t i) {
    return 64 + 8 * int(i);
}

// A baseline file whose rows all decode, followed by a second frame header: the decoder stops with an error
// after the picture.
QByteArray JpegFailingAfterItsRows(int w, int h) {
    QByteArray data = SolidJpeg(w, h);
    const qsizetype sof = data.indexOf(QByteArray("\xff\xc0", 2));
    const int length = (uchar(data[sof + 2]) << 8) | uchar(data[sof + 3]);
    data.insert(data.size() - 2, data.mid(sof, 2 + length));
    return data;
}

// The pictures the tiles draw.
std::vector<QImage> Drawn(const std::vector<tbi_thumb*>& tiles) {
    std::vector<QImage> pictures;
    for (const tbi_thumb* tile : tiles)
        pictures.push_back(tile->keptPicture().drawn);
    return pictures;
}

// A file's modification time, and setting it back.
timespec MTime(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}
void SetMTime(const std::string& path, timespec when) {
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

QString Text(const std::vector<QPoint>& points) {
    QStringList texts;
    for (const QPoint p : points)
        texts << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    return texts.join(' ');
}

} // namespace

class TestThumbnailPage : public QObject {
    Q_OBJECT

    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;

    QModelIndex Day(const std::string& day) const {
        for (int d = 0; d < form->TreeNodes->rowCount(form->TreeNodes->rootIndex()); ++d)
            if (form->NodePath(NodeAt(*form, d)) == store.path(day))
                return NodeAt(*form, d);
        return {};
    }
    QModelIndex Picture(const std::string& day, const std::string& name) const {
        const QModelIndex parent = Day(day);
        for (int c = 0; c < form->TreeNodes->rowCount(parent); ++c)
            if (form->NodePath(NodeAt(*form, parent.row(), c)) == store.path(day + "/" + name))
                return NodeAt(*form, parent.row(), c);
        return {};
    }
    std::vector<std::string> PathsIn(const std::string& day, const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(store.path(day + "/" + name));
        return paths;
    }
    // Selects the day and waits for nothing: the fill runs inside the selection.
    void Open(const std::string& day) { form->SelectNode(Day(day)); }

    // A form over a day of 150 small captures in `big`, its page three tiles wide and two rows high; the day
    // is not opened yet.
    bool ShowBigDay(TestStore& big) {
        for (int i = 0; i < 150; ++i)
            big.addCapture("2001-04-01/" +
                               QString::asprintf("%02d-%02d-00.jpg", i / 60, i % 60).toStdString(),
                           64 + i % 7, 48);
        form.reset();
        form = ShownForm(big, recorder);
        if (form)
            form->ScrollBox1->resize(456, 300);
        return form != nullptr;
    }
    // A double-click on the tile's body. QTest leaves the button down after it; the last release clears that,
    // so that later pointer moves are plain moves.
    void DoubleClick(tbi_thumb* tile) {
        QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(76, 50));
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(1, 1));
    }

private slots:
    void initTestCase() {
        for (std::size_t i = 0; i < NamesOfA.size(); ++i) // sizes tell the pictures apart
            store.addCapture(DayA + "/" + NamesOfA[i], WidthOfA(i), 48);
        store.addFile(DayA + "/notes.txt", "not a capture");
        for (int i = 0; i < 12; ++i)
            store.addCapture(DayB + "/1" + std::to_string(i / 10) + "-0" + std::to_string(i % 10) + "-00.jpg",
                             1920, 1080);
        store.addDay("2001-01-03");
    }
    void init() {
        recorder = Recorder();
        form = ShownForm(store, recorder);
        QVERIFY(form);
    }
    void cleanup() { form.reset(); }

    // One tile per capture of the folder, in search order, each set up like every other, with its caption and
    // its picture; FLoadingThumbs while the fill runs, each new tile made at its place in the rows.
    void fillsThePageWithTheDay() {
        std::set<bool> loadingSeen;
        std::vector<QPoint> placesSeen;
        EveryPass watch([&] {
            loadingSeen.insert(form->FLoadingThumbs);
            const std::vector<tbi_thumb*> tiles = Tiles(*form);
            for (std::size_t i = 0; i < tiles.size(); ++i)
                if (tiles[i]->pos() != QPoint(152 * int(i % 3), 1 + 137 * int(i / 3)))
                    placesSeen.push_back(tiles[i]->pos());
            return false;
        });
        form->ScrollBox1->resize(456, 600);
        Open(DayA);
        QVERIFY(loadingSeen == std::set<bool>{true});
        QVERIFY2(placesSeen.empty(), qPrintable(Text(placesSeen)));
        QVERIFY(!form->FLoadingThumbs);
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(Day(DayA)));

        const std::vector<tbi_thumb*> tiles = Tiles(*form);
        QCOMPARE(PathsOf(tiles), PathsIn(DayA, NamesOfA));
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const tbi_thumb& tile = *tiles[i];
            QCOMPARE(tile.size(), QSize(152, 137));
            QCOMPARE(
                QList<int>({tile.thumbwidth, tile.thumbheight, tile.hverge, tile.topverge, tile.bottomverge}),
                QList<int>({120, 90, 15, 5, 40}));
            QVERIFY(tile.isVisible());
            QVERIFY(bool(tile.OnDblClick));
            QVERIFY(tile.Ffnlabel);
            QCOMPARE(tile.Ffnlabel->text(), CaptionsOfA[int(i)]);
            QCOMPARE(QSize(tile.PictureWidth(), tile.PictureHeight()), QSize(WidthOfA(i), 48));
        }
        QVERIFY(recorder.errors.isEmpty());

        // Another day replaces every tile, and the old ones are deleted; a day without captures leaves the
        // page empty.
        const QPointer<tbi_thumb> old = Tiles(*form).back();
        Open(DayB);
        QTRY_VERIFY(old.isNull());
        QCOMPARE(Tiles(*form).size(), size_t(12));
        QCOMPARE(Tiles(*form).front()->PictureWidth(), 240);
        QVERIFY(Tiles(*form).front()->keptPicture().drawn.sizeInBytes() <= 64 * 1024);
        Open("2001-01-03");
        QVERIFY(Tiles(*form).empty());
        QVERIFY(form->TileParent()->children().isEmpty());
        QVERIFY(!form->FLoadingThumbs);
    }

    // The decoding ahead hands the pictures over in file order, whatever the number of workers; a file that
    // cannot be read comes with a message naming it and no picture. Only the last file is kept as loaded.
    void handsPicturesOverInFileOrder_data() {
        QTest::addColumn<int>("threads");
        QTest::newRow("on the calling thread") << 0;
        QTest::newRow("one worker") << 1;
        QTest::newRow("two workers") << 2;
    }
    void handsPicturesOverInFileOrder() {
        QFETCH(int, threads);
        std::vector<std::string> paths = PathsIn(DayA, NamesOfA);
        paths.insert(paths.begin() + 2, store.path(DayA + "/missing.jpg"));
        TilePictureQueue queue(paths, ThumbnailPage::TileFrame, threads);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const TilePictureQueue::Result result = queue.next();
            QCOMPARE(result.file.has_value(), i + 1 == paths.size());
            if (i == 2) {
                QCOMPARE(QString::fromStdString(result.error),
                         "Cannot open file " + TestStore::Native(paths[i]));
                QVERIFY(result.picture.isNull());
                continue;
            }
            QVERIFY(result.error.empty());
            QCOMPARE(result.picture.decoded.width(), WidthOfA(i < 2 ? i : i - 1));
        }
    }

    // Whatever the decode of one file throws, on a worker or on the calling thread, comes back as that file's
    // failure naming it, and the files after it are decoded as usual.
    void reportsWhatADecodeThrows_data() { handsPicturesOverInFileOrder_data(); }
    void reportsWhatADecodeThrows() {
        QFETCH(int, threads);
        const std::vector<std::string> paths = PathsIn(DayA, NamesOfA);
        const auto throwing = [&](const std::string& path, const core::Rect& frame, bool keepFile) {
            if (path == paths[1])
                throw std::bad_alloc();
            if (path == paths[3])
                throw 3; // not an exception class
            return TilePictureQueue::Decode(path, frame, keepFile);
        };
        TilePictureQueue queue(paths, ThumbnailPage::TileFrame, threads, throwing);
        QStringList errors;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const TilePictureQueue::Result result = queue.next();
            errors << QString::fromStdString(result.error);
            QCOMPARE(result.picture.isNull(), !result.error.empty());
        }
        QCOMPARE(errors, QStringList({"", "std::bad_alloc in " + TestStore::Native(paths[1]), "",
                                      "Unknown error in " + TestStore::Native(paths[3]), ""}));
    }

    // Rows hold as many whole tiles as the client width takes; below one tile's width every tile wraps and
    // the first row stays empty.
    void flowsTheTilesInRows_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<std::vector<QPoint>>("positions");
        QTest::newRow("456: three a row")
            << 456 << std::vector<QPoint>{{0, 1}, {152, 1}, {304, 1}, {0, 138}, {152, 138}};
        QTest::newRow("455: two a row")
            << 455 << std::vector<QPoint>{{0, 1}, {152, 1}, {0, 138}, {152, 138}, {0, 275}};
        QTest::newRow("152: one a row")
            << 152 << std::vector<QPoint>{{0, 1}, {0, 138}, {0, 275}, {0, 412}, {0, 549}};
        QTest::newRow("151: every tile wraps")
            << 151 << std::vector<QPoint>{{0, 138}, {0, 275}, {0, 412}, {0, 549}, {0, 686}};
    }
    void flowsTheTilesInRows() {
        QFETCH(int, width);
        QFETCH(std::vector<QPoint>, positions);
        Open(DayA);
        form->ScrollBox1->resize(width, 1000);
        std::vector<QPoint> placed;
        for (const tbi_thumb* tile : Tiles(*form))
            placed.push_back(tile->pos());
        QCOMPARE(Text(placed), Text(positions));
    }

    // A resize in the middle of a layout flows every tile for the new width, and the interrupted layout does
    // not go on with rows measured for the old one.
    void followsAResizeInTheMiddleOfALayout() {
        Open(DayB);
        form->ScrollBox1->resize(608, 2000); // four a row
        const std::uint64_t layouts = form->Thumbs->layoutRun();
        int passes = 0;
        EveryPass resizer([&] {
            if (form->Thumbs->layoutRun() == layouts || ++passes < 4)
                return false;
            form->ScrollBox1->resize(304, 2000); // two a row, from the fourth tile of a three-a-row layout
            return true;
        });
        form->ScrollBox1->resize(456, 2000);
        QCOMPARE(form->Thumbs->layoutRun(), layouts + 2);
        std::vector<QPoint> placed, twoARow;
        for (const tbi_thumb* tile : Tiles(*form)) {
            placed.push_back(tile->pos());
            twoARow.emplace_back(152 * (int(twoARow.size()) % 2), 1 + 137 * (int(twoARow.size()) / 2));
        }
        QCOMPARE(Text(placed), Text(twoARow));
    }

    // A day asked for while the tiles are laid out is refused, like one asked for during a fill: here the
    // layout runs inside the change to day B (the page switch resizes the page, which was resized while the
    // picture page showed), and day A clicked meanwhile must not end up selected while the page shows B.
    void refusesADayDuringALayout() {
        Open(DayA);
        form->SelectNode(Picture(DayA, "09-00-00.jpg"));
        QVERIFY(SizePicturePage(*form, form->ScrollBox2->size() + QSize(160, 0)));
        const std::uint64_t layouts = form->Thumbs->layoutRun();
        bool asked = false;
        EveryPass meddle([&] {
            if (form->Thumbs->layoutRun() == layouts || form->FLoadingThumbs)
                return false;
            form->SelectNode(Day(DayA));
            asked = true;
            return true;
        });
        Open(DayB);
        QVERIFY(asked);
        QCOMPARE(form->SelectedNode(), Day(DayB));
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(Day(DayB)));
        QCOMPARE(PathsOf(Tiles(*form)).size(), size_t(12));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
    }

    // A close while a resize lays the tiles out: the layout stops, and what the resize goes on to deliver
    // (here the picture page's redraw for Panel8, a capture having been shown during the layout) finds the
    // window closed and does nothing, though the picture object is gone.
    void closeDuringALayoutEndsEverything() {
        Open(DayB);
        const std::uint64_t layouts = form->Thumbs->layoutRun();
        bool closed = false;
        EveryPass closer([&] {
            if (form->Thumbs->layoutRun() == layouts)
                return false;
            form->SelectNode(Picture(DayB, "10-03-00.jpg"));
            form->close();
            closed = true;
            return true;
        });
        form->resize(form->size() + QSize(160, 80));
        QTRY_VERIFY(closed);
        QTest::qWait(20);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Picture->jpeg());
        QVERIFY(recorder.errors.isEmpty());
        QCOMPARE(recorder.trace.last(), QByteArray("close"));
    }

    // With more rows than the page shows, the vertical bar's width is left out of the rows, so that no
    // tile lies under it; a resize scrolls back to the top.
    void leavesRoomForTheScrollBar() {
        Open(DayB);
        form->ScrollBox1->resize(456 + 8, 300); // three tiles a row without the bar, two with it
        QTest::qWait(1);
        QVERIFY(form->ScrollBox1->verticalScrollBar()->isVisible());
        int right = 0;
        for (const tbi_thumb* tile : Tiles(*form))
            right = std::max(right, tile->geometry().right() + 1);
        QCOMPARE(right, 304);
        QVERIFY(right <= form->ScrollBox1->viewport()->width());
        QVERIFY(!form->ScrollBox1->horizontalScrollBar()->isVisible());

        form->ScrollBox1->verticalScrollBar()->setValue(200);
        QCOMPARE(form->ScrollBox1->verticalScrollBar()->value(), 200);
        form->ScrollBox1->resize(480, 300);
        QCOMPARE(form->ScrollBox1->verticalScrollBar()->value(), 0);
    }

    // A fill asked for while one runs (a capture of another day shown and double-clicked in its middle) is
    // refused: the running fill ends with its own day's tiles, each with its picture, and its day is current.
    void refusesAFillInsideAFill() {
        bool asked = false;
        EveryPass meddle([&] {
            if (Tiles(*form).size() < 2)
                return false;
            form->SelectNode(Picture(DayB, "10-03-00.jpg"));
            form->ImagePicDblClick();
            asked = true;
            return true;
        });
        Open(DayA);
        QVERIFY(asked);
        QCOMPARE(PathsOf(Tiles(*form)), PathsIn(DayA, NamesOfA));
        for (const tbi_thumb* tile : Tiles(*form))
            QVERIFY(tile->HasPicture());
        QVERIFY(!form->FLoadingThumbs);
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(Day(DayA)));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        QVERIFY(recorder.errors.isEmpty());

        // Once the fill is over, the same way back fills the page with the other day.
        form->SelectNode(Picture(DayB, "10-03-00.jpg"));
        form->ImagePicDblClick();
        QCOMPARE(Tiles(*form).size(), size_t(12));
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(Day(DayB)));
    }

    // A close in the middle of a fill stops it at once: the tiles and the picture object are gone, and
    // nothing of them is used afterwards.
    void stopsWhenClosedDuringAFill_data() {
        QTest::addColumn<bool>("allMade");
        QTest::newRow("while creating") << false;
        QTest::newRow("while the pictures come in") << true;
    }
    void stopsWhenClosedDuringAFill() {
        QFETCH(bool, allMade);
        EveryPass closer([&] {
            const std::size_t made = Tiles(*form).size();
            if (made < 3 || (made == 12) != allMade)
                return false;
            form->close();
            return true;
        });
        Open(DayB);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Picture->jpeg());
        QVERIFY(form->TileParent()->children().isEmpty());
        QVERIFY(!form->FLoadingThumbs);
        QVERIFY(recorder.errors.isEmpty());
        QVERIFY(recorder.trace.contains("close"));
    }

    // A capture that cannot be decoded does not stop the fill: its tile keeps its frame and whatever part
    // decoded, the later tiles get their pictures, and one message naming each such file follows the fill.
    // A file far larger than any capture (a picture followed by a 6 GiB hole) is refused unread.
    // Workers finish in any order; the list after a fill names the files in the page's order, and a long
    // list ends with how many more failed.
    void errorListFollowsFileOrder() {
        FillErrors errors;
        for (std::size_t position : {11, 2, 0, 7, 1, 3, 4, 5, 6, 8, 9, 10})
            errors.add(position, "f" + std::to_string(position));
        QCOMPARE(QString::fromStdString(errors.text()),
                 QString("f0\nf1\nf2\nf3\nf4\nf5\nf6\nf7\nf8\nf9\n(2 more files could not be shown)"));
    }

    void goesOnPastADamagedCapture() {
        TestStore damaged;
        damaged.addCapture("2001-02-01/08-00-00.jpg", 64, 48);
        damaged.addFile("2001-02-01/08-01-00.jpg", JpegFailingAfterItsRows(64, 48));
        damaged.addFile("2001-02-01/08-02-00.jpg", "\xff\xd8\xff\xe0 not a picture");
        damaged.addCapture("2001-02-01/08-03-00.jpg", 64, 48);
        damaged.addCapture("2001-02-01/08-04-00.jpg", 64, 48);
        QVERIFY(QFile::resize(TestStore::Native(damaged.path("2001-02-01/08-04-00.jpg")), qint64(6) << 30));
        form.reset();
        form = ShownForm(damaged, recorder);
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 0));

        const std::vector<tbi_thumb*> tiles = Tiles(*form);
        QCOMPARE(tiles.size(), size_t(5));
        QCOMPARE(QList<bool>({tiles[0]->HasPicture(), tiles[1]->HasPicture(), tiles[2]->HasPicture(),
                              tiles[3]->HasPicture(), tiles[4]->HasPicture()}),
                 QList<bool>({true, true, false, true, false}));
        QVERIFY(!form->FLoadingThumbs);
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(NodeAt(*form, 0)));
        QCOMPARE(recorder.errors.size(), 1);
        const QStringList lines = recorder.errors.front().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("JPEG error #") && lines[0].endsWith("/2001-02-01/08-01-00.jpg"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("JPEG error #") && lines[1].endsWith("/2001-02-01/08-02-00.jpg"),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], "Cannot open file " + TestStore::Native(damaged.path("2001-02-01/08-04-00.jpg")));
        form.reset();
    }

    // The tiles on screen are decoded before the others: asked for while the queue works through a day in
    // file order, they are made before the files ahead of them.
    void decodesTheTilesOnScreenFirst() {
        std::vector<std::string> paths;
        for (int round = 0; round < 4; ++round)
            for (const std::string& path :
                 PathsIn(DayB, {"10-00-00.jpg", "10-01-00.jpg", "10-02-00.jpg", "10-03-00.jpg",
                                "10-04-00.jpg", "10-05-00.jpg", "10-06-00.jpg", "10-07-00.jpg",
                                "10-08-00.jpg", "10-09-00.jpg", "11-00-00.jpg", "11-01-00.jpg"}))
                paths.push_back(path);
        TilePictureQueue queue(paths, ThumbnailPage::TileFrame, 1);
        queue.prioritise(40, 48);
        QVERIFY(QTest::qWaitFor([&] { return queue.take(47).has_value(); }, 30000));
        QVERIFY(!queue.take(20)); // the worker went to the tiles on screen first
        for (std::size_t i = 0; i + 1 < paths.size(); ++i)
            QCOMPARE(queue.next().picture.decoded.width(), 240);
    }

    // A day seen before is filled from its pack: a capture that has kept its size and time is not read again
    // (here it is garbage now, and its picture still shows), one whose time changed is decoded anew, and a
    // damaged capture is never cached: every visit names it again.
    void revisitsADayFromTheCache() {
        TestStore own;
        for (int i = 0; i < 6; ++i)
            own.addCapture("2001-03-01/0" + std::to_string(i) + "-00-00.jpg", 640 + 64 * i, 480);
        own.addDay("2001-03-02");
        form.reset();
        form = ShownForm(own, recorder);
        QVERIFY(form);
        const auto revisit = [&] {
            form->SelectNode(NodeAt(*form, 1));
            form->SelectNode(NodeAt(*form, 0));
        };
        form->SelectNode(NodeAt(*form, 0));
        const std::vector<QImage> first = Drawn(Tiles(*form));
        const thumbcache::ThumbnailCache cache(own.cacheFolder(), own.folder());
        QVERIFY(thumbcache::ThumbnailPack::Open(cache.packPath("2001-03-01"), ThumbnailPage::TileFrame));

        const std::string victim = own.path("2001-03-01/03-00-00.jpg");
        const timespec when = MTime(victim);
        const qint64 length = QFileInfo(TestStore::Native(victim)).size();
        own.addFile("2001-03-01/03-00-00.jpg", QByteArray(length, 'x'));
        SetMTime(victim, when);
        revisit();
        QCOMPARE(Drawn(Tiles(*form)), first);
        QVERIFY(recorder.errors.isEmpty());

        SetMTime(victim, timespec{when.tv_sec + 10, when.tv_nsec});
        revisit();
        QVERIFY(!Tiles(*form)[3]->HasPicture());
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY2(recorder.errors[0].endsWith("/2001-03-01/03-00-00.jpg"), qPrintable(recorder.errors[0]));
        revisit();
        QCOMPARE(recorder.errors.size(), 2);
        QCOMPARE(recorder.errors[1], recorder.errors[0]);
        std::vector<QImage> others = Drawn(Tiles(*form)), firstOthers = first;
        others.erase(others.begin() + 3);
        firstOthers.erase(firstOthers.begin() + 3);
        QCOMPARE(others, firstOthers);
        form.reset();
    }

    // A pack that is damaged is ignored: the day is decoded as on a first visit and the pack written anew.
    void rebuildsADamagedPack_data() {
        QTest::addColumn<int>("keep"); // bytes of the pack kept, the rest replaced by garbage
        QTest::newRow("garbage") << 0;
        QTest::newRow("cut short") << -1;
        QTest::newRow("damaged index") << -30;
    }
    void rebuildsADamagedPack() {
        QFETCH(int, keep);
        Open(DayA);
        const std::vector<QImage> first = Drawn(Tiles(*form));
        const thumbcache::ThumbnailCache cache(store.cacheFolder(), store.folder());
        QFile pack(TestStore::Native(cache.packPath(DayA)));
        QVERIFY(pack.open(QIODevice::ReadWrite));
        QByteArray bytes = pack.readAll();
        if (keep == -1)
            bytes.chop(bytes.size() / 2);
        else if (keep == 0)
            bytes.fill('\x5a');
        else
            bytes[bytes.size() + keep] = char(~bytes[bytes.size() + keep]);
        pack.resize(0);
        pack.write(bytes);
        pack.close();
        QVERIFY(!thumbcache::ThumbnailPack::Open(cache.packPath(DayA), ThumbnailPage::TileFrame));

        Open(DayB);
        Open(DayA);
        QCOMPARE(Drawn(Tiles(*form)), first);
        QVERIFY(recorder.errors.isEmpty());
        QVERIFY(thumbcache::ThumbnailPack::Open(cache.packPath(DayA), ThumbnailPage::TileFrame));
    }

    // A large day shows its first screenful before all its tiles are made; tiles far from the view keep no
    // picture once the fill is over, and get it back, exactly, when they are scrolled to.
    void showsTheFirstScreenfulFirst() {
        TestStore big;
        QVERIFY(ShowBigDay(big));
        const QRect screen(0, 0, 456, 300);
        std::size_t madeAtFirstScreenful = 0;
        EveryPass watch([&] {
            const std::vector<tbi_thumb*> tiles = Tiles(*form);
            if (tiles.size() < 6)
                return false;
            for (const tbi_thumb* tile : tiles)
                if (tile->geometry().intersects(screen) && !tile->HasPicture())
                    return false;
            madeAtFirstScreenful = tiles.size();
            return true;
        });
        form->SelectNode(NodeAt(*form, 0));
        QVERIFY(madeAtFirstScreenful > 0);
        QVERIFY2(madeAtFirstScreenful < 150, qPrintable(QString::number(madeAtFirstScreenful)));

        const std::vector<tbi_thumb*> tiles = Tiles(*form);
        QCOMPARE(tiles.size(), size_t(150));
        QVERIFY(tiles.front()->HasPicture());
        QVERIFY(!tiles.back()->HasPicture());
        QCOMPARE(tiles.back()->PictureWidth(), 64 + 149 % 7);
        form->ScrollBox1->verticalScrollBar()->setValue(form->ScrollBox1->verticalScrollBar()->maximum());
        QVERIFY(tiles.back()->HasPicture());
        QVERIFY(!tiles.front()->HasPicture());
        QCOMPARE(tiles.back()->keptPicture().drawn,
                 TilePictureQueue::Decode(tiles.back()->path, ThumbnailPage::TileFrame, false).picture.drawn);
        QVERIFY(recorder.errors.isEmpty());
        form.reset();
    }

    // On a first visit, a tile that let go of its picture during the fill gets it back, exactly, from the
    // pack being written when it is scrolled to, without its capture (gone meanwhile) being read again.
    void farTilesComeBackFromThePackBeingWritten() {
        TestStore big;
        QVERIFY(ShowBigDay(big));
        const int far = 75;
        QImage decoded, back;
        EveryPass watch([&] {
            const std::vector<tbi_thumb*> tiles = Tiles(*form);
            if (tiles.size() < 150 || tiles[120]->PictureWidth() <= 0)
                return false;
            decoded =
                TilePictureQueue::Decode(tiles[far]->path, ThumbnailPage::TileFrame, false).picture.drawn;
            QFile::remove(QString::fromStdString(tiles[far]->path));
            QScrollBar* bar = form->ScrollBox1->verticalScrollBar();
            bar->setValue(tiles[far]->y());
            back = tiles[far]->keptPicture().drawn;
            bar->setValue(0);
            return true;
        });
        form->SelectNode(NodeAt(*form, 0));
        QVERIFY(!decoded.isNull());
        QCOMPARE(back, decoded);
        form.reset();
    }

    // Double-clicks on tiles: with a day selected the tile's capture is selected and shown; with a capture
    // selected, another capture of the day is selected, and the selected one is shown again without a
    // change of selection; a tile that matches no node, or the root selected, does nothing.
    void doubleClicksShowTheCapture() {
        Open(DayA);
        std::vector<tbi_thumb*> tiles = Tiles(*form);
        DoubleClick(tiles[1]);
        QCOMPARE(QPersistentModelIndex(form->SelectedNode()),
                 QPersistentModelIndex(Picture(DayA, NamesOfA[1])));
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        QCOMPARE(form->Picture->currentPath(), store.path(DayA + "/" + NamesOfA[1]));

        form->ShowPage(TQnViewForm::ThumbPage);
        recorder.trace.clear();
        DoubleClick(tiles[1]);
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        QVERIFY2(recorder.trace.isEmpty(), recorder.trace.join(' ').constData()); // no change event

        form->ShowPage(TQnViewForm::ThumbPage);
        DoubleClick(tiles[3]);
        QCOMPARE(QPersistentModelIndex(form->SelectedNode()),
                 QPersistentModelIndex(Picture(DayA, NamesOfA[3])));
        QCOMPARE(form->Picture->currentPath(), store.path(DayA + "/" + NamesOfA[3]));

        form->SelectNode(form->TreeNodes->rootIndex());
        form->ShowPage(TQnViewForm::ThumbPage);
        DoubleClick(tiles[2]);
        QCOMPARE(QPersistentModelIndex(form->SelectedNode()),
                 QPersistentModelIndex(form->TreeNodes->rootIndex()));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
    }

    void doubleClickWithoutANodeDoesNothing() {
        store.addCapture(DayA + "/23-59-59.jpg"); // written after the tree was built: a tile, no node
        Open(DayA);
        store.remove(DayA + "/23-59-59.jpg");
        const std::vector<tbi_thumb*> tiles = Tiles(*form);
        QCOMPARE(tiles.back()->path, store.path(DayA + "/23-59-59.jpg"));
        DoubleClick(tiles.back());
        QCOMPARE(QPersistentModelIndex(form->SelectedNode()), QPersistentModelIndex(Day(DayA)));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));

        // The comparison is exact: a path that differs only in letter case matches nothing.
        form->thumbdblclick(tiles[1],
                            QFile::encodeName(TestStore::Native(tiles[1]->path).toUpper()).toStdString());
        QCOMPARE(QPersistentModelIndex(form->SelectedNode()), QPersistentModelIndex(Day(DayA)));
        QVERIFY(recorder.errors.isEmpty());
    }

    // The pointer over a tile of the page turns its outline black; leaving it turns it back.
    void outlinesTheTileUnderThePointer() {
        Open(DayA);
        form->ScrollBox1->resize(456, 300);
        const tbi_thumb* tile = Tiles(*form)[1];
        const QPoint inWindow = tile->mapTo(form.get(), QPoint(0, 0));
        const auto outline = [&] {
            const QImage shot = form->screen()->grabWindow(form->winId()).toImage();
            std::set<QRgb> colours;
            for (int x = 15; x < 137; ++x)
                colours.insert(shot.pixel(inWindow + QPoint(x, 5)) | 0xff000000);
            return colours;
        };
        QTest::mouseMove(form.get(), inWindow + QPoint(76 + 152, 50));
        QCOMPARE(outline(), std::set<QRgb>{tbi_thumb::FrameColour});
        QTest::mouseMove(form.get(), inWindow + QPoint(76, 50));
        QCOMPARE(outline(), std::set<QRgb>{tbi_thumb::HoverColour});
        QTest::mouseMove(form.get(), inWindow + QPoint(76 + 152, 50));
        QCOMPARE(outline(), std::set<QRgb>{tbi_thumb::FrameColour});
    }
};

QTEST_MAIN(TestThumbnailPage)
#include "tst_thumbnail_page.moc"
