// The review modes on the offscreen platform: Next and Previous over generated trees, the slide show's
// switch, ticks and error handling, full screen's state changes, the floating panel's slide and reveals.
#include "form_fixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// A store from a written tree: days separated by spaces, each "Day:" followed by its captures separated by
// commas ("A:a1,a2 B: C:c1"). A capture "x" is the file x.jpg, captioned "x".
std::unique_ptr<TestStore> StoreOf(const QString& tree) {
    auto store = std::make_unique<TestStore>();
    for (const QString& day : tree.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = day.section(QLatin1Char(':'), 0, 0);
        store->addDay(name.toStdString());
        for (const QString& capture :
             day.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            store->addCapture(name.toStdString() + "/" + capture.toStdString() + ".jpg");
    }
    return store;
}

// Nodes by name: "R" for the root, otherwise the caption.
QString NameOf(const TQnViewForm& form, const QModelIndex& node) {
    return form.NodeLevel(node) == core::RootLevel ? QStringLiteral("R") : node.data().toString();
}

QModelIndex NodeNamed(const TQnViewForm& form, const QString& name) {
    const core::Catalogue& catalogue = form.TreeNodes->catalogue();
    for (std::size_t i = 0; i < catalogue.nodeCount(); ++i) {
        const QModelIndex node = form.TreeNodes->indexOf(catalogue.nodeAt(i));
        if (NameOf(form, node) == name)
            return node;
    }
    return {};
}

QString Selected(const TQnViewForm& form) {
    return NameOf(form, form.SelectedNode());
}

// The form shown, with services changed by `adjust` before it is made.
std::unique_ptr<TQnViewForm> ShownWith(const TestStore& store, Recorder& r,
                                       const std::function<void(FormServices&)>& adjust) {
    FormServices services = RecordingServices(store, r);
    adjust(services);
    auto form = std::make_unique<TQnViewForm>(services);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) ||
        !QTest::qWaitFor([&] { return !form->Timer1->enabled(); }, 5000))
        return nullptr;
    return form;
}

QList<QWidget*> HiddenInFullScreen(const TQnViewForm& f) {
    return {f.BarBands, f.BevelHorzSpace, f.connPanel, f.Splitter1, f.StatusBar1};
}

} // namespace

class TestReview : public QObject {
    Q_OBJECT

    Recorder recorder;
    QPoint cursor{400, 300};

