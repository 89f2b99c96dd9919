// The picture page on the offscreen platform: placement and pixels of both display modes, the mode
// commands, redraw on resize, panning, the way back to the thumbnail page, and errors; and PicturePage on
// its own, without the window: where it places a capture, what a failed show leaves, and its pointer hooks.
#include "form_fixture.h"
#include "ui/pages/picture_page.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

Q_DECLARE_METATYPE(core::Rect)
Q_DECLARE_METATYPE(std::string)

namespace {

// Fixture captures: one per size, named by it.
const QSize Sizes[] = {{1024, 768},  {700, 500}, {790, 500},  {800, 500},
                       {2560, 1440}, {64, 48},   {3000, 700}, {900, 3000}};

std::string NameOf(QSize s) {
    return "2001-01-01/" + std::to_string(s.width()) + "x" + std::to_string(s.height()) + ".jpg";
}

// A PicturePage on a scroll box of `size` of its own, outside any window.
struct BarePage {
    QScrollArea box;
    TImageSurface* surface = new TImageSurface;
    PicturePage* page = nullptr;
    explicit BarePage(QSize size, PicturePage::Hooks hooks = {}) {
        box.setFrameShape(QFrame::NoFrame);
        box.setWidget(surface);
        box.resize(size);
        page = new PicturePage(&box, surface, std::move(hooks));
    }
};

} // namespace

class TestPicturePage : public QObject {
    Q_OBJECT

    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;

