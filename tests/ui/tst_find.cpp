// Find in the viewer: Ctrl+F over a store with a text index (written through the index itself), hits listed
// newest first as the person types, Enter and F3 / Shift+F3 showing the captures with the words outlined
// and the list folded away so that the capture stays in view, Down and typing bringing the list back,
// Escape leaving the capture shown; and a store without an index.
#include "form_fixture.h"

#include "controls/image_surface.h"
#include "platform/index/text_index.h"
#include "tests/support/search_rules_fixture.h"
#include "tests/support/text_index_fixture.h"
#include "ui/find/find_panel.h"
#include "ui/window/catalogue_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTreeView>
#include <sqlite3.h>

class TstFind : public QObject {
    Q_OBJECT

private slots:
    void hitsAreShownAndSteppedThrough() {
        TestStore store;
        for (const char* capture :
             {"2026-05-01/10-00-00.jpg", "2026-05-01/10-01-00.jpg", "2026-05-02/09-00-00.jpg"})
            store.addCapture(capture, 640, 480);
        {
            auto index = textindex::TextIndex::Open(TestStore::Native(store.folder()),
                                                    textindex::TextIndex::Access::ReadWrite);
            QVERIFY(index);
            IndexLine(*index, "2026-05-01/10-00-00.jpg", "invoice 2291 paid", {100, 100, 300, 114},
                      {{100, 160}, {170, 210}, {220, 300}});
            IndexLine(*index, "2026-05-02/09-00-00.jpg", "second invoice", {50, 300, 200, 314},
                      {{50, 110}, {120, 200}});
        }
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(700, 540)));
        FindPanel* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
        QVERIFY(finder && !finder->isVisible());

        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(finder->isVisible());
        QVERIFY(finder->FindEdit->hasFocus());
        QVERIFY(!finder->FindMessage->isVisible());
        QTest::keyClicks(finder->FindEdit, QStringLiteral("inv"));
        QCOMPARE(finder->FindHits->count(), 2);
        QVERIFY(finder->FindHits->item(0)->text().startsWith(
            QLatin1String("2026-05-02  09:00:00  on screen: second invoice")));
        QVERIFY(finder->FindHits->item(1)->text().startsWith(
            QLatin1String("2026-05-01  10:00:00  on screen: invoice 2291")));
        QTest::keyClicks(finder->FindEdit, QStringLiteral("oice 22"));
        QCOMPARE(finder->FindHits->count(), 1);
        QTest::keyClicks(finder->FindEdit, QStringLiteral("x"));
        QCOMPARE(finder->FindHits->count(), 0);
        finder->FindEdit->setText(QStringLiteral("invoice"));

        // The list covers much of the picture while the person types.
        QVERIFY(finder->FindHits->isVisible());
        QVERIFY(finder->height() > form->height() / 3);

        // Enter shows the newest hit: its capture selected in the tree, on the picture page, words outlined;
        // the list folds away to the field and a line naming the hit, leaving the capture in view.
        QTest::keyClick(finder->FindEdit, Qt::Key_Return);
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 1, 0));
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-02/09-00-00.jpg"));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::PicturePage));
        const int outlined = OutlinePixels(*form);
        QVERIFY(outlined > 0);
        const auto folded = [&] {
            return !finder->FindHits->isVisible() && finder->isVisible() && finder->FindEdit->isVisible() &&
                   finder->height() < form->height() / 8;
        };
        QVERIFY(folded());
        QVERIFY(finder->FindStatus->isVisible());
        QVERIFY2(finder->FindStatus->text().contains(QLatin1String("1 of 2")),
                 qPrintable(finder->FindStatus->text()));

        // F3 steps to the older hit, Shift+F3 back; the window's keys work while the field has the focus,
        // and the list stays folded.
        QTest::keyClick(form.get(), Qt::Key_F3);
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 0, 0));
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-01/10-00-00.jpg"));
        QVERIFY(OutlinePixels(*form) > 0);
        QVERIFY(folded());
        QVERIFY(finder->FindStatus->text().contains(QLatin1String("2 of 2")));
        QTest::keyClick(form.get(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(form->SelectedNode(), NodeAt(*form, 1, 0));
        QVERIFY(folded());

        // Down in the field brings the list back, without moving on; Down again steps as before.
        QTest::keyClick(finder->FindEdit, Qt::Key_Down);
        QVERIFY(finder->FindHits->isVisible() && !finder->FindStatus->isVisible());
        QCOMPARE(finder->FindHits->currentRow(), 0);
        QTest::keyClick(finder->FindEdit, Qt::Key_Down);
        QCOMPARE(finder->FindHits->currentRow(), 1);
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-01/10-00-00.jpg"));
        // Enter in the list shows its hit and folds it; a click on a hit does the same; typing unfolds.
        finder->FindHits->setFocus();
        QTest::keyClick(finder->FindHits, Qt::Key_Return);
        QVERIFY(folded());
        QTest::keyClick(finder->FindEdit, Qt::Key_Up);
        QVERIFY(finder->FindHits->isVisible());
        const QRect second = finder->FindHits->visualItemRect(finder->FindHits->item(0));
        QTest::mouseClick(finder->FindHits->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-02/09-00-00.jpg"));
        QVERIFY(folded());
        QTest::keyClicks(finder->FindEdit, QStringLiteral(" "));
        QVERIFY(finder->FindHits->isVisible());
        finder->FindEdit->setText(QStringLiteral("invoice"));
        QTest::keyClick(finder->FindEdit, Qt::Key_Return);
        QVERIFY(folded());

        // Another capture shown from the tree carries no outline.
        form->SelectNode(NodeAt(*form, 0, 1));
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-01/10-01-00.jpg"));
        QCOMPARE(OutlinePixels(*form), 0);

        // Escape closes the panel and leaves the capture shown.
        finder->FindHits->setCurrentRow(1);
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-01/10-00-00.jpg"));
        QTest::keyClick(finder->FindHits, Qt::Key_Escape);
        QVERIFY(!finder->isVisible());
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-01/10-00-00.jpg"));
        QCOMPARE(form->ActivePageName(), QLatin1String(TQnViewForm::PicturePage));
        QVERIFY(r.errors.isEmpty());

        // The Review menu's item opens it again.
        form->MFind->trigger();
        QVERIFY(finder->isVisible());
        QCOMPARE(form->MFind->text(), QStringLiteral("F&ind..."));
        QVERIFY(form->MenuView->actions().contains(form->MFind));
    }

    // A window title holding a line feed and TABs is one row, its controls shown escaped.
    void aTitleWithControlsIsOneRow() {
        TestStore store;
        store.addCapture("2026-05-01/10-00-00.jpg", 640, 480);
        {
            auto index = textindex::TextIndex::Open(TestStore::Native(store.folder()),
                                                    textindex::TextIndex::Access::ReadWrite);
            QVERIFY(index);
            index->recordWindow(*textindex::CaptureKey(QStringLiteral("2026-05-01/10-00-00.jpg")),
                                QStringLiteral("edit\tor"),
                                QStringLiteral("notes\n2000-01-01  00:00:00  on screen: forged\u202E row"));
        }
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        form->MFind->trigger();
        FindPanel* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
        QTest::keyClicks(finder->FindEdit, QStringLiteral("forged"));
        QCOMPARE(finder->FindHits->count(), 1);
        QCOMPARE(
            finder->FindHits->item(0)->text(),
            QStringLiteral("2026-05-01  10:00:00  window title: notes\\n2000-01-01  00:00:00  on screen: "
                           "forged\\u202E row (edit\\tor)"));
        QVERIFY(r.errors.isEmpty());
    }

    // Each rule of a search as a person types it, through Find: the rows listed, in order; words found on
    // lines apart are each outlined on the capture; a search that finds nothing says so with the nearest
    // spelling.
    void searchRules() {
        TestStore store;
        for (const char* capture : searchrules::kCaptures)
            store.addCapture(capture, 640, 480);
        {
            auto index = textindex::TextIndex::Open(TestStore::Native(store.folder()),
                                                    textindex::TextIndex::Access::ReadWrite);
            QVERIFY(index);
            searchrules::Record(*index);
        }
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        QVERIFY(SizePicturePage(*form, QSize(700, 540)));
        form->MFind->trigger();
        FindPanel* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
        for (const searchrules::Rule& rule : searchrules::Rules()) {
            finder->FindEdit->setText(QString::fromUtf8(rule.typed));
            QStringList expected, listed;
            for (const QString& f : rule.found)
                expected << QStringLiteral("2026-05-01  %1  on screen: %2").arg(f.left(8), f.mid(9));
            for (int i = 0; i < finder->FindHits->count(); ++i)
                listed << finder->FindHits->item(i)->text();
            QVERIFY2(listed == expected, qPrintable(QString::fromUtf8(rule.what) + QStringLiteral(": ") +
                                                    listed.join(QLatin1String(" | "))));
            QVERIFY(!finder->FindMessage->isVisible());
        }

        // The words on lines apart (at the top and the bottom of the capture) are both outlined.
        finder->FindEdit->setText(QStringLiteral("alpha beta"));
        finder->FindHits->setCurrentRow(1);
        QCOMPARE(form->Picture->currentPath(), store.path(searchrules::kCaptures[1]));
        const QImage& surface = form->ImagePic->surface();
        int top = 0, bottom = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.pixel(x, y) == OutlineColour)
                    ++(y < surface.height() / 2 ? top : bottom);
        QVERIFY2(top > 0 && bottom > 0, qPrintable(QStringLiteral("%1 %2").arg(top).arg(bottom)));

        finder->FindEdit->setText(QString::fromUtf8(searchrules::kMisspelled));
        QCOMPARE(finder->FindHits->count(), 0);
        QVERIFY(finder->FindMessage->isVisible());
        QCOMPARE(
            finder->FindMessage->text(),
            QStringLiteral("Nothing found for \u201C%1\u201D. Did you mean \u201C%2\u201D?")
                .arg(QString::fromUtf8(searchrules::kMisspelled), QString::fromUtf8(searchrules::kNearest)));
        QVERIFY(r.errors.isEmpty());
    }

    // An index whose full-text tables are damaged, while the file reads whole, is named as damaged, with
    // what to do; the viewer stays usable and changes nothing.
    void aDamagedIndexIsNamed() {
        TestStore store;
        store.addCapture("2026-05-01/10-00-00.jpg", 640, 480);
        const QString folder = TestStore::Native(store.folder());
        {
            auto index = textindex::TextIndex::Open(folder, textindex::TextIndex::Access::ReadWrite);
            QVERIFY(index);
            IndexLine(*index, "2026-05-01/10-00-00.jpg", "invoice 2291 paid", {100, 100, 300, 114},
                      {{100, 160}, {170, 210}, {220, 300}});
        }
        for (const char* damage :
             {"UPDATE lines_terms_data SET block = x'ffffffffffffffff'", "DROP TABLE lines_terms_idx"}) {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(textindex::IndexPath(folder)).constData(), &db),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, damage, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            Recorder r;
            auto form = ShownForm(store, r);
            QVERIFY(form);
            form->MFind->trigger();
            FindPanel* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
            QTest::keyClicks(finder->FindEdit, QStringLiteral("invoice"));
            QCOMPARE(finder->FindHits->count(), 0);
            QVERIFY(finder->FindMessage->isVisible());
            QVERIFY2(finder->FindMessage->text().startsWith(QLatin1String("The text index is damaged: ")),
                     qPrintable(finder->FindMessage->text()));
            QVERIFY2(finder->FindMessage->text().contains(QLatin1String("qnview-capture --index --store")),
                     qPrintable(finder->FindMessage->text()));
            QVERIFY(r.errors.isEmpty());
        }
    }

    void noIndexSaysHowToBuildOne() {
        TestStore store;
        store.addCapture("2026-05-01/10-00-00.jpg");
        Recorder r;
        auto form = ShownForm(store, r);
        QVERIFY(form);
        form->MFind->trigger();
        FindPanel* finder = form->findChild<FindPanel*>(QStringLiteral("FindPanel"));
        QVERIFY(finder->isVisible());
        QVERIFY(finder->FindMessage->isVisible());
        QVERIFY(finder->FindMessage->text().contains(QLatin1String("capture service")));
        QVERIFY(finder->FindMessage->text().contains(QLatin1String("qnview-capture --index --store")));
        QTest::keyClicks(finder->FindEdit, QStringLiteral("anything"));
        QCOMPARE(finder->FindHits->count(), 0);
        QVERIFY(r.errors.isEmpty());
        // The store is still fully viewable, and the viewer wrote nothing into it.
        form->SelectNode(NodeAt(*form, 0, 0));
        QCOMPARE(form->Picture->currentPath(), store.path("2026-05-01/10-00-00.jpg"));
        QVERIFY(!QFile::exists(textindex::IndexPath(TestStore::Native(store.folder()))));
    }
};

QTEST_MAIN(TstFind)
#include "tst_find.moc"
