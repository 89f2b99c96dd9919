// Selecting and copying the recognised words of a capture on the picture page: a drag from a word, a
// double-click and a triple-click with the mouse, the translucent selection over the picture wherever
// Original Size and Fixed Size place it, Ctrl+C and Review > Copy All Text, and what the status bar says
// where a capture has no text. The words are written into the store's text index through the index itself.
#include "form_fixture.h"

#include "controls/image_surface.h"
#include "platform/index/text_index.h"
#include "tests/support/fake_capture_service.h"
#include "tests/support/text_index_fixture.h"
#include "ui/live/capture_control.h"
#include "ui/find/find_panel.h"
#include "ui/pages/text_selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>

namespace {

constexpr char Read[] = "2026-05-01/10-00-00.jpg";    // two lines of words
constexpr char NotRead[] = "2026-05-01/10-01-00.jpg"; // not recognised yet
constexpr char Failed[] = "2026-05-01/10-02-00.jpg";  // recognition failed every time
constexpr char Blank[] = "2026-05-01/10-03-00.jpg";   // recognised, without text
constexpr char Sentinel[] = "on the clipboard before";

// The words of capture Read, in capture pixels.
const core::Rect Invoice{100, 100, 160, 114}, Number{170, 100, 210, 114}, Paid{220, 100, 300, 114};
const core::Rect Second{100, 140, 180, 154}, Line{190, 140, 260, 154};

void WriteStore(const TestStore& store, bool withIndex) {
    for (const char* capture : {Read, NotRead, Failed, Blank})
        store.addCapture(capture, 640, 480);
    if (!withIndex)
        return;
    auto index = textindex::TextIndex::Open(TestStore::Native(store.folder()),
                                            textindex::TextIndex::Access::ReadWrite);
    QVERIFY(index);
    IndexLines(*index, Read,
               {{{"second line", {100, 140, 260, 154}}, {{100, 180}, {190, 260}}},
                {{"invoice 2291 paid", {100, 100, 300, 114}}, {{100, 160}, {170, 210}, {220, 300}}}});
    for (int i = 0; i < textindex::kMaxAttempts; ++i)
        index->recordFailure(*textindex::CaptureKey(QLatin1String(Failed)), QLatin1String(Failed));
    IndexLines(*index, Blank, {});
}

// Where capture pixel (x, y) lies on the surface as the page places the capture now.
QPoint OnSurface(const TQnViewForm& form, double x, double y) {
    const QRect area = *form.Picture->pictureArea();
    const QSize size = form.Picture->pictureSize();
    return QPoint(area.left() + int(x * area.width() / size.width()),
                  area.top() + int(y * area.height() / size.height()));
}

QPoint Centre(const TQnViewForm& form, const core::Rect& word) {
    return OnSurface(form, (word.left + word.right) / 2.0, (word.top + word.bottom) / 2.0);
}

void Drag(TQnViewForm& form, QPoint from, QPoint to) {
    QTest::mousePress(form.ImagePic, Qt::LeftButton, {}, from);
    QTest::mouseMove(form.ImagePic, (from + to) / 2);
    QTest::mouseMove(form.ImagePic, to);
    QTest::mouseRelease(form.ImagePic, Qt::LeftButton, {}, to);
}

// The selected word `word` covers, on the surface, at least the pixels its box maps onto and at most one more
// on each side.
bool Covers(const TQnViewForm& form, const QRect& shown, const core::Rect& word) {
    const QRect area = *form.Picture->pictureArea();
    const QSize size = form.Picture->pictureSize();
    const double sx = double(area.width()) / size.width(), sy = double(area.height()) / size.height();
    const QRectF exact(area.left() + word.left * sx, area.top() + word.top * sy, word.width() * sx,
                       word.height() * sy);
    return QRectF(shown).contains(exact) && exact.adjusted(-1, -1, 1, 1).contains(QRectF(shown));
}

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TstTextSelection : public QObject {
    Q_OBJECT

private slots:
    // A drag from "2291" down to "line" selects the words its rectangle crosses, in reading order, at every
    // placement of the picture; the overlay lies over those words, tints the picture translucently and
    // follows it to the other mode.
    void dragSelectsAndTheOverlayFollowsThePicture_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("page");
        QTest::newRow("Fixed Size, the capture smaller than the page")
            << int(PicturePage::FixedSize) << QSize(700, 540);
        QTest::newRow("Fixed Size, reduced to a small page")
            << int(PicturePage::FixedSize) << QSize(340, 280);
        QTest::newRow("Fixed Size, reduced to a wide page") << int(PicturePage::FixedSize) << QSize(900, 300);
        QTest::newRow("Original Size, larger than the page")
            << int(PicturePage::OriginalSize) << QSize(340, 280);
        QTest::newRow("Original Size, framed inside a larger page")
            << int(PicturePage::OriginalSize) << QSize(700, 540);
    }
    void dragSelectsAndTheOverlayFollowsThePicture() {
        QFETCH(int, mode);
        QFETCH(QSize, page);
        TestStore store;
        WriteStore(store, true);
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, page));
        form->ChooseViewMode(PicturePage::ViewMode(mode));
        form->ShowPicture(store.path(Read));

        Drag(*form, OnSurface(*form, 175, 105), OnSurface(*form, 200, 150));
        QVERIFY(form->Selection->hasSelection());
        QCOMPARE(form->Selection->selectedText(), QStringLiteral("2291\nsecond line"));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::PicturePage));

        const auto overlayCovers = [&] {
            const std::vector<QRect>& shown = form->ImagePic->highlights();
            return shown == form->Selection->overlay() && shown.size() == 3 &&
                   Covers(*form, shown[0], Number) && Covers(*form, shown[1], Second) &&
                   Covers(*form, shown[2], Line);
        };
        QVERIFY(overlayCovers());
        // The overlay tints what lies under it and leaves the rest of the picture as drawn.
        const QImage painted = form->ImagePic->grab().toImage();
        const QPoint inside = form->ImagePic->highlights()[0].center();
        const QPoint outside = Centre(*form, Paid);
        const QRgb under = form->ImagePic->surface().pixel(inside);
        QVERIFY(IsCapture(under));
        QVERIFY(qBlue(painted.pixel(inside)) > qBlue(under) + 40);
        QVERIFY(qRed(painted.pixel(inside)) < qRed(under) && qRed(painted.pixel(inside)) > 60);
        QCOMPARE(painted.pixel(outside), form->ImagePic->surface().pixel(outside));

        // The other mode places the picture elsewhere: the selection stays, its overlay moves with it.
        form->ChooseViewMode(mode == PicturePage::FixedSize ? PicturePage::OriginalSize
                                                            : PicturePage::FixedSize);
        QCOMPARE(form->Selection->selectedText(), QStringLiteral("2291\nsecond line"));
        QVERIFY(overlayCovers());
        // Another capture drops it.
        form->ShowPicture(store.path(NotRead));
        QVERIFY(!form->Selection->hasSelection());
        QVERIFY(form->ImagePic->highlights().empty());
    }

    // The picture page's own gestures stay where no word is: a press there pans and drops the selection, a
    // double-click there goes back to the thumbnails. On a word a click alone selects nothing, a double-click
    // the word, a third click its line.
    void wordsLineAndThePagesOwnGestures() {
        TestStore store;
        WriteStore(store, true);
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(340, 280)));
        form->ChooseViewMode(PicturePage::OriginalSize);
        form->ShowPicture(store.path(Read));

        QTest::mouseClick(form->ImagePic, Qt::LeftButton, {}, Centre(*form, Paid));
        QVERIFY(!form->Selection->hasSelection());
        QVERIFY(!form->Picture->dragging());
        QTest::mouseDClick(form->ImagePic, Qt::LeftButton, {}, Centre(*form, Paid));
        QCOMPARE(form->Selection->selectedText(), QStringLiteral("paid"));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::PicturePage));
        QTest::mousePress(form->ImagePic, Qt::LeftButton, {}, Centre(*form, Paid));
        QCOMPARE(form->Selection->selectedText(), QStringLiteral("invoice 2291 paid"));
        QCOMPARE(form->ImagePic->highlights().size(), std::size_t(3));
        QTest::mouseMove(form->ImagePic, Centre(*form, Line)); // a triple-click starts no drag
        QTest::mouseRelease(form->ImagePic, Qt::LeftButton, {}, Centre(*form, Line));
        QCOMPARE(form->Selection->selectedText(), QStringLiteral("invoice 2291 paid"));

        // Over a word the pointer is a text cursor, elsewhere the page's hand.
        QTest::mouseMove(form->ImagePic, Centre(*form, Invoice));
        QCOMPARE(form->ImagePic->cursor().shape(), Qt::IBeamCursor);
        QTest::mouseMove(form->ImagePic, QPoint(20, 250));
        QCOMPARE(form->ImagePic->cursor().shape(), Qt::PointingHandCursor);

        // A press beside the words pans the picture (larger than the page) and drops the selection.
        const int scrolled = form->ScrollBox2->horizontalScrollBar()->value();
        QTest::mousePress(form->ImagePic, Qt::LeftButton, {}, QPoint(60, 250));
        QVERIFY(form->Picture->dragging());
        QVERIFY(!form->Selection->hasSelection());
        QVERIFY(form->ImagePic->highlights().empty());
        QTest::mouseMove(form->ImagePic, QPoint(30, 250));
        QTest::mouseRelease(form->ImagePic, Qt::LeftButton, {}, QPoint(30, 250));
        QVERIFY(form->ScrollBox2->horizontalScrollBar()->value() > scrolled);

        // A double-click beside the words goes back to the thumbnail page.
        form->ScrollBox2->horizontalScrollBar()->setValue(0);
        QTest::mouseDClick(form->ImagePic, Qt::LeftButton, {}, QPoint(20, 250));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::ThumbPage));
    }

    // Ctrl+C copies the selection, and without one the picture; Copy Picture always the picture; Copy All
    // Text (menu item and Ctrl+Shift+C) the whole text in reading order; the Find field keeps Ctrl+C for its
    // own text.
    void copying() {
        TestStore store;
        WriteStore(store, true);
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(700, 540)));
        form->ShowPicture(store.path(Read));
        QGuiApplication::clipboard()->setText(QLatin1String(Sentinel));

        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->image().size(),
                 QSize(640, 480)); // no text selected: the picture
        // A Ctrl+C that reaches the tree as a key press, the window's shortcut not taking it, copies the same
        // (not the day's name, as the tree would by itself).
        QGuiApplication::clipboard()->setText(QLatin1String(Sentinel));
        form->ActCopy->setShortcut({});
        QTest::keyClick(form->TreeView1, Qt::Key_C, Qt::ControlModifier);
        form->ActCopy->setShortcut(QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(640, 480));

        Drag(*form, Centre(*form, Number), Centre(*form, Line));
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QStringLiteral("2291 paid\nline"));
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Copied the selected text: 3 words"));
        // Review > Copy Picture copies the picture whatever is selected.
        auto* copyPicture = form->findChild<QAction*>(QStringLiteral("MCopyPicture"));
        QVERIFY(copyPicture && form->MenuView->actions().contains(copyPicture));
        QCOMPARE(copyPicture->shortcut(), QKeySequence(QKeySequence::Copy));
        copyPicture->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(640, 480));
        QVERIFY(form->Selection->hasSelection());

        QVERIFY(form->MenuView->actions().contains(form->MCopyAllText));
        form->MCopyAllText->trigger();
        QCOMPARE(Clipboard(), QStringLiteral("invoice 2291 paid\nsecond line"));
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Copied the capture's text: 2 lines"));
        QGuiApplication::clipboard()->setText(QLatin1String(Sentinel));
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Clipboard(), QStringLiteral("invoice 2291 paid\nsecond line"));

        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        FindPanel* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
        QVERIFY(finder && finder->FindEdit->hasFocus());
        QTest::keyClicks(finder->FindEdit, QStringLiteral("invo"));
        finder->FindEdit->selectAll();
        QTest::keyClick(finder->FindEdit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QStringLiteral("invo"));
    }

    // Where the capture shown has no text, Copy All Text says why in the status bar and copies nothing.
    void noTextIsSaidAndNothingCopied_data() {
        QTest::addColumn<bool>("withIndex");
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QByteArray>("service"); // the capture service's state; empty: none runs
        QTest::addColumn<QString>("said");
        QTest::newRow("not recognised yet")
            << true << NotRead << QByteArray() << "No text yet: this capture has not been read (the capture";
        QTest::newRow("not recognised, the service paused")
            << true << NotRead << QByteArray("paused") << "reading waits while the capture service is paused";
        QTest::newRow("recognition failed")
            << true << Failed << QByteArray() << "No text: reading this capture failed";
        QTest::newRow("recognised, no text on it")
            << true << Blank << QByteArray() << "No text: none was recognised";
        QTest::newRow("no text index") << false << Read << QByteArray() << "this store has no text index yet";
        QTest::newRow("the thumbnail page")
            << true << QString() << QByteArray() << "open a capture to copy its text";
    }
    void noTextIsSaidAndNothingCopied() {
        QFETCH(bool, withIndex);
        QFETCH(QString, capture);
        QFETCH(QByteArray, service);
        QFETCH(QString, said);
        TestStore store;
        WriteStore(store, withIndex);
        Recorder r;
        FormServices services = RecordingServices(store, r);
        std::unique_ptr<FakeService> fake;
        if (!service.isEmpty()) {
            QDir().mkpath(services.captureLinkFolder);
            fake = std::make_unique<FakeService>(services.captureLinkFolder);
            QVERIFY(fake->listening());
            fake->reply = "QNLINK 1 STATUS " + service + " X11 - -\n";
        }
        auto form = ShownForm(std::move(services));
        QVERIFY(form);
        if (!service.isEmpty()) {
            form->Capture->start(50);
            QTRY_VERIFY(form->Capture->status().has_value());
        }
        QVERIFY(SizePicturePage(*form, QSize(700, 540)));
        if (capture.isEmpty())
            form->ShowPage(TQnViewForm::ThumbPage);
        else
            form->ShowPicture(store.path(capture.toStdString()));
        QGuiApplication::clipboard()->setText(QLatin1String(Sentinel));
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(form->StatusBar1->currentMessage().contains(said),
                 qPrintable(form->StatusBar1->currentMessage()));
        QCOMPARE(Clipboard(), QLatin1String(Sentinel));
        // Nothing to select either: a press pans as on any capture.
        if (!capture.isEmpty()) {
            QTest::mousePress(form->ImagePic, Qt::LeftButton, {}, Centre(*form, Number));
            QVERIFY(form->Picture->dragging());
            QTest::mouseRelease(form->ImagePic, Qt::LeftButton, {}, Centre(*form, Number));
        }
        QVERIFY(r.errors.isEmpty());
    }
};

QTEST_MAIN(TstTextSelection)
#include "tst_text_selection.moc"
