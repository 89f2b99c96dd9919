// The window in front at each capture, as the viewer shows it, over a store whose index records windows
// (written through the index itself): the status bar's window panel, the timeline's caption, colours and
// legend, Find by window title (a hit says so and outlines nothing), and the day summary (Review ▸ Day
// Summary…): its rows, and a row clicked leading to the application's first capture on the thumbnail page.
#include "form_fixture.h"

#include "controls/timeline.h"
#include "core/app_time.h"
#include "platform/index/text_index.h"
#include "ui/summary/day_summary.h"
#include "ui/find/find_panel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QToolTip>

namespace {

QString WindowPanel(const TQnViewForm& form) {
    return form.StatusBar1->findChild<QLabel*>(QStringLiteral("WindowText"))->text();
}

QStringList PanelTexts(const TQnViewForm& form) {
    QStringList texts;
    for (const QLabel* panel : form.StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        texts << panel->text();
    return texts;
}

// Mail for three captures of the first day (two stretches), the editor for two between them; the second day's
// one capture has no window recorded.
const std::pair<const char*, textindex::Window> Windows[] = {
    {"2026-05-01/10-00-00.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Budget review")}},
    {"2026-05-01/10-00-05.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Budget review")}},
    {"2026-05-01/10-00-10.jpg", {QStringLiteral("editor"), QStringLiteral("notes.txt")}},
    {"2026-05-01/10-00-15.jpg", {QStringLiteral("editor"), QStringLiteral("notes.txt")}},
    {"2026-05-01/10-00-20.jpg", {QStringLiteral("mailer"), QStringLiteral("Inbox - Budget review")}},
};

} // namespace

class TstWindows : public QObject {
    Q_OBJECT