    // The picture node whose file is `name`.
    QModelIndex Node(const std::string& name) const {
        const CatalogueModel& model = *form->TreeNodes;
        for (int d = 0; d < model.rowCount(model.rootIndex()); ++d)
            for (int c = 0; c < model.rowCount(NodeAt(*form, d)); ++c)
                if (form->NodePath(NodeAt(*form, d, c)) == store.path(name))
                    return NodeAt(*form, d, c);
        return {};
    }
    void Show(const std::string& name) { form->SelectNode(Node(name)); }
    void SetMode(int mode) { (mode == 0 ? form->BOrg : form->BFit)->click(); }

private slots:
    void initTestCase() {
        for (const QSize s : Sizes)
            store.addCapture(NameOf(s), s.width(), s.height());
        store.addFile("2001-01-01/damaged.jpg", "\xff\xd8\xff\xe0 not a picture");
        store.addFile("2001-01-01/empty.jpg", "");
        store.addCapture("2001-01-01/removed.jpg");
        store.addCapture("2001-01-02/10-00-00.jpg");
    }
    void init() {
        recorder = Recorder();
        form = ShownForm(store, recorder);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(800, 600)));
    }
    void cleanup() { form.reset(); }

    // Fixed Size, 800 x 600, a 1024 x 768 capture: white field, black outline on the ring outside
    // R = (27, 20, 773, 580), the capture inside.
    void framedLayoutPixels() {
        Show(NameOf({1024, 768}));
        QCOMPARE(form->ImagePic->size(), QSize(800, 600));
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
        for (const QPoint p : {QPoint(26, 300), QPoint(773, 300), QPoint(400, 19), QPoint(400, 580),
                               QPoint(26, 19), QPoint(773, 580)})
            QCOMPARE(Pixel(*form, p.x(), p.y()), black);
        for (const QPoint p : {QPoint(25, 300), QPoint(774, 300), QPoint(400, 18), QPoint(400, 581),
                               QPoint(0, 0), QPoint(799, 599)})
            QCOMPARE(Pixel(*form, p.x(), p.y()), white);
        for (const QPoint p : {QPoint(27, 20), QPoint(772, 579), QPoint(400, 300)})
            QVERIFY(IsCapture(Pixel(*form, p.x(), p.y())));
        QCOMPARE(form->Picture->currentPath(), store.path(NameOf({1024, 768})));
    }

    // Where each capture lands at 800 x 600; an empty R means a one-to-one copy without frame.
    void placement_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<core::Rect>("framed");
        QTest::newRow("fixed, 1024x768")
            << 1 << QSize(1024, 768) << QSize(800, 600) << core::Rect{27, 20, 773, 580};
        QTest::newRow("original, smaller")
            << 0 << QSize(700, 500) << QSize(800, 600) << core::Rect{50, 50, 750, 550};
        QTest::newRow("original, smaller than the box, not the target")
            << 0 << QSize(790, 500) << QSize(800, 600) << core::Rect{20, 59, 780, 540};
        QTest::newRow("original, as wide as the box")
            << 0 << QSize(800, 500) << QSize(800, 500) << core::Rect{};
        QTest::newRow("original, 2560x1440") << 0 << QSize(2560, 1440) << QSize(2560, 1440) << core::Rect{};
    }
    void placement() {
        QFETCH(int, mode);
        QFETCH(QSize, capture);
        QFETCH(QSize, imageSize);
        QFETCH(core::Rect, framed);
        SetMode(mode);
        Show(NameOf(capture));
        QCOMPARE(form->ImagePic->size(), imageSize);
        QCOMPARE(form->ImagePic->surface().size(), imageSize);
        if (framed == core::Rect{}) {
            // Drawn one to one from the top-left corner, the surface as large as the capture.
            QVERIFY(IsCapture(Pixel(*form, 0, 0)));
            QVERIFY(IsCapture(Pixel(*form, imageSize.width() - 1, imageSize.height() - 1)));
        } else {
            const int midY = (framed.top + framed.bottom) / 2;
            QCOMPARE(Pixel(*form, framed.left - 1, midY), qRgb(0, 0, 0));
            QCOMPARE(Pixel(*form, framed.right, midY), qRgb(0, 0, 0));
            QVERIFY(IsCapture(Pixel(*form, framed.left, framed.top)));
            QVERIFY(IsCapture(Pixel(*form, framed.right - 1, framed.bottom - 1)));
            QCOMPARE(Pixel(*form, framed.left - 2, midY), qRgb(255, 255, 255));
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // The surface holds what the page shows and no more: a wide capture, then a tall one, then a small one
    // (framed in the page) each leave a surface of their own size, not the largest width and height met.
    void surfaceFollowsWhatIsShown() {
        SetMode(0);
        const QRgb white = qRgb(255, 255, 255);
        for (const QSize capture : {QSize(3000, 700), QSize(900, 3000), QSize(64, 48)}) {
            Show(NameOf(capture));
            const QSize shown = capture.width() < 800 ? QSize(800, 600) : capture;
            QCOMPARE(form->ImagePic->size(), shown);
            QCOMPARE(form->ImagePic->surface().size(), shown);
            QCOMPARE(IsCapture(Pixel(*form, 0, 0)), shown == capture);
            QCOMPARE(IsCapture(Pixel(*form, shown.width() - 1, shown.height() - 1)), shown == capture);
            if (shown != capture)
                QCOMPARE(Pixel(*form, 0, 0), white);
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // Each control of a mode sets the mode and all six marks; on the picture page it redraws.
    void modeCommands_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("mode");
        QTest::newRow("BOrg") << "BOrg" << 0;
        QTest::newRow("MOrg") << "MOrg" << 0;
        QTest::newRow("PMOrg") << "PMOrg" << 0;
        QTest::newRow("BFit") << "BFit" << 1;
        QTest::newRow("MFit") << "MFit" << 1;
        QTest::newRow("PMFit") << "PMFit" << 1;
    }
    void modeCommands() {
        QFETCH(QString, control);
        QFETCH(int, mode);
        SetMode(1 - mode);
        Show(NameOf({2560, 1440}));
        if (auto* button = form->findChild<QToolButton*>(control))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            form->findChild<QAction*>(control)->trigger();
        QCOMPARE(int(form->Picture->viewMode()), mode);
        QCOMPARE(form->BOrg->isChecked(), mode == 0);
        QCOMPARE(form->MOrg->isChecked(), mode == 0);
        QCOMPARE(form->PMOrg->isChecked(), mode == 0);
        QCOMPARE(form->BFit->isChecked(), mode == 1);
        QCOMPARE(form->MFit->isChecked(), mode == 1);
        QCOMPARE(form->PMFit->isChecked(), mode == 1);
        QCOMPARE(form->ImagePic->size(), mode == 0 ? QSize(2560, 1440) : QSize(800, 600));
        // The framed layout fills the box exactly: no scroll bars, positions back at 0.
        QTRY_COMPARE(form->ScrollBox2->horizontalScrollBar()->isVisible(), mode == 0);
        QTRY_COMPARE(form->ScrollBox2->verticalScrollBar()->isVisible(), mode == 0);
    }

    // A mode command on the thumbnail page changes only the mode and its marks.
    void modeCommandOnThumbnailPage() {
        Show(NameOf({2560, 1440}));
        form->ImagePicDblClick();
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        form->BOrg->click();
        QCOMPARE(int(form->Picture->viewMode()), 0);
        QCOMPARE(form->ImagePic->size(), QSize(800, 600));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
    }

    // A resize redraws in Fixed Size only.
    void resizeRedraws_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("after");
        QTest::newRow("fixed") << 1 << QSize(700, 500);
        QTest::newRow("original") << 0 << QSize(800, 600);
    }
    void resizeRedraws() {
        QFETCH(int, mode);
        QFETCH(QSize, after);
        SetMode(mode);
        Show(NameOf({64, 48}));
        QVERIFY(SizePicturePage(*form, QSize(700, 500)));
        QCOMPARE(form->ImagePic->size(), after);
    }

    // A page squeezed to no height, and an empty capture on a tiny page, draw nothing and fail nothing.
    void degeneratePages_data() {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<std::string>("capture");
        QTest::newRow("no height") << QSize(300, 0) << NameOf({1024, 768});
        QTest::newRow("empty capture, tiny page") << QSize(300, 30) << std::string("2001-01-01/empty.jpg");
        QTest::newRow("capture on a tiny page") << QSize(300, 30) << NameOf({64, 48});
    }
    void degeneratePages() {
        QFETCH(QSize, page);
        QFETCH(std::string, capture);
        Show(NameOf({64, 48}));
        QVERIFY(SizePicturePage(*form, page)); // redraws the shown capture in the squeezed page
        Show(capture);
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(" / ")));
        QCOMPARE(form->Picture->currentPath(), store.path(capture));
        QCOMPARE(form->ImagePic->size(), page);
    }

    // Errors reach the default handling; the current picture stays the last one shown.
    void errors_data() {
        QTest::addColumn<std::string>("capture");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged") << std::string("2001-01-01/damaged.jpg") << "JPEG error #";
        QTest::newRow("removed") << std::string("2001-01-01/removed.jpg") << "Cannot open file ";
        QTest::newRow("empty") << std::string("2001-01-01/empty.jpg") << "JPEG error #";
    }
    void errors() {
        QFETCH(std::string, capture);
        QFETCH(QString, message);
        Show(NameOf({64, 48}));
        store.remove("2001-01-01/removed.jpg");
        Show(capture);
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY2(recorder.errors[0].startsWith(message), qPrintable(recorder.errors[0]));
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        QCOMPARE(form->Picture->currentPath(), store.path(NameOf({64, 48})));
        store.addCapture("2001-01-01/removed.jpg");
    }

    // A press at X = 400 with the position at 100: moves to 250, 401 and 398 give 200, 100 and 101;
    // a long move stops at the end of the range.
    void panning_data() {
        QTest::addColumn<int>("moveTo");
        QTest::addColumn<int>("position");
        QTest::newRow("left by 150") << 250 << 200;
        QTest::newRow("right by 1") << 401 << 100;
        QTest::newRow("left by 2") << 398 << 101;
        QTest::newRow("far left") << -10000 << -1;
        QTest::newRow("far right") << 10000 << 0;
    }
    void panning() {
        QFETCH(int, moveTo);
        QFETCH(int, position);
        SetMode(0);
        Show(NameOf({2560, 1440}));
        QScrollBar* bar = form->ScrollBox2->horizontalScrollBar();
        bar->setValue(100);
        form->ImagePicMouseDown(Qt::LeftButton, {}, 400, 10);
        form->ImagePicMouseMove({}, moveTo, 10);
        QCOMPARE(bar->value(), position < 0 ? bar->maximum() : position);
        form->ImagePicMouseUp(Qt::LeftButton, {}, moveTo, 10);
        form->ImagePicMouseMove({}, 0, 10);
        QCOMPARE(bar->value(), position < 0 ? bar->maximum() : position);
    }

    // The same through the control's mouse events.
    void panningByMouse() {
        SetMode(0);
        Show(NameOf({2560, 1440}));
        QScrollBar* bar = form->ScrollBox2->verticalScrollBar();
        bar->setValue(100);
        QTest::mousePress(form->ImagePic, Qt::LeftButton, {}, QPoint(300, 400));
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 250), form->ImagePic->mapToGlobal(QPointF(300, 250)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(form->ImagePic, &move);
        QCOMPARE(bar->value(), 200);
        QTest::mouseRelease(form->ImagePic, Qt::LeftButton, {}, QPoint(300, 250));
        QVERIFY(!form->Picture->dragging());
    }

    // A right click opens the pop-up menu after its release, so no drag is left behind.
    void rightClickOpensPopup() {
        Show(NameOf({64, 48}));
        QTest::mouseClick(form->ImagePic, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(form->PopupMenu1->isVisible());
        QVERIFY(!form->Picture->dragging());
        form->PopupMenu1->hide();
    }

    // Back to the thumbnail page: from a capture of another day the page is refilled and that day becomes
    // FCurrentDay; with the root selected, FCurrentDay is selected again.
    void doubleClickBack() {
        Show("2001-01-02/10-00-00.jpg");
        QVERIFY(!form->FCurrentDay.isValid());
        QTest::mouseDClick(form->ImagePic, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(NodeAt(*form, 1)));
        QCOMPARE(form->SelectedNode(), Node("2001-01-02/10-00-00.jpg"));
        QVERIFY(!form->Picture->dragging());

        form->SelectNode(form->TreeNodes->rootIndex());
        Show(NameOf({64, 48}));
        form->SelectNode(form->TreeNodes->rootIndex());
        form->ImagePicDblClick();
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 1));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
    }

    // Where the page places each capture at 800 x 600, in surface pixels: Original Size at the capture's own
    // size unless the capture fits inside the page, where it is framed as in Fixed Size.
    void pageArea_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QRect>("area");
        QTest::newRow("fixed, 1024x768") << 1 << QSize(1024, 768) << QRect(27, 20, 746, 560);
        QTest::newRow("original, smaller") << 0 << QSize(700, 500) << QRect(50, 50, 700, 500);
        QTest::newRow("original, as wide as the box") << 0 << QSize(800, 500) << QRect(0, 0, 800, 500);
        QTest::newRow("original, 2560x1440") << 0 << QSize(2560, 1440) << QRect(0, 0, 2560, 1440);
    }
    void pageArea() {
        QFETCH(int, mode);
        QFETCH(QSize, capture);
        QFETCH(QRect, area);
        BarePage bare(QSize(800, 600));
        bare.page->setViewMode(PicturePage::ViewMode(mode));
        bare.page->show(store.path(NameOf(capture)));
        QCOMPARE(bare.page->currentPath(), store.path(NameOf(capture)));
        QCOMPARE(bare.page->pictureSize(), capture);
        QCOMPARE(bare.page->pictureArea(), std::optional<QRect>(area));
        QVERIFY(IsCapture(bare.surface->surface().pixel(area.topLeft())));
        QVERIFY(IsCapture(bare.surface->surface().pixel(area.bottomRight())));
    }

    // A show that fails throws and leaves the capture shown before as the current one; after release()
    // nothing is shown and there is no picture object.
    void pageFailedShowAndRelease() {
        BarePage bare(QSize(800, 600));
        bare.page->show(store.path(NameOf({64, 48})));
        bool thrown = false;
        try {
            bare.page->show(store.path("2001-01-01/damaged.jpg"));
        } catch (const std::exception&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(bare.page->currentPath(), store.path(NameOf({64, 48})));
        bare.page->release();
        QVERIFY(!bare.page->jpeg());
        bare.page->show(store.path(NameOf({1024, 768})));
        QCOMPARE(bare.page->currentPath(), store.path(NameOf({64, 48})));
        QVERIFY(!bare.page->pictureArea());
    }

    // The pointer's hooks: the top row reports itself, and moves report their height in the view only while
    // no drag is under way.
    void pagePointerHooks() {
        int topRow = 0;
        std::vector<int> moves;
        PicturePage::Hooks hooks;
        hooks.topRowReached = [&] { ++topRow; };
        hooks.pointerMoved = [&](int y) { moves.push_back(y); };
        BarePage bare(QSize(800, 600), std::move(hooks));
        bare.page->show(store.path(NameOf({1024, 768})));
        bare.page->mouseMove(10, 0);
        bare.page->mouseMove(10, 300);
        bare.page->mouseDown(10, 300);
        bare.page->mouseMove(10, 0);
        bare.page->mouseMove(10, 200);
        QVERIFY(bare.page->dragging());
        bare.page->mouseUp();
        bare.page->mouseMove(10, 100);
        QCOMPARE(topRow, 2);
        QCOMPARE(moves, (std::vector<int>{0, 300, 100}));
    }
};

QTEST_MAIN(TestPicturePage)
#include "tst_picture_page.moc"
