// The viewer over a store whose older day was archived as video (the capture service's archiver, over a
// store written by mkstore): the tree, the thumbnail page, the picture page with its status bar, steps across
// a JPEG day and the archived one, and a damaged archive, all on the offscreen platform.
#include "capture/keeping/day_archiver.h"
#include "controls/tbi_thumb.h"
#include "core/archive_index.h"
#include "core/dirsearch.h"
#include "form_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>

namespace {

QString Panels(const TQnViewForm& form) {
    QStringList texts;
    for (const QLabel* panel : form.StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        texts << panel->text();
    return texts.join(u'|');
}

} // namespace

class TestArchivedDay : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;
    std::vector<std::string> names; // of the archived day, as they were JPEG files

    std::string ArchivedDay() const { return store.path("2001-01-01"); }

    void Fill(int day) {
        form->SelectNode(NodeAt(*form, day));
        QVERIFY(QTest::qWaitFor([&] { return !form->FLoadingThumbs && Tiles(*form).size() == 4; }, 20000));
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QProcess mkstore;
        mkstore.start(QStringLiteral(MKSTORE_PROGRAM),
                      {"--out", TestStore::Native(store.folder()), "--days", "2", "--captures", "4", "--today",
                       "2001-01-02", "--start", "09:00:00", "--interval", "1800", "--width", "160", "--height",
                       "96", "--seed", "1"});
        QVERIFY(mkstore.waitForFinished(60000));
        QCOMPARE(mkstore.exitCode(), 0);
        names = core::ListCaptureEntries(ArchivedDay());
        const capture::DayArchiveResult result = capture::ArchiveDay(ArchivedDay());
        QVERIFY2(result.outcome == capture::ArchiveOutcome::Archived, result.message.c_str());
        QVERIFY(QDir(TestStore::Native(ArchivedDay())).entryList({"*.jpg"}).isEmpty());
    }
    void init() {
        recorder = Recorder();
        form = ShownForm(store, recorder);
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    // The tree lists the archived captures with their times; the thumbnail page shows each one's picture.
    void treeAndThumbnails() {
        QCOMPARE(form->TreeNodes->catalogue().captureCount(0), std::size_t(4));
        QCOMPARE(form->TreeNodes->catalogue().captureName(0, 1), std::string_view(names[1]));
        QCOMPARE(NodeAt(*form, 0, 1).data().toString(), QStringLiteral("09:30:00"));
        Fill(0);
        for (const tbi_thumb* tile : Tiles(*form))
            QVERIFY2(tile->HasPicture(), tile->path.c_str());
        QCOMPARE(PathsOf(Tiles(*form)), (std::vector<std::string>{ArchivedDay() + "/" + names[0], ArchivedDay() + "/" + names[1],
                                                                  ArchivedDay() + "/" + names[2], ArchivedDay() + "/" + names[3]}));
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(u'\n')));
    }

    // The picture page shows the capture's frame, and the status bar says it is archived; steps go across
    // the JPEG day and the archived one as between JPEG days.
    void pictureStatusAndSteps_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("capture");
        QTest::newRow("Next into the archived day") << "1/3" << int(Qt::Key_Right) << 0 << 0;
        QTest::newRow("Previous out of it") << "0/0" << int(Qt::Key_Left) << 1 << 3;
        QTest::newRow("Next within it") << "0/1" << int(Qt::Key_Right) << 0 << 2;
        QTest::newRow("next day") << "0/2" << int(Qt::Key_PageDown) << 1 << 0;
    }
    void pictureStatusAndSteps() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, day);
        QFETCH(int, capture);
        const QStringList from = start.split(u'/');
        form->SelectNode(NodeAt(*form, from[0].toInt(), from[1].toInt()));
        form->ScrollBox2->setFocus();
        QTest::keyClick(form->ScrollBox2, Qt::Key(key));
        QCOMPARE(form->TreeNodes->nodeOf(form->SelectedNode()), (core::NodeRef{day, capture}));
        QCOMPARE(form->ActivePageName(), QString::fromLatin1(TQnViewForm::PicturePage));
        QCOMPARE(form->Picture->jpeg()->bitmap(), Decoded(form->Picture->currentPath()));
        QCOMPARE(form->Picture->jpeg()->archived(), day == 0);
        QCOMPARE(Panels(*form).contains(QStringLiteral(" archived")), day == 0);
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(u'\n')));
    }

    // A junk line in place of a frame's, a trailing space and CRLF line ends in the index: the day lists and
    // shows every other capture, and its status says which line is damaged.
    void damagedIndexLine() {
        form.reset();
        archive::CloseArchives();
        QFile file(TestStore::Native(ArchivedDay() + "/archive.frames"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        QList<QByteArray> lines = original.split('\n');
        lines[1] += "  ";
        lines[2] = "junk";
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join("\r\n"));
        file.close();
        init();
        QCOMPARE(form->TreeNodes->catalogue().captureCount(0), std::size_t(3));
        form->SelectNode(NodeAt(*form, 0));
        QVERIFY(QTest::qWaitFor([&] { return !form->FLoadingThumbs && Tiles(*form).size() == 3; }, 20000));
        QVERIFY2(Panels(*form).contains(QStringLiteral("archive.frames is damaged (line 3)")), qPrintable(Panels(*form)));
        QVERIFY2(Panels(*form).contains(QStringLiteral("3 captures")), qPrintable(Panels(*form)));
        for (int capture = 0; capture < 3; ++capture) {
            form->SelectNode(NodeAt(*form, 0, capture));
            QCOMPARE(form->Picture->jpeg()->bitmap().size(), QSize(160, 96));
        }
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(u'\n')));
        form.reset();
        archive::CloseArchives();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        file.close();
    }

    // The video cut short after its first frame: the day still lists every capture, the first one shows, and
    // the failure of a later one names the archive. Last, as it damages the shared store.
    void zz_damagedArchive() {
        form.reset();
        archive::CloseArchives();
        const std::optional<core::ArchiveIndex> index = core::ReadArchiveIndex(ArchivedDay());
        QVERIFY(index);
        std::int64_t later = 0;
        for (std::size_t i = 1; i < index->frames.size(); ++i)
            later += index->frames[i].bytes;
        QFile video(TestStore::Native(ArchivedDay() + "/archive.mkv"));
        QVERIFY(video.open(QIODevice::ReadWrite));
        video.resize(video.size() - later);
        video.close();
        init();
        QCOMPARE(form->TreeNodes->catalogue().captureCount(0), std::size_t(4));
        form->SelectNode(NodeAt(*form, 0, 0));
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(u'\n')));
        QCOMPARE(form->Picture->jpeg()->bitmap().size(), QSize(160, 96));
        form->SelectNode(NodeAt(*form, 0, 3));
        QVERIFY(QTest::qWaitFor([&] { return !recorder.errors.isEmpty(); }, 5000));
        QVERIFY2(recorder.errors.join(u'\n').contains(QStringLiteral("archive.mkv")), qPrintable(recorder.errors.join(u'\n')));
    }
};

QTEST_MAIN(TestArchivedDay)
#include "tst_archived_day.moc"
