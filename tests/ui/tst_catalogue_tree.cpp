// The catalogue tree on the offscreen platform: what the scan lists, the empty-store prompt, today's day,
// the refusal of day nodes during a fill, and the dispatch of selections to the pages.
#include "form_fixture.h"
#include "tools/mkstore/listing.h"

#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

namespace {

QStringList Captions(const QAbstractItemModel& model, const QModelIndex& parent) {
    QStringList captions;
    for (int row = 0; row < model.rowCount(parent); ++row)
        captions << model.index(row, 0, parent).data().toString();
    return captions;
}

} // namespace

class TestCatalogueTree : public QObject {
    Q_OBJECT

private slots:
    void scanListsTheStore() {
        TestStore store;
        for (const char* name : {"14-05-33.jpg", "a.b-c.jpg", "1-2-3-4.jpg", ".jpg", ".hidden.jpg", "UP.JPG"})
            store.addCapture(std::string("2001-01-01/") + name);
        store.addFile("2001-01-01/notes.txt", "text");
        store.addDay("2001-01-01/sub.jpg");
        store.addDay("2001-01-02");
        store.addFile("readme.txt", "text");
        store.addCapture(".secret/08-00-00.jpg");
        Recorder r;
        const auto form = ShownForm(store, r);
        QVERIFY(form);
        const CatalogueModel& model = *form->TreeNodes;

        QCOMPARE(Captions(model, QModelIndex()), QStringList{"All Screen Log"});
        const QModelIndex root = model.rootIndex();
        QCOMPARE(Captions(model, root), (QStringList{"2001-01-01", "2001-01-02", "readme.txt"}));
        QCOMPARE(Captions(model, model.index(0, 0, root)),
                 (QStringList{"", "", "1-2-3-4", "14:05:33", "a", "sub", "UP"}));
        QCOMPARE(model.rowCount(model.index(1, 0, root)), 0);
        QCOMPARE(model.rowCount(model.index(2, 0, root)), 0);

        // Paths, and the node images: root 2, day 3 (1 while selected), capture 0.
        const QModelIndex day = NodeAt(*form, 0), capture = NodeAt(*form, 0, 3);
        QVERIFY(root.data(CatalogueModel::PathRole).isNull());
        QCOMPARE(day.data(CatalogueModel::PathRole).toByteArray().toStdString(), store.path("2001-01-01"));
        QCOMPARE(form->NodePath(capture), store.path("2001-01-01/14-05-33.jpg"));
        const std::tuple<QModelIndex, int, int> images[] = {{root, 2, 2}, {day, 3, 1}, {capture, 0, 0}};
        for (const auto& [node, image, selected] : images) {
            QCOMPARE(node.data(CatalogueModel::ImageIndexRole).toInt(), image);
            QCOMPARE(node.data(CatalogueModel::SelectedImageIndexRole).toInt(), selected);
            QVERIFY(!node.data(Qt::DecorationRole).value<QIcon>().isNull());
        }

        // Root expanded, days collapsed, root selected, thumbnail page in view, no prompt.
        QVERIFY(form->TreeView1->isExpanded(root));
        QVERIFY(!form->TreeView1->isExpanded(day));
        QCOMPARE(form->SelectedNode(), root);
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        QCOMPARE(r.prompts, 0);
    }