    std::unique_ptr<TQnViewForm> Shown(const TestStore& store) {
        recorder = Recorder();
        return ShownWith(store, recorder,
                         [this](FormServices& s) { s.cursorPos = [this] { return cursor; }; });
    }

private slots:
    // Next and Previous from every node of each tree: the worked example and the edge-case trees.
    void steps_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        const auto rows = [](const char* tree, std::initializer_list<std::array<const char*, 3>> cases) {
            for (const auto& [selected, next, previous] : cases)
                QTest::addRow("%s | %s", tree, selected) << tree << selected << next << previous;
        };
        rows("A:a1,a2 B: C:c1", {{"R", "a1", "c1"},
                                 {"A", "a1", "c1"},
                                 {"a1", "a2", "c1"},
                                 {"a2", "B", "a1"},
                                 {"B", "c1", "a2"},
                                 {"C", "c1", "a2"},
                                 {"c1", "a1", "B"}});
        rows("A:p1,p2,p3", {{"R", "p1", "p3"}, {"A", "p1", "p3"}, {"p1", "p2", "p3"}, {"p3", "p1", "p2"}});
        rows("A:a1 B: D:", {{"R", "a1", "D"}, {"a1", "B", "D"}, {"B", "a1", "a1"}, {"D", "a1", "a1"}});
        // The first day has no pictures: the forward wrap lands on the first picture in tree order.
        rows("A: B:b1", {{"R", "A", "b1"}, {"A", "b1", "b1"}, {"B", "b1", "b1"}, {"b1", "b1", "A"}});
        // No picture at all: the forward wrap lands on the first day.
        rows("A: B:", {{"R", "A", "B"}, {"A", "A", "B"}, {"B", "A", "B"}});
        rows("A:a1 B:b1", {{"A", "a1", "b1"}, {"B", "b1", "a1"}, {"b1", "a1", "a1"}});
    }
    void steps() {
        QFETCH(QString, tree);
        QFETCH(QString, selected);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        const auto store = StoreOf(tree);
        const auto form = Shown(*store);
        QVERIFY(form);
        for (const auto& [step, expected] :
             {std::pair{&TQnViewForm::BNextClick, next}, std::pair{&TQnViewForm::BPrevClick, previous}}) {
            form->SelectNode(NodeNamed(*form, selected));
            QCOMPARE(Selected(*form), selected);
            (form.get()->*step)();
            QCOMPARE(Selected(*form), expected);
            // The tree's change event shows what was selected.
            const int level = form->NodeLevel(form->SelectedNode());
            if (level == core::PictureLevel)
                QCOMPARE(form->Picture->currentPath(), form->NodePath(form->SelectedNode()));
            if (level != core::RootLevel)
                QCOMPARE(form->ActivePageName(),
                         QLatin1String(level == core::PictureLevel ? TQnViewForm::PicturePage
                                                                   : TQnViewForm::ThumbPage));
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // During a fill the tree refuses day nodes: a step to a day has no effect, a step to a picture shows it.
    void stepsDuringFill() {
        const auto store = StoreOf("A:a1,a2 B: C:c1");
        const auto form = Shown(*store);
        QVERIFY(form);
        form->SelectNode(NodeNamed(*form, "a2"));
        form->FLoadingThumbs = true;
        form->BNextClick();
        QCOMPARE(Selected(*form), QStringLiteral("a2"));
        form->BPrevClick();
        QCOMPARE(Selected(*form), QStringLiteral("a1"));
        QCOMPARE(form->Picture->currentPath(), store->path("A/a1.jpg"));
        form->FLoadingThumbs = false;
        QVERIFY(recorder.errors.isEmpty());
    }

    // The switch flips the master and copies it; the timer runs exactly while the show plays. Switching
    // on does not step at once; each tick is one Next step, and the show never stops on a day with pictures.
    void slideShow() {
        const auto store = StoreOf("A:a1,a2 B: C:c1");
        const auto form = Shown(*store);
        QVERIFY(form);
        QCOMPARE(ShowMarks(*form), AllOff);
        QCOMPARE(form->Timerhd->interval(), 1500);
        form->BHuandengClick();
        QCOMPARE(ShowMarks(*form), AllOn);
        QVERIFY(form->Timerhd->enabled());
        QCoreApplication::processEvents();
        QCOMPARE(Selected(*form), QStringLiteral("R"));

        QStringList visited;
        for (int tick = 0; tick < 6; ++tick) {
            emit form->Timerhd->timeout();
            visited << Selected(*form);
        }
        QCOMPARE(visited, QStringList({"a1", "a2", "B", "c1", "a1", "a2"}));
        QVERIFY(form->Timerhd->enabled());

        form->BHuandengClick();
        QCOMPARE(ShowMarks(*form), AllOff);
        QVERIFY(!form->Timerhd->enabled());
        QVERIFY(recorder.errors.isEmpty());
    }

    // A double-click on the picture while the show plays switches it off and shows the thumbnail page.
    void doubleClickStopsShow() {
        const auto store = StoreOf("A:a1,a2");
        const auto form = Shown(*store);
        QVERIFY(form);
        form->SelectNode(NodeNamed(*form, "a1"));
        form->BHuandengClick();
        form->ImagePicDblClick();
        QCOMPARE(ShowMarks(*form), AllOff);
        QVERIFY(!form->Timerhd->enabled());
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::ThumbPage));
    }

    // Damaged captures during the show: while the error box is open (the recorder runs ticks and another
    // error from inside it, as the box's event loop would) the show does not step and no second box
    // opens. After the box closes the show goes on, one box at a time.
    void slideShowErrorsDoNotPileUp() {
        TestStore store;
        for (const char* name : {"A/bad1.jpg", "A/bad2.jpg"})
            store.addFile(name, "\xff\xd8\xff\xe0 not a picture");
        recorder = Recorder();
        TQnViewForm* shown = nullptr;
        QStringList selectedWhileOpen;
        int boxes = 0;
        const auto form = ShownWith(store, recorder, [&](FormServices& s) {
            s.showError = [&](QWidget*, const QString& message) {
                ++boxes;
                recorder.errors << message;
                for (int tick = 0; tick < 3; ++tick) {
                    shown->TimerhdTimer();
                    selectedWhileOpen << Selected(*shown);
                }
                shown->Guarded([] { throw std::runtime_error("second error"); });
            };
        });
        QVERIFY(form);
        shown = form.get();
        form->BHuandengClick();
        form->TimerhdTimer();
        QCOMPARE(boxes, 1);
        QCOMPARE(selectedWhileOpen, QStringList({"bad1", "bad1", "bad1"}));
        QVERIFY(recorder.trace.contains("error not shown: second error"));
        QVERIFY(!form->FErrorBoxOpen);

        form->TimerhdTimer();
        QCOMPARE(boxes, 2);
        QCOMPARE(Selected(*form), QStringLiteral("bad2"));
        QCOMPARE(ShowMarks(*form), AllOn);
        QVERIFY(form->Timerhd->enabled());
    }

    // Entering and leaving: marks, style, bounds, hidden controls, pop-up mode items, the panel, timers.
    // Leaving restores the saved bounds also after a resize in full screen.
    void enterAndLeave() {
        const auto store = StoreOf("A:a1");
        const auto form = Shown(*store);
        QVERIFY(form);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect outer = form->frameGeometry(), client = form->geometry();
        const int treeWidth = form->connPanel->width();

        form->BFullClick();
        QCOMPARE(FullScreenMarks(*form), AllOn);
        QVERIFY(form->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        QVERIFY(form->isVisible());
        QCOMPARE(form->geometry(), screen);
        QCOMPARE(QRect(form->FSavedLeft, form->FSavedTop, form->FSavedWidth, form->FSavedHeight), outer);
        for (QWidget* control : HiddenInFullScreen(*form))
            QVERIFY2(control->isHidden(), qPrintable(control->objectName()));
        QVERIFY(!form->PMOrg->isEnabled() && !form->PMFit->isEnabled());
        QVERIFY(form->PFullScreen->isVisible());
        QCOMPARE(form->PFullScreen->geometry(), QRect(0, 0, screen.width(), 30));
        QVERIFY(form->TimerFs->enabled() && !form->TimerhideFsp->enabled());
        QVERIFY(
            QTest::qWaitFor([&] { return form->Panel1->geometry() == QRect(QPoint(0, 0), screen.size()); }));

        form->resize(500, 400);
        form->TimerFsTimer(); // cursor far below the panel: the slide starts
        form->BFullClick();
        QCOMPARE(FullScreenMarks(*form), AllOff);
        QVERIFY(!(form->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)));
        QVERIFY(form->isVisible());
        QCOMPARE(form->geometry(), client);
        QCOMPARE(form->frameGeometry(), outer);
        for (QWidget* control : HiddenInFullScreen(*form))
            QVERIFY2(!control->isHidden(), qPrintable(control->objectName()));
        QVERIFY(form->PMOrg->isEnabled() && form->PMFit->isEnabled());
        QVERIFY(form->PFullScreen->isHidden());
        QVERIFY(!form->TimerFs->enabled() && !form->TimerhideFsp->enabled());
        QVERIFY(QTest::qWaitFor([&] { return form->connPanel->width() == treeWidth; }));
        // The keyboard is back in the tree: Down walks from the root to the day.
        QCOMPARE(form->focusWidget(), form->TreeView1);
        QTest::keyClick(form->windowHandle(), Qt::Key_Down);
        QCOMPARE(Selected(*form), QStringLiteral("A"));

        // Entering again saves the bounds anew.
        form->move(form->pos() + QPoint(7, 5));
        const QRect moved = form->frameGeometry();
        form->BFullClick();
        QCOMPARE(form->FSavedLeft, moved.left());
        QCOMPARE(form->FSavedTop, moved.top());
        form->BFullClick();
        QCOMPARE(form->frameGeometry(), moved);
    }

    // Full screen forces Original Size while Fixed Size stays chosen; the redraws happen only on the
    // picture page with a current picture. imageIn/imageOut: ImagePic's size after entering and leaving
    // (0 x 0: as the scroll box).
    void displayModeInFullScreen_data() {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("picturePage");
        QTest::addColumn<int>("modeIn");
        QTest::addColumn<int>("modeOut");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("fixed, picture page") << true << true << 0 << 1 << true;
        QTest::newRow("fixed, thumbnail page") << true << false << 0 << 1 << false;
        QTest::newRow("original, picture page") << false << true << 0 << 0 << false;
    }
    void displayModeInFullScreen() {
        QFETCH(bool, fixed);
        QFETCH(bool, picturePage);
        QFETCH(int, modeIn);
        QFETCH(int, modeOut);
        QFETCH(bool, redrawn);
        TestStore store;
        store.addCapture("A/big.jpg", 1024, 768);
        const auto form = Shown(store);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(400, 300)));
        (fixed ? form->BFit : form->BOrg)->click();
        form->SelectNode(NodeNamed(*form, "big"));
        if (!picturePage)
            form->ShowPage(TQnViewForm::ThumbPage);
        const QSize before = form->ImagePic->size();

        form->BFullClick();
        QCOMPARE(int(form->Picture->viewMode()), modeIn);
        QCOMPARE(form->BFit->isChecked(), fixed);
        QCOMPARE(form->ImagePic->size(), redrawn ? QSize(1024, 768) : before);

        form->BFullClick();
        QCOMPARE(int(form->Picture->viewMode()), modeOut);
        QCOMPARE(form->BFit->isChecked(), fixed);
        if (redrawn)
            QCOMPARE(form->ImagePic->size(), QSize(400, 300));
        else
            QCOMPARE(form->ImagePic->size(), before);
        QVERIFY(recorder.errors.isEmpty());
    }

    // A capture opened while full screen is on shows at Original Size.
    void captureOpenedInFullScreen() {
        TestStore store;
        store.addCapture("A/big.jpg", 1024, 768);
        const auto form = Shown(store);
        QVERIFY(form);
        form->BFullClick();
        form->SelectNode(NodeNamed(*form, "big"));
        QCOMPARE(form->ImagePic->size(), QSize(1024, 768));
        form->BFullClick();
        QCOMPARE(int(form->Picture->viewMode()), 1);
        QCOMPARE(form->ImagePic->size(), form->ScrollBox2->size());
    }

    // The watch: the panel stays while the cursor's screen row is above H - 5, else the slide starts.
    void watchTick_data() {
        QTest::addColumn<int>("cursorY");
        QTest::addColumn<bool>("slides");
        QTest::newRow("top row") << 0 << false;
        QTest::newRow("last row that keeps it") << 24 << false;
        QTest::newRow("first row that slides") << 25 << true;
        QTest::newRow("far below") << 500 << true;
    }
    void watchTick() {
        QFETCH(int, cursorY);
        QFETCH(bool, slides);
        const auto store = StoreOf("A:a1");
        const auto form = Shown(*store);
        QVERIFY(form);
        form->BFullClick();
        cursor = QPoint(3000, cursorY); // X plays no part
        form->TimerFsTimer();
        QCOMPARE(form->TimerFs->enabled(), !slides);
        QCOMPARE(form->TimerhideFsp->enabled(), slides);
        QCOMPARE(form->PFullScreen->y(), 0);
    }

    // A complete slide from top 0 takes H + 1 ticks and ends one pixel beyond hidden; the top-row reveal
    // brings it back; a reveal while sliding leaves the slide timer running.
    void slideAndReveal() {
        const auto store = StoreOf("A:a1");
        const auto form = Shown(*store);
        QVERIFY(form);
        form->BFullClick();
        cursor = QPoint(10, 300);
        form->TimerFsTimer();
        for (int tick = 1; tick <= 30; ++tick) {
            form->TimerhideFspTimer();
            QCOMPARE(form->PFullScreen->y(), -tick);
            QVERIFY(form->TimerhideFsp->enabled());
        }
        form->TimerhideFspTimer();
        QCOMPARE(form->PFullScreen->y(), -31);
        QVERIFY(!form->TimerhideFsp->enabled() && !form->TimerFs->enabled());

        // Hidden: a move on the thumbnail page's top row reveals it; the row below does not.
        QTest::mouseMove(form->ScrollBox1->viewport(), QPoint(200, 1));
        QCOMPARE(form->PFullScreen->y(), -31);
        QTest::mouseMove(form->ScrollBox1->viewport(), QPoint(210, 0));
        QCOMPARE(form->PFullScreen->y(), 0);
        QVERIFY(form->TimerFs->enabled() && !form->TimerhideFsp->enabled());

        // Sliding, then a top-row reveal: top 0, the watch on, the slide goes on.
        form->TimerFsTimer();
        form->TimerhideFspTimer();
        form->RevealPanelAtTopRow();
        QCOMPARE(form->PFullScreen->y(), 0);
        QVERIFY(form->TimerFs->enabled() && form->TimerhideFsp->enabled());
        form->TimerhideFspTimer();
        QCOMPARE(form->PFullScreen->y(), -1);

        // A move over the panel's own surface stops the slide; moves over its tool bar do not reach it.
        form->TimerhideFspTimer();
        QTest::mouseMove(form->ToolBarScreen, QPoint(5, 5));
        QCOMPARE(form->PFullScreen->y(), -2);
        QTest::mouseMove(form->PFullScreen, QPoint(form->PFullScreen->width() / 2, 10));
        QCOMPARE(form->PFullScreen->y(), 0);
        QVERIFY(form->TimerFs->enabled() && !form->TimerhideFsp->enabled());
    }

    // In full screen the pointer on the screen's top row reveals the slid-away panel on either page, though
    // what lies there is LogPanel's 1-pixel frame, which takes no moves itself; Panel8's frame on the row
    // below reveals nothing.
    void screenTopRowReveals_data() {
        QTest::addColumn<bool>("picturePage");
        QTest::newRow("thumbnail page") << false;
        QTest::newRow("picture page") << true;
    }
    void screenTopRowReveals() {
        QFETCH(bool, picturePage);
        TestStore store;
        store.addCapture("A/big.jpg", 1024, 768);
        const auto form = Shown(store);
        QVERIFY(form);
        if (picturePage)
            form->SelectNode(NodeNamed(*form, "big"));
        form->BFullClick();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(QTest::qWaitFor([&] { return form->LogPanel->mapToGlobal(QPoint(0, 0)) == screen.topLeft(); }));
        form->PFullScreen->move(0, -31);
        form->TimerFs->setEnabled(false);

        QTest::mouseMove(form->Panel8, QPoint(300, 0));
        QCOMPARE(form->PFullScreen->y(), -31);
        QTest::mouseMove(form->LogPanel, QPoint(310, 0));
        QCOMPARE(form->PFullScreen->y(), 0);
        QVERIFY(form->TimerFs->enabled());
        QCOMPARE(form->ActivePageName(), QString::fromLatin1(picturePage ? "picview" : "thumbview"));
    }

    // The picture's top row reveals only in full screen.
    void pictureTopRowReveal() {
        TestStore store;
        store.addCapture("A/big.jpg", 1024, 768);
        const auto form = Shown(store);
        QVERIFY(form);
        form->SelectNode(NodeNamed(*form, "big"));
        form->ImagePicMouseMove({}, 10, 0);
        QVERIFY(!form->TimerFs->enabled());
        form->BFullClick();
        form->PFullScreen->move(0, -31);
        form->TimerFs->setEnabled(false);
        form->ImagePicMouseMove({}, 10, 1);
        QCOMPARE(form->PFullScreen->y(), -31);
        form->ImagePicMouseMove({}, 10, 0);
        QCOMPARE(form->PFullScreen->y(), 0);
        QVERIFY(form->TimerFs->enabled());
    }

    // The panel's controls and its three speed buttons.
    void panelButtons() {
        const auto store = StoreOf("A:a1");
        const auto form = Shown(*store);
        QVERIFY(form);
        form->BHuandengClick();
        form->BFullClick();
        const QRect inside = form->PFullScreen->contentsRect();
        QCOMPARE(form->PanelFsBtn->geometry(),
                 QRect(inside.right() + 1 - 96, inside.top(), 96, inside.height()));
        QCOMPARE(form->ToolBarScreen->geometry().topLeft(), inside.topLeft());
        for (QToolButton* button : {form->BFsNext, form->BFsPrev, form->BFsHuandeng, form->BFsFull})
            QCOMPARE(button->size(), QSize(31, 30));
        for (const auto& [button, at] :
             {std::pair{form->BtnFsMinimize, QPoint(43, 3)}, std::pair{form->BtnFsRestore, QPoint(60, 3)},
              std::pair{form->BtnFsClose, QPoint(77, 3)}}) {
            QCOMPARE(button->geometry(), QRect(at, QSize(16, 16)));
            QCOMPARE(button->iconSize(), QSize(14, 14));
        }
        QVERIFY(form->BFsSetup->isHidden());

        form->BtnFsMinimize->click();
        QVERIFY(form->isMinimized());
        QVERIFY(form->MFullScreen->isChecked());
        QVERIFY(form->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        form->showNormal();

        form->BtnFsRestore->click();
        QCOMPARE(FullScreenMarks(*form), AllOff);
        QVERIFY(form->PFullScreen->isHidden());
        // The slide show is not affected by full screen.
        QCOMPARE(ShowMarks(*form), AllOn);
        QVERIFY(form->Timerhd->enabled());

        form->BFullClick();
        form->BtnFsClose->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(recorder.trace.last(), QByteArray("close"));
    }
};

QTEST_MAIN(TestReview)
#include "tst_review.moc"
