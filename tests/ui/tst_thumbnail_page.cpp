// The thumbnail page on the offscreen platform: the fill of a generated day (tile order, settings, captions
// and pictures), the flow layout, a fill entered again or closed in its middle, a damaged capture among good
// ones, and hover and double-clicks through the page.
#include "controls/tbi_thumb.h"
#include "form_fixture.h"
#include "ui/thumbnail_fill.h"

#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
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

std::vector<tbi_thumb*> Tiles(const TQnViewForm& form) {
    std::vector<tbi_thumb*> tiles;
    for (QObject* child : form.TileParent()->children())
        if (auto* tile = qobject_cast<tbi_thumb*>(child))
            tiles.push_back(tile);
    return tiles;
}

std::vector<std::string> PathsOf(const std::vector<tbi_thumb*>& tiles) {
    std::vector<std::string> paths;
    for (const tbi_thumb* tile : tiles)
        paths.push_back(tile->path);
    return paths;
}

// Runs `step` at every pass of the event loop (a fill processes messages after each tile) until it returns
// true.
class EveryPass : public QObject {
public:
    explicit EveryPass(std::function<bool()> step) : step_(std::move(step)) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (step_())
                timer_.stop();
        });
        timer_.start();
    }

private:
    std::function<bool()> step_;
    QTimer timer_;
};

// A baseline file whose rows all decode, followed by a second frame header: the decoder stops with an error
// after the picture.
QByteArray JpegFailingAfterItsRows(int w, int h) {
    QByteArray data = SolidJpeg(w, h);
    const qsizetype sof = data.indexOf(QByteArray("\xff\xc0", 2));
    const int length = (uchar(data[sof + 2]) << 8) | uchar(data[sof + 3]);
    data.insert(data.size() - 2, data.mid(sof, 2 + length));
    return data;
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
    // its picture; FLoadingThumbs while the fill runs, with the new tiles stacked at (0, 1) until the layout.
    void fillsThePageWithTheDay() {
        std::set<bool> loadingSeen;
        std::vector<QPoint> stackedSeen;
        const std::uint64_t layouts = form->FLayoutRun;
        EveryPass watch([&] {
            loadingSeen.insert(form->FLoadingThumbs);
            if (form->FLayoutRun == layouts)
                for (const tbi_thumb* tile : Tiles(*form))
                    stackedSeen.push_back(tile->pos());
            return false;
        });
        Open(DayA);
        QVERIFY(loadingSeen == std::set<bool>{true});
        QVERIFY(!stackedSeen.empty());
        QVERIFY(
            std::all_of(stackedSeen.begin(), stackedSeen.end(), [](QPoint p) { return p == QPoint(0, 1); }));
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

        // Another day replaces every tile; a day without captures leaves the page empty.
        Open(DayB);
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
        TilePictureQueue queue(paths, core::Rect{15, 5, 137, 97}, threads);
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
        const std::uint64_t layouts = form->FLayoutRun;
        int passes = 0;
        EveryPass resizer([&] {
            if (form->FLayoutRun == layouts || ++passes < 4)
                return false;
            form->ScrollBox1->resize(304, 2000); // two a row, from the fourth tile of a three-a-row layout
            return true;
        });
        form->ScrollBox1->resize(456, 2000);
        QCOMPARE(form->FLayoutRun, layouts + 2);
        std::vector<QPoint> placed, twoARow;
        for (const tbi_thumb* tile : Tiles(*form)) {
            placed.push_back(tile->pos());
            twoARow.emplace_back(152 * (int(twoARow.size()) % 2), 1 + 137 * (int(twoARow.size()) / 2));
        }
        QCOMPARE(Text(placed), Text(twoARow));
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

    // A close in the middle of a fill stops it at once: the tiles and ViewJpeg are gone, and nothing of them
    // is used afterwards.
    void stopsWhenClosedDuringAFill_data() {
        QTest::addColumn<bool>("whileLayingOut");
        QTest::newRow("while creating") << false;
        QTest::newRow("while laying out") << true;
    }
    void stopsWhenClosedDuringAFill() {
        QFETCH(bool, whileLayingOut);
        const std::uint64_t layouts = form->FLayoutRun;
        EveryPass closer([&] {
            const bool layingOut = form->FLayoutRun != layouts;
            if (Tiles(*form).size() < 3 || layingOut != whileLayingOut)
                return false;
            form->close();
            return true;
        });
        Open(DayB);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->ViewJpeg);
        QVERIFY(form->TileParent()->children().isEmpty());
        QVERIFY(!form->FLoadingThumbs);
        QVERIFY(recorder.errors.isEmpty());
        QVERIFY(recorder.trace.contains("close"));
    }

    // A capture that cannot be decoded does not stop the fill: its tile keeps its frame and whatever part
    // decoded, the later tiles get their pictures, and one message naming each such file follows the fill.
    void goesOnPastADamagedCapture() {
        TestStore damaged;
        damaged.addCapture("2001-02-01/08-00-00.jpg", 64, 48);
        damaged.addFile("2001-02-01/08-01-00.jpg", JpegFailingAfterItsRows(64, 48));
        damaged.addFile("2001-02-01/08-02-00.jpg", "\xff\xd8\xff\xe0 not a picture");
        damaged.addCapture("2001-02-01/08-03-00.jpg", 64, 48);
        form.reset();
        form = ShownForm(damaged, recorder);
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 0));

        const std::vector<tbi_thumb*> tiles = Tiles(*form);
        QCOMPARE(tiles.size(), size_t(4));
        QCOMPARE(QList<bool>({tiles[0]->HasPicture(), tiles[1]->HasPicture(), tiles[2]->HasPicture(),
                              tiles[3]->HasPicture()}),
                 QList<bool>({true, true, false, true}));
        QVERIFY(!form->FLoadingThumbs);
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(NodeAt(*form, 0)));
        QCOMPARE(recorder.errors.size(), 1);
        const QStringList lines = recorder.errors.front().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("JPEG error #") && lines[0].endsWith("/2001-02-01/08-01-00.jpg"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("JPEG error #") && lines[1].endsWith("/2001-02-01/08-02-00.jpg"),
                 qPrintable(lines[1]));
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
        QCOMPARE(form->FCurrentPicture, store.path(DayA + "/" + NamesOfA[1]));

        form->ShowPage(TQnViewForm::ThumbPage);
        recorder.trace.clear();
        DoubleClick(tiles[1]);
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        QVERIFY2(recorder.trace.isEmpty(), recorder.trace.join(' ').constData()); // no change event

        form->ShowPage(TQnViewForm::ThumbPage);
        DoubleClick(tiles[3]);
        QCOMPARE(QPersistentModelIndex(form->SelectedNode()),
                 QPersistentModelIndex(Picture(DayA, NamesOfA[3])));
        QCOMPARE(form->FCurrentPicture, store.path(DayA + "/" + NamesOfA[3]));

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
