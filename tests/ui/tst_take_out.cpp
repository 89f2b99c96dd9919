// Taking captures out of the window, its dialogs replaced: Copy Picture of the capture shown and of the tile
// under the pointer, Save Picture As... (the capture's own bytes, a PNG, a place in the store refused), and
// Export... on its worker thread with its progress in the status bar, its Cancel, and one export at a time.
#include "form_fixture.h"

#include "ui/takeout/take_out.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>

#include <sys/stat.h>

class TakeOutTest : public QObject {
    Q_OBJECT

    // A store of one day, "2026-05-01", with `count` captures a minute apart from 08:00.
    static void Fill(const TestStore& store, int count, QSize size = {64, 48}) {
        for (int i = 0; i < count; ++i)
            store.addCapture("2026-05-01/" + QTime(8, 0).addSecs(60 * i).toString("HH-mm-ss").toStdString() +
                                 ".jpg",
                             size.width(), size.height());
    }

    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Answers the question the dialog asks next with the button whose text is `button`; counts it in `asked`.
    static void AnswerNextQuestion(const QString& button, int& asked) {
        QTimer::singleShot(0, [button, &asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            ++asked;
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == button)
                    return b->click();
            QFAIL("no such button");
        });
    }

    static QFileDevice::Permissions Shared() {
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    }

