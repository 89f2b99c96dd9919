// The main window on the offscreen platform: its component tree and sizes, its state after creation, what
// closing releases, and a close that arrives in the middle of a fill of the thumbnail page.
#include "form_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

class TestMainWindow : public QObject {
    Q_OBJECT

    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;

private slots:
    void init() {
        store.addCapture("2001-01-02/10-00-00.jpg");
        recorder = Recorder();
        form = ShownForm(store, recorder);
        QVERIFY(form);
    }
    void cleanup() { form.reset(); }

    void componentTree_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("inside");
        const auto row = [](const char* name, const char* kind, const char* inside) {
            QTest::newRow(name) << name << kind << inside;
        };
        row("BarBands", "QFrame", "FormClient");
        row("PanelMenuAni", "QFrame", "BarBands");
        row("BevelAnimation", "QFrame", "PanelMenuAni");
        row("Image1", "QLabel", "PanelMenuAni");
        row("BevelMenuBar", "QFrame", "PanelMenuAni");
        row("CoolBarMenu", "QFrame", "PanelMenuAni");
        row("Menubar", "QWidget", "CoolBarMenu");
        row("CoolBarTools", "QFrame", "BarBands");
        row("ToolBar", "QToolBar", "CoolBarTools");
        row("BOrg", "QToolButton", "ToolBar");
        row("BFit", "QToolButton", "ToolBar");
        row("BHuandeng", "QToolButton", "ToolBar");
        row("BevelHorzSpace", "QFrame", "FormClient");
        row("Panel1", "QSplitter", "FormClient");
        row("connPanel", "QFrame", "Panel1");
        row("Panel7", "QFrame", "connPanel");
        row("TreeView1", "QTreeView", "Panel7");
        row("Splitter1", "QSplitterHandle", "Panel1");
        row("LogPanel", "QFrame", "Panel1");
        row("Panel8", "QFrame", "LogPanel");
        row("Notebook1", "QStackedWidget", "Panel8");
        row("thumbview", "QWidget", "Notebook1");
        row("picview", "QWidget", "Notebook1");
        row("ScrollBox1", "QScrollArea", "thumbview");
        row("ScrollBox2", "QScrollArea", "picview");
        row("ImagePic", "TImageSurface", "ScrollBox2");
        row("StatusBar1", "QStatusBar", "FormClient");
        row("PFullScreen", "QFrame", "FormClient");
    }
    void componentTree() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, inside);
        auto* widget = form->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY(widget->inherits(qPrintable(kind)));
        auto* container = form->findChild<QWidget*>(inside);
        QVERIFY(container && container->isAncestorOf(widget));
    }

    // Bounds relative to the parent widget at the design size (client area 641 x 432).
    void designSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        const auto row = [](const char* name, QRect bounds) { QTest::newRow(name) << name << bounds; };
        row("FormClient", QRect(0, 0, 641, 432));
        row("BarBands", QRect(0, 0, 641, 58));
        row("PanelMenuAni", QRect(2, 2, 637, 24));
        row("BevelMenuBar", QRect(0, 22, 637, 2));
        row("BevelAnimation", QRect(635, 0, 2, 22));
        row("Image1", QRect(595, 0, 40, 22));
        row("CoolBarMenu", QRect(0, -1, 337, 22));
        row("CoolBarTools", QRect(2, 26, 637, 30));
        row("ToolBar", QRect(9, 0, 624, 30));
        row("BevelHorzSpace", QRect(0, 58, 641, 3));
        row("Panel1", QRect(0, 61, 641, 352));
        row("connPanel", QRect(0, 0, 161, 352));
        row("Splitter1", QRect(161, 0, 3, 352));
        row("LogPanel", QRect(164, 0, 477, 352));
        row("StatusBar1", QRect(0, 413, 641, 19));
        row("PFullScreen", QRect(96, 375, 489, 30));
    }
    void designSizes() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        const QWidget* widget = form->findChild<QWidget*>(name);
        // A splitter handle grows invisible margins for grabbing; its drawn part is its contents.
        const QRect drawn = widget->inherits("QSplitterHandle")
                                ? widget->geometry().marginsRemoved(widget->contentsMargins())
                                : widget->geometry();
        QCOMPARE(drawn, bounds);
    }

    void startState() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Veyra - Screen Log"));
        QVERIFY(!form->ProgramEnded());
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        QVERIFY(form->PFullScreen->isHidden());
        QCOMPARE(form->ImagePic->size(), QSize(2000, 1500));
        QCOMPARE(form->ImagePic->surface().size(), QSize(2000, 1500));
        QCOMPARE(form->ImagePic->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form->TreeView1->indentation(), 19);
        QVERIFY(form->Picture->jpeg());
        QCOMPARE(form->Picture->jpeg()->performance(), TJPEGImage::Performance::BestSpeed);

        // Fixed Size marks set, Original Size marks clear.
        QCOMPARE(int(form->Picture->viewMode()), 1);
        QVERIFY(form->BFit->isChecked() && form->MFit->isChecked() && form->PMFit->isChecked());
        QVERIFY(!form->BOrg->isChecked() && !form->MOrg->isChecked() && !form->PMOrg->isChecked());
        QCOMPARE(form->BOrg->toolTip(), QStringLiteral("Original Size"));
        QCOMPARE(form->BFit->toolTip(), QStringLiteral("Fixed Size"));
        QCOMPARE(form->MOrg->text(), QStringLiteral("&Original Size"));
        QCOMPARE(form->PMFit->text(), QStringLiteral("&Fixed Size"));

        // Own fields start empty; the status bar's panels stay empty, and the capture service's section says
        // that none runs.
        QVERIFY(!form->FCurrentDay.isValid());
        QVERIFY(form->Picture->currentPath().empty());
        QVERIFY(!form->FLoadingThumbs && !form->Picture->dragging());
        for (const QLabel* panel : form->StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY(panel->text().isEmpty());
        QCOMPARE(form->StatusBar1->findChild<QLabel*>(QStringLiteral("CaptureStatusText"))->text(),
                 QStringLiteral("Capture service not running"));

        // Timers: interval and state after the first tick of Timer1.
        const std::pair<TTimer*, int> timers[] = {
            {form->Timer1, 1}, {form->Timerhd, 1500}, {form->TimerFs, 500}, {form->TimerhideFsp, 50}};
        for (const auto& [timer, interval] : timers) {
            QCOMPARE(timer->interval(), interval);
            QVERIFY(!timer->enabled());
        }
    }

    // The keyboard starts in the tree: Down at once walks from the root to the first day. Tab passes over
    // the tool bars' buttons, as on any desktop tool bar, and comes round to the tree again.
    void keyboardStartsInTheTree() {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->TreeView1);
        QCOMPARE(form->SelectedNode(), form->TreeNodes->rootIndex());
        QTest::keyClick(form->windowHandle(), Qt::Key_Down);
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 0));

        QStringList reached;
        do {
            QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(!qobject_cast<QAbstractButton*>(focus), qPrintable(focus->objectName()));
            reached << focus->objectName();
        } while (QApplication::focusWidget() != form->TreeView1 && reached.size() < 50);
        QCOMPARE(reached.last(), QStringLiteral("TreeView1"));
    }

    void timersAtCreation() {
        TQnViewForm fresh(RecordingServices(store, recorder));
        QVERIFY(fresh.Timer1->enabled());
        QVERIFY(!fresh.Timerhd->enabled() && !fresh.TimerFs->enabled() && !fresh.TimerhideFsp->enabled());
        QVERIFY(!fresh.isVisible());
    }

    // Nothing was ever opened: the close releases the picture object and the nodes, and finds no tiles.
    void closeReleases() {
        form->close();
        QVERIFY(!form->Picture->jpeg());
        QCOMPARE(form->TreeNodes->rowCount(), 0);
        QVERIFY(form->TileParent()->findChildren<QWidget*>().isEmpty());
        QCOMPARE(recorder.trace.last(), QByteArray("close"));
        QVERIFY(recorder.errors.isEmpty());
    }

    // A fill that processes messages after each tile stops as soon as a close has been handled, without
    // touching the freed tiles.
    void closeDuringFill() {
        form->FLoadingThumbs = true;
        int tilesMade = 0;
        for (int i = 0; i < 10; ++i) {
            new QWidget(form->TileParent());
            ++tilesMade;
            if (i == 2)
                QTimer::singleShot(0, form.get(), &QWidget::close);
            if (!form->ProcessMessagesDuringFill())
                break;
        }
        form->FLoadingThumbs = false;
        QCOMPARE(tilesMade, 3);
        QVERIFY(form->TileParent()->findChildren<QWidget*>().isEmpty());
        QVERIFY(!form->Picture->jpeg());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