    TestStore store;
    Recorder recorder;
    std::unique_ptr<TQnViewForm> form;

private slots:
    void initTestCase() {
        for (const auto& [capture, window] : Windows)
            store.addCapture(capture, 320, 240);
        store.addCapture("2026-05-02/09-00-00.jpg", 320, 240);
        auto index = textindex::TextIndex::Open(TestStore::Native(store.folder()),
                                                textindex::TextIndex::Access::ReadWrite);
        QVERIFY(index);
        for (const auto& [capture, window] : Windows)
            index->recordWindow(*textindex::CaptureKey(QLatin1String(capture)), window.app, window.title);
        form = ShownForm(store, recorder);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(600, 400)));
    }

    void statusBarAndTimelineNameTheWindow() {
        form->SelectNode(NodeAt(*form, 0, 2));
        QCOMPARE(WindowPanel(*form), QStringLiteral("editor: notes.txt"));
        QVERIFY2(form->Timeline->caption().contains(QLatin1String("10:00:10")) &&
                     form->Timeline->caption().contains(QLatin1String("editor: notes.txt")),
                 qPrintable(form->Timeline->caption()));
        // A capture without a window recorded, and a day, leave the panel empty.
        form->SelectNode(NodeAt(*form, 1, 0));
        QCOMPARE(WindowPanel(*form), QString());
        form->SelectNode(NodeAt(*form, 0));
        QCOMPARE(WindowPanel(*form), QString());
        // The panel takes the room the bar leaves, without widening the window for a long title.
        QVERIFY(form->StatusBar1->findChild<QLabel*>(QStringLiteral("WindowText"))
                    ->sizePolicy()
                    .horizontalPolicy() == QSizePolicy::Ignored);
    }

    // Each capture's stretch along the timeline is in its application's colour; the legend names them with
    // their times.
    void timelineColoursEachStretchByApplication() {
        form->SelectNode(NodeAt(*form, 0, 0));
        TTimeline* line = form->Timeline;
        // A pixel a second over the day's hour, so that each five-second stretch has pixels of its own.
        line->resize(3600 + 21, line->height());
        const auto colourAfter = [&](const char* time) {
            return line->stretchColourAt(line->xOf(*core::SecondOfDay(time)) + 1);
        };
        const std::pair<const char*, const char*> cases[] = {
            {"10-00-00", "mailer"}, {"10-00-07", "mailer"}, {"10-00-10", "editor"},
            {"10-00-18", "editor"}, {"10-00-20", "mailer"},
        };
        for (const auto& [time, app] : cases)
            QCOMPARE(colourAfter(time), std::optional<QColor>(QColor::fromRgb(core::AppColour(app))));
        QCOMPARE(colourAfter("10-30-00"), std::optional<QColor>()); // after the day's last capture
        const QString legend = line->legend();
        QVERIFY2(legend.indexOf(QLatin1String("mailer")) < legend.indexOf(QLatin1String("editor")) &&
                     legend.contains(QLatin1String("15 s")) && legend.contains(QLatin1String("10 s")),
                 qPrintable(legend));
        QHelpEvent hover(QEvent::ToolTip, QPoint(line->xOf(36010), 30),
                         line->mapToGlobal(QPoint(line->xOf(36010), 30)));
        QApplication::sendEvent(line, &hover);
        QVERIFY2(QToolTip::text().contains(QLatin1String("editor")), qPrintable(QToolTip::text()));
    }

    // A title found is one hit a stretch, says that it is a window title and outlines nothing on the capture.
    void findMatchesWindowTitles() {
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        auto* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
        QVERIFY(finder && finder->isVisible());
        finder->FindEdit->setText(QStringLiteral("budget"));
        QCOMPARE(finder->FindHits->count(), 2);
        QCOMPARE(finder->FindHits->item(0)->text(),
                 QStringLiteral("2026-05-01  10:00:20  window title: Inbox - Budget review (mailer)"));
        QCOMPARE(finder->FindHits->item(1)->text(),
                 QStringLiteral("2026-05-01  10:00:00  window title: Inbox - Budget review (mailer)"));
        QTest::keyClick(finder->FindEdit, Qt::Key_Return);
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 0, 4));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::PicturePage));
        QCOMPARE(OutlinePixels(*form), 0);
        QCOMPARE(WindowPanel(*form), QStringLiteral("mailer: Inbox - Budget review"));
        QTest::keyClick(finder->FindEdit, Qt::Key_Escape);
        QVERIFY(recorder.errors.isEmpty());
    }

    void daySummaryLeadsToAnApplicationsCaptures() {
        form->SelectNode(NodeAt(*form, 0, 1));
        form->MDaySummary->trigger();
        auto* summary = form->findChild<DaySummary*>(QStringLiteral("DaySummary"));
        QVERIFY(summary && summary->isVisible());
        QCOMPARE(summary->day(), QStringLiteral("2026-05-01"));
        QCOMPARE(summary->Chart->times(), (std::vector<core::AppTime>{{"mailer", 15, 3}, {"editor", 10, 2}}));
        QVERIFY(summary->SummaryText->text().contains(QLatin1String("25 s")));
        // The longest bar fills the room; the others are to scale.
        QVERIFY(QTest::qWaitForWindowExposed(summary));
        const QRect mail = summary->Chart->barRect(0), edit = summary->Chart->barRect(1);
        QVERIFY(mail.width() > 100);
        QCOMPARE(edit.width(), mail.width() * 10 / 15);
        QCOMPARE(summary->Chart->rowAt(edit.center()), 1);

        QTest::mouseClick(summary->Chart, Qt::LeftButton, {}, edit.center());
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 0));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::ThumbPage));
        QCOMPARE(PanelTexts(*form),
                 (QStringList{QStringLiteral("2026-05-01"), QStringLiteral("2 of 5 captures"), QString(),
                              QStringLiteral("editor: the first at 10:00:10 is in view")}));
        QVERIFY(recorder.trace.contains("summary editor " +
                                        QByteArray::fromStdString(store.path("2026-05-01/10-00-10.jpg"))));

        // A day whose captures have no window recorded says so.
        form->SelectNode(NodeAt(*form, 1, 0));
        form->MDaySummary->trigger();
        QCOMPARE(summary->day(), QStringLiteral("2026-05-02"));
        QVERIFY(summary->SummaryText->text().contains(QLatin1String("No application was recorded")));
        QCOMPARE(summary->Chart->times().size(), 1u);
        summary->close();
        QVERIFY(recorder.errors.isEmpty());
    }

    // A capture written into the day shown while the window is open joins the timeline, with its window.
    void aNewCaptureJoinsTheTimeline() {
        form->SelectNode(NodeAt(*form, 0, 0)); // the timeline shows the day
        QCOMPARE(form->Timeline->captureCount(), 5);
        const char* const added = "2026-05-01/10-00-25.jpg";
        auto index = textindex::TextIndex::Open(TestStore::Native(store.folder()),
                                                textindex::TextIndex::Access::ReadWrite);
        index->recordWindow(*textindex::CaptureKey(QLatin1String(added)), QStringLiteral("term"),
                            QStringLiteral("shell"));
        store.addCapture(added, 320, 240);
        QVERIFY(QTest::qWaitFor([&] { return NodeWithPath(*form, store.path(added)).isValid(); }, 10000));
        form->SelectNode(NodeWithPath(*form, store.path(added)));
        TTimeline* line = form->Timeline;
        QCOMPARE(line->captureCount(), 6);
        QCOMPARE(line->current(), form->SelectedNode().row());
        line->resize(3600 + 21, line->height());
        QCOMPARE(line->stretchColourAt(line->xOf(36025) + 1),
                 std::optional<QColor>(QColor::fromRgb(core::AppColour("term"))));
        QVERIFY(line->caption().contains(QLatin1String("term: shell")));
        QVERIFY(recorder.errors.isEmpty());
    }
};

QTEST_MAIN(TstWindows)
#include "tst_windows.moc"