private slots:
    void copyTheCaptureShownOrTheTilePointedAt() {
        TestStore store;
        Fill(store, 2, {96, 64});
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The day selected, no tile under the pointer: nothing to copy.
        form->SelectNode(NodeAt(*form, 0));
        form->TakeOuts->copyPicture()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // The tile under the pointer, at the capture's full size.
        QTRY_COMPARE(Tiles(*form).size(), std::size_t(2));
        tbi_thumb* tile = Tiles(*form)[1];
        QTest::mouseMove(tile, tile->rect().center());
        QTRY_VERIFY(tile->underMouse());
        form->TakeOuts->copyPicture()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image(), Decoded(store.path("2026-05-01/08-01-00.jpg")));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The capture shown: on the clipboard at full size, as PNG too.
        form->SelectNode(NodeAt(*form, 0, 0));
        form->TakeOuts->copyPicture()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image(), Decoded(store.path("2026-05-01/08-00-00.jpg")));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
        QVERIFY(r.errors.isEmpty());
    }

    void saveACopyOutsideTheStoreOnly() {
        TestStore store;
        Fill(store, 1, {96, 64});
        QTemporaryDir elsewhere;
        Recorder r;
        QString answer;
        FormServices services = RecordingServices(store, r);
        services.chooseSaveTarget = [&answer](QWidget*, const QString&) { return answer; };
        auto form = ShownForm(std::move(services));
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 0, 0));
        const std::string capture = store.path("2026-05-01/08-00-00.jpg");
        answer = elsewhere.filePath(QStringLiteral("copy.jpg"));
        form->TakeOuts->savePicture()->trigger();
        QCOMPARE(Bytes(answer), Bytes(TestStore::Native(capture)));
        answer = elsewhere.filePath(QStringLiteral("copy.png"));
        form->TakeOuts->savePicture()->trigger();
        QCOMPARE(QImage(answer, "PNG"), Decoded(capture));
        answer = TestStore::Native(store.path("2026-05-01/copy.png"));
        form->TakeOuts->savePicture()->trigger();
        QVERIFY(!QFile::exists(answer));
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors.front().contains(QStringLiteral("inside the screen log's store")));
        answer.clear(); // cancelled
        form->TakeOuts->savePicture()->trigger();
        QCOMPARE(r.errors.size(), 1);
    }

    // Save Picture As... replaces a file (the file dialog asked), keeping its permissions; what is no file is
    // refused and left as it is.
    void saveACopyOverAFileOnly() {
        TestStore store;
        Fill(store, 1, {96, 64});
        QTemporaryDir elsewhere;
        Recorder r;
        QString answer;
        FormServices services = RecordingServices(store, r);
        services.chooseSaveTarget = [&answer](QWidget*, const QString&) { return answer; };
        auto form = ShownForm(std::move(services));
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 0, 0));
        answer = elsewhere.filePath(QStringLiteral("shared.jpg"));
        QFile old(answer);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY(QFile::setPermissions(answer, Shared()));
        form->TakeOuts->savePicture()->trigger();
        QCOMPARE(Bytes(answer), Bytes(TestStore::Native(store.path("2026-05-01/08-00-00.jpg"))));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(answer).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));
        answer = elsewhere.filePath(QStringLiteral("fifo.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(answer).constData(), 0600), 0);
        form->TakeOuts->savePicture()->trigger();
        QVERIFY(QFileInfo(answer).isFile() == false && QFileInfo::exists(answer));
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.front().contains(QStringLiteral("is a pipe (FIFO), not a file")), qPrintable(r.errors.front()));
    }

    // Export... refuses what is no file and leaves it as it is; a damaged capture is left out and named, the
    // others exported, at the size of most of them.
    void exportRefusesWhatIsNoFileAndLeavesDamageOut() {
        TestStore store;
        Fill(store, 3, {96, 64});
        store.addCapture("2026-05-01/07-00-00.jpg", 2, 2);
        store.addFile("2026-05-01/08-00-30.jpg", QByteArray());
        store.addFile("2026-05-01/08-01-30.jpg", QByteArray("not a picture at all"));
        QTemporaryDir elsewhere;
        Recorder r;
        QString target;
        FormServices services = RecordingServices(store, r);
        services.chooseExport = [&](QWidget*, const takeout::ExportChoice& p) {
            takeout::ExportChoice chosen = p;
            chosen.target = target;
            return std::optional(chosen);
        };
        auto form = ShownForm(std::move(services));
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 0));
        QTRY_COMPARE(Tiles(*form).size(), std::size_t(6));
        QTRY_VERIFY(!form->FLoadingThumbs);
        r.errors.clear(); // the tiles' own word on the damaged captures
        QSignalSpy ended(form->TakeOuts, &TakeOut::exportEnded);
        target = elsewhere.filePath(QStringLiteral("fifo.mp4"));
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        form->TakeOuts->exportStretch()->trigger();
        QVERIFY(!form->TakeOuts->exporting());
        QVERIFY2(r.errors.size() == 1, qPrintable(r.errors.join(" | ")));
        QVERIFY2(r.errors.front().contains(QStringLiteral("is a pipe (FIFO), not a file")), qPrintable(r.errors.front()));
        QVERIFY(QFileInfo::exists(target) && !QFileInfo(target).isFile());
        r.errors.clear();
        target = elsewhere.filePath(QStringLiteral("day.mp4"));
        form->TakeOuts->exportStretch()->trigger();
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QVERIFY2(r.errors.size() == 1, qPrintable(r.errors.join(" | ")));
        QVERIFY2(r.errors.front().contains(QStringLiteral("2 damaged captures were left out")) &&
                     r.errors.front().contains(QStringLiteral("2026-05-01/08-00-30.jpg: ")) &&
                     r.errors.front().contains(QStringLiteral("2026-05-01/08-01-30.jpg: ")),
                 qPrintable(r.errors.front()));
        auto* progress = form->StatusBar1->findChild<QProgressBar*>(QStringLiteral("ExportProgressBar"));
        QVERIFY(progress);
        QCOMPARE(progress->format(), QStringLiteral("Exported 4 captures"));
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=width,height", "-of", "csv=p=0", target});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("96,64"));
    }

    // A file there is replaced only when the person says so, whether its name was typed or picked.
    void exportDialogAsksBeforeReplacingAFile() {
        QTemporaryDir elsewhere;
        const QString existing = elsewhere.filePath(QStringLiteral("day.mp4"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        takeout::ExportChoice proposed;
        proposed.from = {20574, 0};
        proposed.to = {20574, 86399};
        proposed.target = elsewhere.filePath(QStringLiteral("new.mp4"));
        takeout::ExportDialog dialog(proposed, nullptr);
        dialog.show();
        int asked = 0;
        dialog.accept(); // a new file: no question
        QCOMPARE(asked, 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        dialog.setResult(QDialog::Rejected);
        dialog.Target->setText(existing);
        AnswerNextQuestion(QStringLiteral("Cancel"), asked);
        dialog.accept();
        QCOMPARE(asked, 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        AnswerNextQuestion(QStringLiteral("Replace"), asked);
        dialog.accept();
        QCOMPARE(asked, 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Pictures go into a folder: no file is replaced, nothing asked.
        dialog.setResult(QDialog::Rejected);
        dialog.Form->setCurrentIndex(1);
        dialog.Target->setText(elsewhere.filePath(QStringLiteral("pictures")));
        dialog.accept();
        QCOMPARE(asked, 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(existing).size() == 0); // the dialog itself writes nothing
    }

    // Every label with a mnemonic has a widget it leads to: none shows a literal "&".
    void exportDialogLabelsHaveTheirBuddies() {
        takeout::ExportChoice proposed;
        proposed.target = QStringLiteral("/tmp/day.mp4");
        takeout::ExportDialog dialog(proposed, nullptr);
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text().contains(QLatin1Char('&')))
                QVERIFY2(label->buddy(), qPrintable(label->text()));
        auto* saveTo = dialog.findChild<QLabel*>(QStringLiteral("ExportSaveToLabel"));
        QVERIFY(saveTo);
        QCOMPARE(saveTo->buddy(), dialog.Target);
    }

    void exportOnAWorkerWithProgressAndCancel() {
        TestStore store;
        Fill(store, 60);
        QTemporaryDir elsewhere;
        Recorder r;
        std::optional<takeout::ExportChoice> proposed;
        FormServices services = RecordingServices(store, r);
        services.chooseExport = [&](QWidget*, const takeout::ExportChoice& p) {
            proposed = p;
            takeout::ExportChoice chosen = p;
            chosen.target = elsewhere.filePath(QStringLiteral("day.mp4"));
            return std::optional(chosen);
        };
        auto form = ShownForm(std::move(services));
        QVERIFY(form);
        form->SelectNode(NodeAt(*form, 0));
        QSignalSpy ended(form->TakeOuts, &TakeOut::exportEnded);
        // Cancelled from the status bar at once: nothing written.
        form->TakeOuts->exportStretch()->trigger();
        QVERIFY(form->TakeOuts->exporting());
        auto* cancel = form->StatusBar1->findChild<QToolButton*>(QStringLiteral("ExportCancel"));
        QVERIFY(cancel);
        cancel->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), false);
        QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("day.mp4"))));
        // The whole day proposed; exported while the window goes on, one export at a time.
        QCOMPARE(core::MomentText(proposed->from), std::string("2026-05-01 00:00:00"));
        QCOMPARE(core::MomentText(proposed->to), std::string("2026-05-01 23:59:59"));
        form->TakeOuts->exportStretch()->trigger();
        form->TakeOuts->exportStretch()->trigger();
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors.front().contains(QStringLiteral("under way")));
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QVERIFY(QFileInfo(elsewhere.filePath(QStringLiteral("day.mp4"))).size() > 0);
        auto* progress = form->StatusBar1->findChild<QProgressBar*>(QStringLiteral("ExportProgressBar"));
        QVERIFY(progress);
        QCOMPARE(progress->value(), 60);
        QCOMPARE(r.errors.size(), 1);
    }

    // What the Export dialog gives back: the stretch, the form, the pace and the time mark as chosen.
    void exportDialogChoices() {
        takeout::ExportChoice proposed;
        proposed.from = {20574, 0};
        proposed.to = {20574, 86399};
        proposed.target = QStringLiteral("/tmp/day.mp4");
        takeout::ExportDialog dialog(proposed, nullptr);
        takeout::ExportChoice c = dialog.choice();
        QCOMPARE(core::MomentText(c.from), std::string("2026-05-01 00:00:00"));
        QCOMPARE(core::MomentText(c.to), std::string("2026-05-01 23:59:59"));
        QCOMPARE(c.settings.form, stretchexport::Form::Video);
        QCOMPARE(c.settings.pace, (core::Pace{false, 1000}));
        QCOMPARE(c.settings.mark, stretchexport::TimeMark::Drawn);
        dialog.Pace->setCurrentIndex(dialog.Pace->findText(QStringLiteral("As recorded")));
        dialog.MarkTime->setCurrentIndex(1);
        QCOMPARE(dialog.choice().settings.mark, stretchexport::TimeMark::Subtitle);
        dialog.Form->setCurrentIndex(1);
        QVERIFY(!dialog.Pace->isEnabled());
        dialog.To->setDateTime(QDateTime(QDate(2026, 5, 2), QTime(9, 30)));
        c = dialog.choice();
        QCOMPARE(c.target, QStringLiteral("/tmp/day")); // a folder's name
        QCOMPARE(c.settings.form, stretchexport::Form::PictureFolder);
        QVERIFY(c.settings.pace.asRecorded);
        QCOMPARE(core::MomentText(c.to), std::string("2026-05-02 09:30:00"));
        // Refused while the target is empty or the stretch ends before it starts.
        dialog.Target->clear();
        dialog.accept();
        QVERIFY(!dialog.Problem->isHidden());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.Target->setText(QStringLiteral("/tmp/pictures"));
        dialog.To->setDateTime(QDateTime(QDate(2026, 4, 30), QTime(9, 30)));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.To->setDateTime(QDateTime(QDate(2026, 5, 1), QTime(9, 30)));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TakeOutTest)
#include "tst_take_out.moc"
