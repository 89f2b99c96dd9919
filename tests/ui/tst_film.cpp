// Playing a day like a film on the offscreen platform, over a two-day store written by mkstore: the keys
// on the picture page, the thumbnail page and in the tree; the slide show's speed and its persistence; the
// capture decoded ahead; the timeline's handle, clicks and drags.
#include "controls/tbi_thumb.h"
#include "controls/timeline.h"
#include "form_fixture.h"
#include "ui/review/show_speed_menu.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>

namespace {

// A node written as "d/c" (capture c of day d), "d" (day d) or "root".
QModelIndex Node(const TQnViewForm& form, const QString& name) {
    if (name == QLatin1String("root"))
        return form.TreeNodes->rootIndex();
    const QStringList parts = name.split(u'/');
    return NodeAt(form, parts[0].toInt(), parts.size() > 1 ? parts[1].toInt() : -1);
}

QString NameOf(const TQnViewForm& form, const QModelIndex& node) {
    const core::NodeRef ref = form.TreeNodes->nodeOf(node);
    if (ref.day < 0)
        return QStringLiteral("root");
    return ref.capture < 0 ? QString::number(ref.day) : QStringLiteral("%1/%2").arg(ref.day).arg(ref.capture);
}

// A pointer move over `widget`, with `buttons` held.
void MoveOver(QWidget* widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                     {});
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestFilm : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;

    bool Activate() {
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    // Sends `key` to the widget with the focus, as typing it does.
    void Type(int key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form.get(), Qt::Key(key));
    }

    // Puts the focus where a row says: the picture page, the thumbnail page or the tree.
    void Focus(const QString& where) {
        if (where == QLatin1String("tree"))
            form->TreeView1->setFocus();
        else if (where == QLatin1String("thumbs"))
            form->ScrollBox1->setFocus();
        else
            form->ScrollBox2->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QProcess mkstore;
        mkstore.start(QStringLiteral(MKSTORE_PROGRAM),
                      {"--out", TestStore::Native(store.folder()), "--days", "2", "--captures", "4",
                       "--today", "2001-01-02", "--start", "09:00:00", "--interval", "1800", "--width", "64",
                       "--height", "48", "--seed", "1"});
        QVERIFY(mkstore.waitForFinished(60000));
        QCOMPARE(mkstore.exitCode(), 0);
    }
    void init() {
        recorder = Recorder();
        form = ShownForm(store, recorder);
        QVERIFY(form);
        QCOMPARE(form->TreeNodes->catalogue().dayCount(), std::size_t(2));
        QVERIFY(Activate());
    }
    void cleanup() {
        form.reset();
        ShowSpeedMenu::Settings().clear();
    }

