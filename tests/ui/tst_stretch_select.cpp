// A stretch selected on the timeline by Shift+drag, in a window over a store of two days: the drag leaves
// the handle and the capture shown as they are, draws its band, and Review > Export... proposes the stretch
// from its first capture to its last; Escape, a plain click, another day, or a drag over no capture leave the
// whole day proposed again.
#include "controls/timeline.h"
#include "form_fixture.h"
#include "ui/takeout/take_out.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QSignalSpy>

class StretchSelectTest : public QObject {
    Q_OBJECT

    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;
    std::optional<takeout::ExportChoice> proposed; // what Export last proposed; its dialog is cancelled
    TTimeline* line = nullptr;

    // The x of capture `capture` of the first day on the timeline, and the x halfway to the next one.
    int xOf(int capture) const { return line->xOf(8 * 3600 + 300 * capture); }
    int between(int capture) const { return (xOf(capture) + xOf(capture + 1)) / 2; }
    int y() const { return line->height() - 15; } // between the hours' labels and the marks

    void shiftDrag(int fromX, int toX) {
        QTest::mousePress(line, Qt::LeftButton, Qt::ShiftModifier, QPoint(fromX, y()));
        QTest::mouseMove(line, QPoint((fromX + toX) / 2, y()));
        QTest::mouseMove(line, QPoint(toX, y()));
        QTest::mouseRelease(line, Qt::LeftButton, Qt::ShiftModifier, QPoint(toX, y()));
    }

    // The stretch Export proposes, as "from - to".
    QString exportProposal() {
        proposed.reset();
        form->TakeOuts->exportStretch()->trigger();
        if (!proposed)
            return QStringLiteral("no proposal");
        return QString::fromStdString(core::MomentText(proposed->from) + " - " +
                                      core::MomentText(proposed->to));
    }

private slots:
    // 2026-05-01: twelve captures five minutes apart from 08:00; 2026-05-02: two.
    void initTestCase() {
        for (int i = 0; i < 12; ++i)
            store.addCapture("2026-05-01/" + QTime(8, 0).addSecs(300 * i).toString("HH-mm-ss").toStdString() +
                             ".jpg");
        store.addCapture("2026-05-02/10-00-00.jpg");
        store.addCapture("2026-05-02/10-30-00.jpg");
    }

    void init() {
        recorder = Recorder();
        FormServices services = RecordingServices(store, recorder);
        services.chooseExport = [this](QWidget*, const takeout::ExportChoice& p) {
            proposed = p;
            return std::optional<takeout::ExportChoice>();
        };
        form = ShownForm(std::move(services));
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(SizePicturePage(*form, QSize(400, 300)));
        form->SelectNode(NodeAt(*form, 0, 0));
        form->RevealTimeline(form->ScrollBox2->viewport()->height() - 1); // the pointer at the bottom
        line = form->Timeline;
        QVERIFY(line->isVisible());
        QCOMPARE(line->current(), 0);
    }

    void cleanup() {
        QVERIFY(recorder.errors.isEmpty());
        form.reset();
    }

    void shiftDragProposesTheStretchToExport() {
        QCOMPARE(exportProposal(), QStringLiteral("2026-05-01 00:00:00 - 2026-05-01 23:59:59"));
        const std::string shown = form->Picture->currentPath();
        QSignalSpy chosen(line, &TTimeline::captureChosen);
        // Dragged leftwards, from between captures 5 and 6 to between 2 and 3: captures 3 to 5 inside.
        shiftDrag(between(5), between(2));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(line->current(), 0);
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 0, 0));
        QCOMPARE(form->Picture->currentPath(), shown);
        QCOMPARE(line->stretchCaptureTimes(), std::optional(std::pair(8 * 3600 + 900, 8 * 3600 + 1500)));

        // The band over the strip: inside it the strip is lighter than outside.
        const QImage strip = line->grab().toImage();
        const QRgb inside = strip.pixel(between(3), y()), outside = strip.pixel(between(8), y());
        QVERIFY2(qGray(inside) > qGray(outside) + 10,
                 qPrintable(QStringLiteral("%1 against %2").arg(qGray(inside)).arg(qGray(outside))));

        QCOMPARE(exportProposal(), QStringLiteral("2026-05-01 08:15:00 - 2026-05-01 08:25:00"));
        QVERIFY(proposed->target.endsWith(QStringLiteral("/2026-05-01_08-15-00.mp4")));
        takeout::ExportDialog dialog(*proposed, nullptr);
        QCOMPARE(dialog.From->dateTime(), QDateTime(QDate(2026, 5, 1), QTime(8, 15)));
        QCOMPARE(dialog.To->dateTime(), QDateTime(QDate(2026, 5, 1), QTime(8, 25)));

        // Kept through another capture of its day, and through full screen, where Escape leaves full screen.
        form->SelectNode(NodeAt(*form, 0, 7));
        form->BFullClick();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->ScrollBox2->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->MFullScreen->isChecked());
        QCOMPARE(exportProposal(), QStringLiteral("2026-05-01 08:15:00 - 2026-05-01 08:25:00"));
    }

    // Each way of clearing a stretch: the whole day of the capture selected is proposed again.
    void clearedStretch_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("proposal");
        const QString first = QStringLiteral("2026-05-01 00:00:00 - 2026-05-01 23:59:59");
        QTest::newRow("Escape on the picture") << "escape picture" << first;
        QTest::newRow("Escape in the tree") << "escape tree" << first;
        QTest::newRow("a plain click") << "click" << first;
        QTest::newRow("another day") << "day" << QStringLiteral("2026-05-02 00:00:00 - 2026-05-02 23:59:59");
        QTest::newRow("a drag over no capture") << "empty drag" << first;
    }

    void clearedStretch() {
        QFETCH(QString, how);
        QFETCH(QString, proposal);
        shiftDrag(between(2), between(5));
        QVERIFY(line->stretch());
        QSignalSpy changed(line, &TTimeline::stretchChanged);
        if (how.startsWith(QLatin1String("escape"))) {
            if (how.endsWith(QLatin1String("tree")))
                form->TreeView1->setFocus();
            else
                form->ScrollBox2->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == QLatin1String("click")) {
            // The click does as it always did: it selects the capture under it.
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(xOf(4), y()));
            QCOMPARE(form->SelectedNode(), NodeAt(*form, 0, 4));
        } else if (how == QLatin1String("day")) {
            form->SelectNode(NodeAt(*form, 1, 0));
        } else {
            shiftDrag(between(7) - 2, between(7) + 2);
        }
        QVERIFY(!line->stretch());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!form->ActClearStretch->isEnabled());
        QCOMPARE(exportProposal(), proposal);
    }
};

QTEST_MAIN(StretchSelectTest)
#include "tst_stretch_select.moc"