    void emptyStore_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("yes");
        for (const char* store : {"missing", "empty", "hidden only"}) {
            QTest::addRow("%s, Yes", store) << store << true;
            QTest::addRow("%s, No", store) << store << false;
        }
    }
    void emptyStore() {
        QFETCH(QString, store);
        QFETCH(bool, yes);
        TestStore folder;
        if (store == "hidden only")
            folder.addCapture(".secret/08-00-00.jpg");
        Recorder r;
        r.answerYes = yes;
        FormServices services = RecordingServices(folder, r);
        if (store == "missing")
            services.storeFolder = folder.path("nothing-here/");
        TQnViewForm form(services);
        QCOMPARE(r.prompts, 1);
        QCOMPARE(r.setupRequests, yes ? 1 : 0);
        QVERIFY(form.ProgramEnded());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.TreeNodes->rowCount(form.TreeNodes->rootIndex()), 0);
    }

    void emptyStorePromptText() {
        QCOMPARE(QString::fromLatin1(TQnViewForm::EmptyStoreText),
                 QStringLiteral("No screen log there,you may not enable this function yet.\n\n"
                                "Config this function Now?"));
        QCOMPARE(QString::fromLatin1(TQnViewForm::EmptyStoreCaption), QStringLiteral("Information"));
    }

    void todaysDay_data() {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("selected");
        const QStringList days{"2001-01-01", "2001-01-02", "2001-01-02.old", "2001-01-03x"};
        QTest::newRow("today there") << days << QDate(2001, 1, 2) << "2001-01-02";
        QTest::newRow("first day") << days << QDate(2001, 1, 1) << "2001-01-01";
        QTest::newRow("only near misses") << days << QDate(2001, 1, 3) << "All Screen Log";
        QTest::newRow("no such day") << days << QDate(2001, 2, 1) << "All Screen Log";
    }
    void todaysDay() {
        QFETCH(QStringList, days);
        QFETCH(QDate, today);
        QFETCH(QString, selected);
        TestStore store;
        for (const QString& day : days)
            store.addCapture(day.toStdString() + "/10-00-00.jpg");
        Recorder r;
        r.today = today;
        const auto form = ShownForm(store, r);
        QVERIFY(form);
        const QModelIndex node = form->SelectedNode();
        QCOMPARE(node.data().toString(), selected);
        QCOMPARE(form->TreeView1->isExpanded(node), true);
        if (node != form->TreeNodes->rootIndex())
            QCOMPARE(form->FCurrentDay, QPersistentModelIndex(node));
        QVERIFY(!form->Timer1->enabled());
    }

    // While thumbnails load, a day node cannot be selected; a capture or the root can. A refused change
    // raises no change event.
    void changingWhileLoading_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("capture");
        QTest::addColumn<bool>("moves");
        QTest::newRow("other day") << 1 << -1 << false;
        QTest::newRow("capture of other day") << 1 << 0 << true;
        QTest::newRow("root") << -1 << -1 << true;
    }
    void changingWhileLoading() {
        QFETCH(int, day);
        QFETCH(int, capture);
        QFETCH(bool, moves);
        TestStore store;
        store.addCapture("2001-01-01/10-00-00.jpg");
        store.addCapture("2001-01-02/10-00-00.jpg");
        Recorder r;
        r.today = QDate(2001, 1, 1);
        const auto form = ShownForm(store, r);
        QVERIFY(form);
        form->TreeView1->expandAll();
        const QModelIndex before = form->SelectedNode();
        const QModelIndex target = NodeAt(*form, day, capture);
        const qsizetype changes = r.trace.size();

        form->FLoadingThumbs = true;
        // By a click on the node, as the user does.
        const QRect place = form->TreeView1->visualRect(target);
        QTest::mouseClick(form->TreeView1->viewport(), Qt::LeftButton, {}, place.center());
        form->FLoadingThumbs = false;

        QCOMPARE(form->SelectedNode(), moves ? target : before);
        QCOMPARE(form->TreeView1->selectionModel()->isSelected(target), moves);
        QCOMPARE(r.trace.size(), changes + (moves ? 1 : 0));
        QVERIFY(r.errors.isEmpty());
    }

    // Root: nothing, the page stays; day: thumbnail page and FCurrentDay; capture: picture page.
    void changeDispatch() {
        TestStore store;
        store.addCapture("2001-01-01/10-00-00.jpg");
        store.addCapture("2001-01-02/11-00-00.jpg");
        Recorder r;
        const auto form = ShownForm(store, r);
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 1));
        QCOMPARE(form->ActivePageName(), QStringLiteral("thumbview"));
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(NodeAt(*form, 1)));

        form->SelectNode(NodeAt(*form, 0, 0));
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        QCOMPARE(form->Picture->currentPath(), store.path("2001-01-01/10-00-00.jpg"));
        QCOMPARE(form->FCurrentDay, QPersistentModelIndex(NodeAt(*form, 1)));

        form->SelectNode(form->TreeNodes->rootIndex());
        QCOMPARE(form->ActivePageName(), QStringLiteral("picview"));
        QCOMPARE(r.trace.size(), 4); // root at the scan, then the three changes
        QVERIFY(r.errors.isEmpty());
    }

#ifdef MKSTORE_PROGRAM
    // The hostile store: the scan lists exactly the days and captures it should, whole paths included,
    // and showing each capture in turn either shows it or reports its error.
    void hostileStore() {
        QTemporaryDir dir;
        // Some names are not valid UTF-8 and cannot pass through QString: remove the folder by its bytes.
        dir.setAutoRemove(false);
        const std::string bytes = QFile::encodeName(dir.path()).toStdString();
        const auto removeStore = qScopeGuard([&] { std::filesystem::remove_all(bytes); });
        QProcess mkstore;
        mkstore.start(QStringLiteral(MKSTORE_PROGRAM),
                      {"--hostile", "--out", dir.path() + "/scrnsav", "--today", "2001-01-05"});
        QVERIFY(mkstore.waitForFinished(60000));
        QCOMPARE(mkstore.exitCode(), 0);
        const std::string folder = bytes + "/scrnsav/";
        std::set<std::string> days, captures, good;
        for (const QByteArray& line : mkstore.readAllStandardOutput().split('\n')) {
            const QByteArrayList fields = line.split('\t');
            if (fields.size() < 3)
                continue;
            const std::string path = folder + mkstore::Unescaped(fields[1].toStdString());
            if (fields[0] == "day")
                days.insert(path);
            else if (fields[0] == "capture")
                captures.insert(path);
            if (fields[2].contains("good capture") || fields[2].startsWith("truncated"))
                good.insert(path);
        }

        Recorder r;
        r.today = QDate(2001, 1, 5);
        FormServices services = RecordingServices(TestStore(), r);
        services.storeFolder = folder;
        TQnViewForm form(services);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const CatalogueModel& model = *form.TreeNodes;
        std::set<std::string> listedDays, listedCaptures;
        std::vector<QPersistentModelIndex> captureNodes;
        const QModelIndex root = model.rootIndex();
        for (int d = 0; d < model.rowCount(root); ++d) {
            const QModelIndex day = model.index(d, 0, root);
            listedDays.insert(form.NodePath(day));
            for (int c = 0; c < model.rowCount(day); ++c) {
                captureNodes.push_back(model.index(c, 0, day));
                listedCaptures.insert(form.NodePath(captureNodes.back()));
            }
        }
        QVERIFY(listedDays == days);
        QVERIFY(listedCaptures == captures);
        QVERIFY(std::any_of(captures.begin(), captures.end(), [](const auto& p) { return p.size() > 255; }));

        for (const QPersistentModelIndex& node : captureNodes) {
            const std::string path = form.NodePath(node);
            const qsizetype errors = r.errors.size();
            form.SelectNode(node);
            const bool reported = r.errors.size() > errors;
            QVERIFY2(reported != bool(good.count(path)),
                     qPrintable(TestStore::Native(path) + " " + r.errors.join(" / ")));
            if (!reported)
                QCOMPARE(form.Picture->currentPath(), path);
        }
    }
#endif
};

QTEST_MAIN(TestCatalogueTree)
#include "tst_catalogue_tree.moc"