    // Each key from a starting node, with the focus on a page or in the tree: the node selected after it.
    // Whatever is shown is the capture's own picture, whether it was decoded ahead or not.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* focus, const char* start, int key, const char* shown) {
            QTest::addRow("%s %s %s", focus, start, qPrintable(QKeySequence(key).toString()))
                << focus << start << key << shown;
        };
        row("picture", "0/1", Qt::Key_Right, "0/2");
        row("picture", "1/3", Qt::Key_Right, "0/0"); // wraps as Next does
        row("picture", "0/2", Qt::Key_Left, "0/1");
        row("picture", "0/0", Qt::Key_Left, "1/3");
        row("picture", "0/2", Qt::Key_Home, "0/0");
        row("picture", "0/1", Qt::Key_End, "0/3");
        row("picture", "0/2", Qt::Key_PageDown, "1/0");
        row("picture", "1/2", Qt::Key_PageUp, "0/0");
        row("picture", "1/1", Qt::Key_PageDown, "1/1"); // no day after the last
        row("picture", "0/1", Qt::Key_PageUp, "0/1");
        row("thumbs", "1", Qt::Key_Right, "1/0");
        row("thumbs", "1", Qt::Key_End, "1/3");
        row("thumbs", "1", Qt::Key_Home, "1/0");
        row("thumbs", "1", Qt::Key_PageUp, "0/0");
        row("thumbs", "0", Qt::Key_Left, "1/3");
        // The tree keeps its own moves.
        row("tree", "0/1", Qt::Key_Down, "0/2");
        row("tree", "0/1", Qt::Key_Up, "0/0");
        row("tree", "0/1", Qt::Key_Right, "0/1");
        row("tree", "0/2", Qt::Key_Home, "root");
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, shown);
        form->SelectNode(Node(*form, start));
        Focus(focus);
        Type(key);
        QCOMPARE(NameOf(*form, form->SelectedNode()), shown);
        if (shown.contains(u'/')) {
            QCOMPARE(form->ActivePageName(), QString::fromLatin1(TQnViewForm::PicturePage));
            QCOMPARE(form->Picture->currentPath(), form->NodePath(Node(*form, shown)));
            QCOMPARE(form->Picture->jpeg()->bitmap(), Decoded(form->Picture->currentPath()));
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // A text field in the window keeps the keys it types and edits with.
    void textFieldKeepsItsKeys() {
        form->SelectNode(Node(*form, "0/1"));
        auto* field = new QLineEdit(form->StatusBar1);
        form->StatusBar1->addWidget(field);
        field->show();
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        for (const int key : {Qt::Key_BracketRight, Qt::Key_Space, Qt::Key_BracketLeft, Qt::Key_Home,
                              Qt::Key_Right, Qt::Key_End, Qt::Key_Left, Qt::Key_PageDown, Qt::Key_PageUp})
            Type(key);
        QCOMPARE(field->text(), QStringLiteral("] ["));
        QCOMPARE(NameOf(*form, form->SelectedNode()), QStringLiteral("0/1"));
        QCOMPARE(ShowMarks(*form), AllOff);
        QCOMPARE(form->Timerhd->interval(), 1500);
    }

    // Stepping back and forth over captures decoded ahead in the other direction shows each one's own
    // picture.
    void decodedAheadFollowsTheDirection() {
        form->SelectNode(Node(*form, "0/1"));
        for (const auto& [step, shown] : std::initializer_list<std::pair<bool, const char*>>{{true, "0/2"},
                                                                                             {false, "0/1"},
                                                                                             {false, "0/0"},
                                                                                             {true, "0/1"},
                                                                                             {true, "0/2"},
                                                                                             {true, "0/3"}}) {
            QCoreApplication::processEvents(); // the capture a step would show is decoded ahead
            step ? form->BNextClick() : form->BPrevClick();
            QCOMPARE(NameOf(*form, form->SelectedNode()), QString::fromLatin1(shown));
            QCOMPARE(form->Picture->jpeg()->bitmap(), Decoded(form->Picture->currentPath()));
        }
    }

    // A capture decoded and fitted to the page ahead draws exactly what decoding it on the step draws.
    void fittedAheadDrawsAsTheStepDoes() {
        TestStore big;
        for (const char* time : {"09-00-00", "09-30-00", "10-00-00"})
            big.addCapture(std::string("2001-01-02/") + time + ".jpg", 1280, 900);
        form.reset();
        form = ShownForm(big, recorder);
        QVERIFY(form);
        form->SelectNode(Node(*form, "0/0"));
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents(); // the next capture is decoded ahead
            form->BNextClick();
            const QImage ahead = form->ImagePic->surface().copy();
            form->ShowPicture(form->Picture->currentPath()); // the same capture decoded on the spot
            QCOMPARE(ahead, form->ImagePic->surface());
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // A capture opened by a double-click on its tile takes the keys at once, though the tree had the focus.
    void keysAfterDoubleClick() {
        form->SelectNode(Node(*form, "0"));
        form->TreeView1->setFocus();
        QList<tbi_thumb*> tiles = form->ScrollBox1->widget()->findChildren<tbi_thumb*>();
        QCOMPARE(tiles.size(), 4);
        QTest::mouseDClick(tiles[1], Qt::LeftButton, {}, tiles[1]->rect().center());
        QCOMPARE(NameOf(*form, form->SelectedNode()), QStringLiteral("0/1"));
        Type(Qt::Key_Right);
        QCOMPARE(NameOf(*form, form->SelectedNode()), QStringLiteral("0/2"));
    }

    // Space starts and stops the show from the pages and the tree; Escape leaves full screen and means
    // nothing outside it.
    void spaceAndEscape() {
        form->SelectNode(Node(*form, "0/1"));
        for (const char* where : {"picture", "tree", "thumbs"}) {
            Focus(where);
            Type(Qt::Key_Space);
            QCOMPARE(ShowMarks(*form), AllOn);
            QVERIFY(form->Timerhd->enabled());
            Type(Qt::Key_Space);
            QCOMPARE(ShowMarks(*form), AllOff);
            QVERIFY(!form->Timerhd->enabled());
        }
        Focus("picture");
        Type(Qt::Key_Escape);
        QCOMPARE(FullScreenMarks(*form), AllOff);
        form->BFullClick();
        QVERIFY(Activate());
        Type(Qt::Key_Escape);
        QCOMPARE(FullScreenMarks(*form), AllOff);
        QVERIFY(!form->PFullScreen->isVisible());
    }

    // The speed steps along the ladder by key and by menu, sets the show's period and is remembered by the
    // next window; the default is 1.5 s.
    void speed() {
        const auto checked = [&] {
            for (QAction* item : form->Speed->menu()->actions())
                if (item->isChecked())
                    return item->data().toInt();
            return 0;
        };
        QCOMPARE(form->Timerhd->interval(), 1500);
        QCOMPARE(checked(), 1500);
        const std::initializer_list<std::pair<int, int>> steps{
            {Qt::Key_BracketRight, 1000}, {Qt::Key_BracketRight, 500}, {Qt::Key_BracketRight, 250},
            {Qt::Key_BracketRight, 250},  {Qt::Key_BracketLeft, 500},  {Qt::Key_BracketLeft, 1000},
            {Qt::Key_BracketLeft, 1500},  {Qt::Key_BracketLeft, 2000}, {Qt::Key_BracketLeft, 4000},
            {Qt::Key_BracketLeft, 4000}};
        Focus("picture");
        for (const auto& [key, period] : steps) {
            Type(key);
            QCOMPARE(form->Timerhd->interval(), period);
            QCOMPARE(checked(), period);
        }
        form->Speed->item(250)->trigger();
        QCOMPARE(form->Timerhd->interval(), 250);
        QCOMPARE(checked(), 250);
        // Running, the show keeps its state through a change of speed.
        form->BHuandengClick();
        form->Speed->faster()->trigger();
        form->Speed->slower()->trigger();
        QVERIFY(form->Timerhd->enabled());
        QCOMPARE(form->Timerhd->interval(), 500);

        form.reset();
        form = ShownForm(store, recorder);
        QVERIFY(form);
        QCOMPARE(form->Timerhd->interval(), 500);
        QCOMPARE(checked(), 500);
        QVERIFY(!form->Timerhd->enabled());
    }

    // The handle follows the capture shown; a click on the timeline selects the capture under it, a drag
    // draws the captures passed over without selecting them and selects the one at the release.
    void timeline() {
        QVERIFY(SizePicturePage(*form, QSize(400, 300)));
        form->SelectNode(Node(*form, "0/1"));
        TTimeline* line = form->Timeline;
        QCOMPARE(line->current(), 1);
        form->BNextClick();
        QCOMPARE(line->current(), 2);
        form->BPrevClick();
        form->BPrevClick();
        QCOMPARE(line->current(), 0);

        // The pointer near the bottom brings the strip up over the picture, whose geometry stays.
        const QSize surface = form->ImagePic->size();
        MoveOver(form->ImagePic, QPoint(200, 290));
        QVERIFY(QTest::qWaitFor([&] { return line->isVisible(); }));
        QCOMPARE(form->ImagePic->size(), surface);
        QCOMPARE(line->width(), form->ScrollBox2->viewport()->width());
        MoveOver(form->ImagePic, QPoint(200, 100));
        QVERIFY(QTest::qWaitFor([&] { return !line->isVisible(); }));
        MoveOver(form->ImagePic, QPoint(200, 290));
        QVERIFY(QTest::qWaitFor([&] { return line->isVisible(); }));
        // It follows the page through a resize.
        QVERIFY(SizePicturePage(*form, QSize(500, 320)));
        MoveOver(form->ImagePic, QPoint(200, 310));
        QCOMPARE(line->width(), 500);
        QCOMPARE(line->geometry().bottom(), form->ScrollBox2->geometry().bottom());

        const auto xOf = [&](int capture) {
            const std::string name(form->TreeNodes->catalogue().captureName(0, std::size_t(capture)));
            return line->xOf(*core::SecondOfDay(name));
        };
        const int y = line->height() / 2;
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(xOf(3), y));
        QCOMPARE(NameOf(*form, form->SelectedNode()), QStringLiteral("0/3"));
        QCOMPARE(line->current(), 3);

        const std::string before = form->Picture->currentPath();
        QTest::mousePress(line, Qt::LeftButton, {}, QPoint(xOf(2), y));
        MoveOver(line, QPoint(xOf(1), y), Qt::LeftButton);
        QCOMPARE(line->current(), 1);
        QCOMPARE(NameOf(*form, form->SelectedNode()), QStringLiteral("0/3"));
        QCOMPARE(form->Picture->currentPath(), before);
        QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(xOf(1), y));
        QCOMPARE(NameOf(*form, form->SelectedNode()), QStringLiteral("0/1"));
        QCOMPARE(form->Picture->jpeg()->bitmap(), Decoded(form->Picture->currentPath()));
        QVERIFY(recorder.errors.isEmpty());
    }
};

QTEST_MAIN(TestFilm)
#include "tst_film.moc"
