// The store changing while the window is open, on the offscreen platform: captures and days that come and go
// in the tree and on the thumbnail page, the selection when its node goes, changes during a fill, Next to a
// new capture, full screen left alone, Refresh, capture settings, moving to the trash, and the status bar
// with the store's size, days and free space.
#include "form_fixture.h"
#include "platform/store/store_space.h"
#include "ui/live/live_store.h"
#include "ui/pages/thumbnail_page.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

const std::string Old1 = "2001-01-01", Old2 = "2001-01-02", Today = "2001-01-05";

std::string Capture(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d-00-00.jpg", i);
    return name;
}

// "Store 1.2 MB in 3 days" as a fresh measure of the whole store gives it.
QString MeasuredStore(const TestStore& store) {
    storespace::StoreSizes sizes;
    sizes.refresh(TestStore::Native(store.folder()));
    return storespace::SpaceText(sizes.totalBytes(), sizes.dayCount(), {});
}

QStringList Panels(const TQnViewForm& form) {
    QStringList texts;
    for (const QLabel* panel : form.StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        texts << panel->text();
    return texts;
}

} // namespace

class TestLiveStore : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QString dataHome; // the desktop trash lands in its "Trash"; the folder is missing until the first move
    std::unique_ptr<TestStore> store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;

    QModelIndex Node(const std::string& relative) const { return NodeWithPath(*form, store->path(relative)); }
    bool WaitForNode(const std::string& relative, bool there = true) const {
        return QTest::qWaitFor([&] { return Node(relative).isValid() == there; }, 5000);
    }
    std::string Selected() const { return form->NodePath(form->SelectedNode()); }
    // The captures of a day in tree order, as paths.
    std::vector<std::string> TreePaths(const std::string& day) const {
        std::vector<std::string> paths;
        const QModelIndex parent = Node(day);
        for (int c = 0; c < form->TreeNodes->rowCount(parent); ++c)
            paths.push_back(form->NodePath(form->TreeNodes->index(c, 0, parent)));
        return paths;
    }
    void Rename(const std::string& from, const std::string& to) const {
        QVERIFY(QFile::rename(TestStore::Native(store->path(from)), TestStore::Native(store->path(to))));
    }
    bool InTrash(const std::string& name) const {
        return QFileInfo::exists(dataHome + "/Trash/files/" + QString::fromStdString(name));
    }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        dataHome = home.path() + "/share";
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    void init() {
        store = std::make_unique<TestStore>();
        for (int i = 0; i < 3; ++i)
            store->addCapture(Old1 + "/" + Capture(i));
        store->addCapture(Old2 + "/" + Capture(0));
        for (int i = 0; i < 24; ++i)
            store->addCapture(Today + "/" + Capture(i));
        recorder = Recorder();
        recorder.today = QDate(2001, 1, 5);
        form = ShownForm(*store, recorder);
        QVERIFY(form);
        QCOMPARE(Selected(), store->path(Today));
    }
    void cleanup() { form.reset(); }

    // A capture written under a temporary name and renamed joins the tree and the page in its place; the page
    // keeps its tiles and where it is scrolled to. New days join in their place, and days that go leave.
    void newCapturesAndDaysJoinInTheirPlace() {
        form->resize(400, 300);
        QTRY_VERIFY(form->ScrollBox1->verticalScrollBar()->maximum() > 0);
        form->ScrollBox1->verticalScrollBar()->setValue(40);
        const std::vector<tbi_thumb*> before = form->Thumbs->tiles();

        store->addCapture(Today + "/23-30-00.jpg.part");
        QTest::qWait(600);
        QVERIFY(!Node(Today + "/23-30-00.jpg").isValid());
        QCOMPARE(form->Thumbs->tiles().size(), before.size());
        Rename(Today + "/23-30-00.jpg.part", Today + "/23-30-00.jpg");
        QVERIFY(WaitForNode(Today + "/23-30-00.jpg"));
        store->addCapture(Today + "/05-15-00.jpg"); // between two others
        QVERIFY(WaitForNode(Today + "/05-15-00.jpg"));

        const std::vector<tbi_thumb*> after = form->Thumbs->tiles();
        QCOMPARE(PathsOf(after), TreePaths(Today));
        QCOMPARE(after.size(), before.size() + 2);
        for (const tbi_thumb* tile : before) // the same tiles, none made anew
            QVERIFY(std::find(after.begin(), after.end(), tile) != after.end());
        QCOMPARE(form->ScrollBox1->verticalScrollBar()->value(), 40);
        QCOMPARE(Selected(), store->path(Today));
        QCOMPARE(Panels(*form).mid(0, 2), QStringList({QString::fromStdString(Today), "26 captures"}));
        QCOMPARE(after.back()->PictureWidth(),
                 64); // the new tile was given its picture (far tiles keep its size)

        store->addCapture("2001-01-03/" + Capture(1));
        QVERIFY(WaitForNode("2001-01-03/" + Capture(1)));
        QCOMPARE(Node("2001-01-03").row(), 2);
        QVERIFY(QDir(TestStore::Native(store->path(Old2))).removeRecursively());
        QVERIFY(WaitForNode(Old2, false));
        QCOMPARE(Node(Today).row(), 2);
        QCOMPARE(Selected(), store->path(Today));
    }

    // The selected capture going moves the selection to the capture after it, which shows; its day going
    // moves it to the day before.
    void theSelectionMovesToTheNearestRemainingNode() {
        form->SelectNode(Node(Today + "/" + Capture(5)));
        const std::string next = TreePaths(Today)[6];
        store->remove(Today + "/" + Capture(5));
        QTRY_COMPARE(Selected(), next);
        QCOMPARE(form->Picture->currentPath(), next);
        QCOMPARE(form->ActivePageName(), QString(TQnViewForm::PicturePage));

        QVERIFY(QDir(TestStore::Native(store->path(Today))).removeRecursively());
        QTRY_COMPARE(Selected(), store->path(Old2));
        QCOMPARE(PathsOf(form->Thumbs->tiles()), TreePaths(Old2));
        QVERIFY(recorder.errors.isEmpty());
    }

    // Changes found while a fill runs wait until it is over; then they reach the tree and the page.
    void changesDuringAFillWaitForItsEnd() {
        const int captures = form->TreeNodes->rowCount(Node(Today));
        form->SelectNode(Node(Old1));
        bool sawFill = false, treeKept = false;
        EveryPass during([&] {
            if (!form->FLoadingThumbs || sawFill)
                return sawFill;
            sawFill = true;
            store->addCapture(Today + "/23-30-00.jpg");
            form->FLiveStore->lookNow(true, {QString::fromStdString(Today)});
            QTest::qWait(600); // the watch reports it meanwhile, and the file would count as complete
            treeKept = form->TreeNodes->rowCount(Node(Today)) == captures;
            return true;
        });
        form->SelectNode(Node(Today)); // a fill of the day being written to
        QVERIFY(sawFill);
        QVERIFY(treeKept);
        QVERIFY(WaitForNode(Today + "/23-30-00.jpg"));
        QCOMPARE(PathsOf(form->Thumbs->tiles()), TreePaths(Today));
    }

    // Next from the last capture reaches one that arrived after start; full screen stays as it was.
    void nextReachesANewCaptureAndFullScreenStays() {
        const std::vector<std::string> paths = TreePaths(Today);
        form->SelectNode(Node(Today + "/" + paths.back().substr(paths.back().rfind('/') + 1)));
        form->BFullClick();
        store->addCapture(Today + "/23-30-00.jpg");
        QVERIFY(WaitForNode(Today + "/23-30-00.jpg"));
        QCOMPARE(Selected(), paths.back());
        QVERIFY(form->MFullScreen->isChecked());
        QVERIFY(form->PFullScreen->isVisible() || form->BarBands->isHidden());
        form->BNextClick();
        QCOMPARE(Selected(), store->path(Today + "/23-30-00.jpg"));
        form->BFullClick();
    }

    // The slide show at the newest capture of today waits there, and goes on with the next one to arrive.
    // A store that does not grow is played round as before.
    void theSlideShowGoesOnWithNewCaptures() {
        form->SelectNode(NodeWithPath(*form, TreePaths(Today).back()));
        form->BHuandengClick();
        form->TimerhdTimer();
        QCOMPARE(Selected(), store->path(Old1 + "/" + Capture(0)));

        store->addCapture(Today + "/23-30-00.jpg");
        QVERIFY(WaitForNode(Today + "/23-30-00.jpg"));
        form->SelectNode(Node(Today + "/23-30-00.jpg"));
        form->TimerhdTimer();
        QCOMPARE(Selected(), store->path(Today + "/23-30-00.jpg"));
        store->addCapture(Today + "/23-45-00.jpg");
        QVERIFY(WaitForNode(Today + "/23-45-00.jpg"));
        form->TimerhdTimer();
        QCOMPARE(Selected(), store->path(Today + "/23-45-00.jpg"));
        QVERIFY(form->Timerhd->enabled());
        form->BHuandengClick();
    }

    // Refresh finds what no watch reported (a day nobody writes to) and keeps the selection and the page.
    void refreshRescansTheWholeStore() {
        const std::vector<tbi_thumb*> tiles = form->Thumbs->tiles();
        store->remove(Old1 + "/" + Capture(1));
        QTest::qWait(1500);
        QVERIFY(Node(Old1 + "/" + Capture(1)).isValid());
        QTest::keyClick(form.get(), Qt::Key_F5);
        QVERIFY(!Node(Old1 + "/" + Capture(1)).isValid());
        QCOMPARE(form->TreeNodes->rowCount(Node(Old1)), 2);
        QCOMPARE(Selected(), store->path(Today));
        QCOMPARE(form->Thumbs->tiles(), tiles);
    }

    void captureSettingsAskTheCaptureService() {
        form->BSetup->click();
        form->MCaptureSettings->trigger();
        QCOMPARE(recorder.setupRequests, 2);
    }

    // Cleanup asks first, naming what goes and how many captures it holds; No leaves everything, Yes moves it
    // to the trash and the tree and page follow. The root is never moved.
    void cleanupMovesToTheTrashAfterAsking() {
        form->SelectNode(Node(Today + "/" + Capture(3)));
        form->BClear->click();
        QCOMPARE(recorder.trashQuestions,
                 QStringList({"Move the capture 03-00-00.jpg of 2001-01-05 (1 capture) to the trash?"}));
        QVERIFY(Node(Today + "/" + Capture(3)).isValid());
        QVERIFY(!InTrash(Capture(3)));

        recorder.answerTrash = true;
        const std::string next = TreePaths(Today)[Node(Today + "/" + Capture(3)).row() + 1];
        QTest::keyClick(form.get(), Qt::Key_Delete);
        QVERIFY(InTrash(Capture(3)));
        QVERIFY(!Node(Today + "/" + Capture(3)).isValid());
        QCOMPARE(Selected(), next);

        form->SelectNode(Node(Old1));
        form->MTrash->trigger();
        QCOMPARE(recorder.trashQuestions.last(), "Move the day 2001-01-01 with its 3 captures to the trash?");
        QVERIFY(InTrash(Old1));
        QVERIFY(!Node(Old1).isValid());
        QCOMPARE(Selected(), store->path(Old2));
        QCOMPARE(PathsOf(form->Thumbs->tiles()), TreePaths(Old2));

        form->SelectNode(form->TreeNodes->rootIndex());
        form->BClear->click();
        QCOMPARE(recorder.trashQuestions.size(), 3);
        QVERIFY(recorder.errors.isEmpty());
    }

    // A move that fails is named and leaves the store and the tree as they were; a capture reached through a
    // link to a folder outside the store is never moved.
    void cleanupFailuresAreNamed() {
        form.reset();
        FormServices services = RecordingServices(*store, recorder);
        services.moveToTrash = [](const QString&) { return false; };
        recorder.answerTrash = true;
        QTemporaryDir outside;
        QVERIFY(QFile::link(outside.path(), TestStore::Native(store->path("2001-01-04"))));
        QFile linked(outside.path() + "/09-00-00.jpg");
        QVERIFY(linked.open(QIODevice::WriteOnly) && linked.write(SolidJpeg(64, 48)) > 0);
        linked.close();
        form = ShownForm(std::move(services));
        QVERIFY(form);

        form->SelectNode(Node(Old2 + "/" + Capture(0)));
        form->BClear->click();
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY(recorder.errors[0].contains(TestStore::Native(store->path(Old2 + "/" + Capture(0)))));
        QVERIFY(Node(Old2 + "/" + Capture(0)).isValid());
        QCOMPARE(Selected(), store->path(Old2 + "/" + Capture(0)));

        form->SelectNode(Node("2001-01-04/09-00-00.jpg"));
        form->BClear->click();
        QCOMPARE(recorder.errors.size(), 2);
        QVERIFY(recorder.errors[1].contains("not in the screen log folder"));
        QCOMPARE(recorder.trashQuestions.size(), 1); // nothing asked about the outside file
        QVERIFY(QFileInfo::exists(outside.path() + "/09-00-00.jpg"));
    }

    // The status bar: a capture's date and time, pixel and file size, and place in its day; a day and its
    // number of captures after a fill.
    void theStatusBarTellsWhatShows() {
        QCOMPARE(Panels(*form), QStringList({QString::fromStdString(Today), "24 captures", "", ""}));
        QString duringFill;
        EveryPass during([&] {
            if (form->FLoadingThumbs)
                duringFill = Panels(*form)[0];
            return form->FLoadingThumbs;
        });
        form->SelectNode(Node(Old1));
        QVERIFY(QRegularExpression("^Loading thumbnails [1-3] of 3$").match(duringFill).hasMatch());
        QCOMPARE(Panels(*form)[1], "3 captures");
        form->SelectNode(Node(Today + "/" + Capture(3)));
        const qint64 bytes = QFileInfo(TestStore::Native(store->path(Today + "/" + Capture(3)))).size();
        const QStringList panels = Panels(*form);
        QCOMPARE(panels[0], QStringLiteral("2001-01-05 03:00:00   64 x 48   %1 bytes").arg(bytes));
        QCOMPARE(panels[1], QStringLiteral("%1 of 24").arg(Node(Today + "/" + Capture(3)).row() + 1));
    }

    // The store's section: its size and number of days as a whole walk would find them, then the disk's
    // free space; kept up to date by the watcher's reports, a new day and a day that grew.
    void theStatusBarShowsTheStoresRoom() {
        const QLabel* text = form->StatusBar1->findChild<QLabel*>(QStringLiteral("StoreSpace"));
        QVERIFY(text);
        const QRegularExpression shape("^Store [0-9.]+ [kMG]?B in [0-9]+ days, [0-9.]+ [kMGT]?B free$");
        QVERIFY(QTest::qWaitFor([&] { return shape.match(text->text()).hasMatch(); }, 5000));
        QVERIFY(text->text().startsWith(MeasuredStore(*store) + ", "));
        QVERIFY(text->text().contains(" in 3 days, "));

        store->addCapture("2001-01-06/" + Capture(1));
        QVERIFY(QTest::qWaitFor([&] { return text->text().contains(" in 4 days, "); }, 5000));
        const QString before = text->text();
        store->addFile(Today + "/notes.bin", QByteArray(3'000'000, 'n'));
        QVERIFY(QTest::qWaitFor([&] { return text->text() != before; }, 5000));
        QVERIFY2(text->text().startsWith(MeasuredStore(*store) + ", "), qPrintable(text->text()));
    }
};

QTEST_MAIN(TestLiveStore)
#include "tst_live_store.moc"
