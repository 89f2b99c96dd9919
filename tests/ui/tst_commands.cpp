// The command surface on the offscreen platform: every control of every command reaches its one handler,
// check marks stay in step, F11, the menus and tool bars as built, the menu bar control and its Alt keys,
// help, home page and feedback through the desktop, and the About box.
#include "controls/menubar.h"
#include "form_fixture.h"
#include "platform/program/version.h"
#include "ui/window/aboutbox.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// Records the URLs the form asks the desktop to open, in place of a browser or mail program.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> requests;
public slots:
    void open(const QUrl& url) { requests << url; }
};

namespace {

// What showed as a pop-up menu while `open` ran (a menu's own event loop included); the pop-up is closed
// again. Empty when none showed within a few polls.
struct Popup {
    QString name;
    QRect geometry;
};

Popup PopupDuring(const std::function<void()>& open) {
    Popup seen;
    int pollsLeft = 20;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            seen = {popup->objectName(), popup->geometry()};
            popup->close();
            poll.stop();
        } else if (--pollsLeft == 0) {
            poll.stop();
        }
    });
    poll.start();
    open();
    if (!QTest::qWaitFor([&] { return !poll.isActive(); }, 5000))
        seen.name = QStringLiteral("(still polling)");
    return seen;
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

    TestStore store;
    Recorder recorder;
    UrlRecorder urls;
    std::unique_ptr<TQnViewForm> form;

    QModelIndex Picture(int capture) const { return NodeAt(*form, 0, capture); }

    // Issues a command through the control named `name`, as a click on it does.
    void Issue(const QString& name) {
        if (auto* item = form->findChild<QAction*>(name))
            item->trigger();
        else if (auto* button = form->findChild<QAbstractButton*>(name))
            button->click();
        else
            QFAIL(qPrintable("no control " + name));
    }

    bool Activate() {
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

private slots:
    void initTestCase() {
        store.addCapture("2001-01-01/10-00-00.jpg");
        store.addCapture("2001-01-01/10-01-00.jpg");
        for (const char* scheme : {"file", "http", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");
    }
    void cleanupTestCase() {
        for (const char* scheme : {"file", "http", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    void init() {
        recorder = Recorder();
        urls.requests.clear();
        form = ShownForm(store, recorder);
        QVERIFY(form);
    }
    void cleanup() { form.reset(); }

    // Every control of every command, and the command's effect.
    void controls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("command");
        const auto rows = [](const char* command, std::initializer_list<const char*> controls) {
            for (const char* control : controls)
                QTest::newRow(control) << control << command;
        };
        rows("next", {"N5", "Q2", "BNext", "BFsNext"});
        rows("previous", {"N6", "B1", "BPrev", "BFsPrev"});
        rows("play", {"MHuandeng", "PMHuandeng", "BHuandeng", "BFsHuandeng"});
        rows("full screen", {"MFullScreen", "PMFullscreen", "BFull", "BFsFull"});
        rows("original size", {"MOrg", "PMOrg", "BOrg"});
        rows("fixed size", {"MFit", "PMFit", "BFit"});
        rows("restore", {"BtnFsRestore"});
        rows("minimise", {"BtnFsMinimize"});
        rows("exit", {"Q1", "BtnFsClose"});
        rows("help", {"MHelpContent"});
        rows("home page", {"MHomePage"});
        rows("feedback", {"MFeedBack"});
        rows("about", {"A1"});
    }
    void controls() {
        QFETCH(QString, control);
        QFETCH(QString, command);
        // The full-screen panel's controls are used in full screen.
        if (control.startsWith(QLatin1String("BFs")) || control.startsWith(QLatin1String("BtnFs")))
            form->BFullClick();
        const bool fullScreen = form->MFullScreen->isChecked();

        if (command == "next" || command == "previous") {
            const bool next = command == "next";
            form->SelectNode(Picture(next ? 0 : 1));
            Issue(control);
            QCOMPARE(form->SelectedNode(), Picture(next ? 1 : 0));
            QCOMPARE(form->Picture->currentPath(), form->NodePath(Picture(next ? 1 : 0)));
        } else if (command == "play") {
            Issue(control);
            QCOMPARE(ShowMarks(*form), AllOn);
            QVERIFY(form->Timerhd->enabled());
            Issue(control);
            QCOMPARE(ShowMarks(*form), AllOff);
            QVERIFY(!form->Timerhd->enabled());
        } else if (command == "full screen") {
            Issue(control);
            QCOMPARE(FullScreenMarks(*form), fullScreen ? AllOff : AllOn);
            QCOMPARE(form->PFullScreen->isVisible(), !fullScreen);
            Issue(control);
            QCOMPARE(FullScreenMarks(*form), fullScreen ? AllOn : AllOff);
            QCOMPARE(form->PFullScreen->isVisible(), fullScreen);
        } else if (command == "original size" || command == "fixed size") {
            const int mode = command == "original size" ? 0 : 1;
            (mode == 0 ? form->BFit : form->BOrg)->click();
            Issue(control);
            QCOMPARE(int(form->Picture->viewMode()), mode);
            QCOMPARE(form->BOrg->isChecked(), mode == 0);
            QCOMPARE(form->MOrg->isChecked(), mode == 0);
            QCOMPARE(form->PMOrg->isChecked(), mode == 0);
            QCOMPARE(form->BFit->isChecked(), mode == 1);
            QCOMPARE(form->MFit->isChecked(), mode == 1);
            QCOMPARE(form->PMFit->isChecked(), mode == 1);
            // Chosen again, the mode stays on: no control of it unchecks itself.
            Issue(control);
            QCOMPARE(int(form->Picture->viewMode()), mode);
            QCOMPARE(form->BOrg->isChecked(), mode == 0);
            QCOMPARE(form->PMOrg->isChecked(), mode == 0);
            QCOMPARE(form->BFit->isChecked(), mode == 1);
            QCOMPARE(form->PMFit->isChecked(), mode == 1);
        } else if (command == "restore") {
            Issue(control);
            QCOMPARE(FullScreenMarks(*form), AllOff);
        } else if (command == "minimise") {
            Issue(control);
            QVERIFY(form->isMinimized());
            QCOMPARE(FullScreenMarks(*form), AllOn);
        } else if (command == "exit") {
            Issue(control);
            QVERIFY(!form->isVisible());
            QCOMPARE(recorder.trace.last(), QByteArray("close"));
        } else if (command == "help") {
            Issue(control);
            const QUrl expected = TQnViewForm::HelpDocument(QCoreApplication::applicationDirPath());
            QVERIFY(!expected.isEmpty()); // the build ships help.html beside the programs
            QCOMPARE(urls.requests, QList<QUrl>({expected}));
        } else if (command == "home page") {
            Issue(control);
            QCOMPARE(urls.requests, QList<QUrl>({QUrl("http://www.example.com/veyra/")}));
            QCOMPARE(urls.requests[0].path(), QStringLiteral("/veyra/"));
        } else if (command == "feedback") {
            Issue(control);
            QCOMPARE(urls.requests, QList<QUrl>({QUrl("mailto:support@example.com")}));
        } else if (command == "about") {
            Issue(control);
            QVERIFY(form->AboutBox()->isVisible());
        } else {
            QFAIL("unknown command");
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // F11 toggles full screen from the windowed state and from full screen, with every mark following.
    void f11() {
        QVERIFY(Activate());
        for (const bool on : {true, false, true, false}) {
            QTest::keyClick(form.get(), Qt::Key_F11);
            QCOMPARE(FullScreenMarks(*form), on ? AllOn : AllOff);
            QCOMPARE(form->BarBands->isHidden(), on);
            QVERIFY(Activate());
        }
        QCOMPARE(form->MFullScreen->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(form->PMFullscreen->shortcut(), QKeySequence(Qt::Key_F11));
    }

    // The menus as built: caption, kind, visibility, and the menu each item is in (in order).
    void menus() {
        const auto items = [](const QMenu* menu) {
            QStringList list;
            for (const QAction* item : menu->actions())
                list << QStringLiteral("%1 %2%3%4")
                            .arg(item->menu() ? item->menu()->objectName() : item->objectName(),
                                 item->isSeparator() ? QStringLiteral("-") : item->text(),
                                 item->isCheckable() ? QStringLiteral(" [check]") : QString(),
                                 item->isVisible() ? QString() : QStringLiteral(" [hidden]"));
            return list;
        };
        QCOMPARE(items(form->MainMenu), QStringList({"P2 &Program", "MenuView &Review", "MHelp &Help"}));
        QCOMPARE(
            items(form->P2),
            QStringList({"MRefresh &Refresh", "MCaptureSettings Capture &settings...",
                         "MPauseCapture &Pause capturing", "MPauseCapture15 Pause for &15 minutes",
                         "MPauseCapture60 Pause for 1 &hour", "MPauseCaptureTomorrow Pause until t&omorrow",
                         "MResumeCapture Res&ume capturing", "N9 -", "MForget5 Forget the last 5 minutes...",
                         "MForget15 Forget the last 15 minutes...", "MForget60 Forget the last 60 minutes...",
                         "N10 -", "MTrash Move to &trash...", "N8 -", "Q1 &Exit"}));
        QCOMPARE(items(form->MenuView),
                 QStringList({"MFind F&ind...", "MDaySummary Day S&ummary...", "NFind -",
                              "MCopyPicture &Copy Picture", "MCopyAllText Copy All &Text",
                              "MSavePicture &Save Picture As...", "MExport E&xport...", "NTakeOut -",
                              "N5 &Next Log", "N6 &Previous Log", "MHuandeng P&lay Screen Log [check]",
                              "MSpeed Sp&eed", "N7 -", "MFullScreen &Full Screen [check]", "N2 -",
                              "MOrg &Original Size [check]", "MFit &Fixed Size [check]", "N1 - [hidden]",
                              "R1 &Refresh [hidden]", "C1 &Cleanup [hidden]"}));
        QCOMPARE(items(form->MHelp), QStringList({"MHelpContent &Contents...", "MHomePage &Veyra Home Page",
                                                  "MFeedBack &Feedback", "MBlankB -", "A1 &About..."}));
        QCOMPARE(items(form->PopupMenu1),
                 QStringList({"Q2 &Next Log", "B1 &Previous Log", "PMHuandeng P&lay Screen Log [check]",
                              "N3 -", "PMFullscreen &Full Screen [check]", "N4 -",
                              "PMOrg &Original Size [check]", "PMFit &Fixed Size [check]"}));
        QVERIFY(form->MOrg->actionGroup() && form->MOrg->actionGroup() == form->MFit->actionGroup());
        QVERIFY(form->PMOrg->actionGroup() && form->PMOrg->actionGroup() == form->PMFit->actionGroup());
    }

    // The tool buttons: hint, caption, image, style, visibility. Images are those of ToolbarImgDefault.
    void toolButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("shown");
        const auto row = [](const char* name, const char* hint, const char* caption, int image, bool check,
                            bool shown) {
            QTest::newRow(name) << name << hint << caption << image << check << shown;
        };
        row("BNext", "Next Log", "Next", 9, false, true);
        row("BPrev", "Previous Log", "Prev", 10, false, true);
        row("BHuandeng", "Play Screen Log", " Play", 4, true, true);
        row("BOrg", "Original Size", " Orig", 7, true, true);
        row("BFit", "Fixed Size", "Fixed", 8, true, true);
        row("BFull", "Full Screen", "Full", 3, true, true);
        row("BRefresh", "Refresh", "Refresh", 5, false, true);
        row("BClear", "Move to trash", "Cleanup", 2, false, true);
        row("BSetup", "Capture settings", "Setup", 6, false, true);
        row("BView", "", "Review", 0, false, false);
        row("BFsNext", "Next Log", "", 9, false, true);
        row("BFsPrev", "Previous Log", "", 10, false, true);
        row("BFsHuandeng", "Play Screen Log", "", 4, true, true);
        row("BFsFull", "Full Screen", "", 3, true, true);
        row("BFsSetup", "", "", 6, false, false);
    }
    void toolButtons() {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(QString, caption);
        QFETCH(int, image);
        QFETCH(bool, check);
        QFETCH(bool, shown);
        form->BFullClick(); // the panel's buttons show in full screen
        const auto* button = form->findChild<QToolButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isCheckable(), check);
        QCOMPARE(button->size(), QSize(31, 30));
        QCOMPARE(button->icon().pixmap(24, 24).toImage(), form->ToolbarImgDefault.image(image).toImage());
        QCOMPARE(!button->isHidden(), shown);
        if (!name.startsWith(QLatin1String("BFs")))
            QCOMPARE(button->parentWidget(), form->ToolBar);
    }

    void toolBarImages() {
        QCOMPARE(form->ToolbarImgDefault.count(), 11);
        QCOMPARE(form->ToolbarImgDefault.size, QSize(24, 24));
        QCOMPARE(form->ImageList2.count(), 6);
        QCOMPARE(form->ImageList2.size, QSize(16, 16));
        for (const QPixmap& image : form->ToolbarImgDefault.images) {
            QCOMPARE(image.size(), QSize(24, 24));
            QVERIFY(image.toImage() != QPixmap(24, 24).toImage()); // each is drawn
        }
        QVERIFY(!form->windowIcon().isNull());
        const QList<QSize> sizes = form->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
    }

    // The main menu shows only as the menu bar control: three flat caption buttons, 52 x 21.
    void menuBar() {
        QVERIFY(!form->menuWidget());
        QVERIFY(form->findChildren<QMenuBar*>().isEmpty());
        TMenuBar* bar = form->Menubar;
        QCOMPARE(bar->menu(), form->MainMenu);
        QCOMPARE(bar->pos(), QPoint(9, 2));
        QCOMPARE(bar->buttonCount(), 3);
        const QMenu* menus[] = {form->P2, form->MenuView, form->MHelp};
        const char* captions[] = {"&Program", "&Review", "&Help"};
        for (int i = 0; i < 3; ++i) {
            const TMenuBarButton* button = bar->button(i);
            QCOMPARE(button->text(), QString::fromLatin1(captions[i]));
            // 52 wide, or as wide as a longer caption needs.
            QCOMPARE(button->height(), 21);
            QVERIFY(button->width() >= 52);
            QCOMPARE(button->subMenu(), menus[i]);
            QVERIFY(button->autoRaise());
            QCOMPARE(button->x(), i == 0 ? 0 : bar->button(i - 1)->geometry().right() + 1);
        }
    }

    // A click on a caption button drops its sub-menu down below the button.
    void menuBarClick_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Program") << 0 << "P2";
        QTest::newRow("Review") << 1 << "MenuView";
        QTest::newRow("Help") << 2 << "MHelp";
    }
    void menuBarClick() {
        QFETCH(int, index);
        QFETCH(QString, menu);
        TMenuBarButton* button = form->Menubar->button(index);
        const Popup popup = PopupDuring([&] { QTest::mouseClick(button, Qt::LeftButton); });
        QCOMPARE(popup.name, menu);
        QCOMPARE(popup.geometry.topLeft(), button->mapToGlobal(QPoint(0, button->height())));
    }

    // With a menu dropped the bar behaves as a menu bar. Left and Right move to the neighbouring menu, round
    // the ends, with an item current; the pointer onto another caption opens that caption's menu; a
    // press on the open caption closes it; Escape closes the menu and leaves the bar, after which the
    // pointer over a caption opens nothing. Pointer events go through the window, as the system sends them.
    void menuBarTracking() {
        QVERIFY(Activate());
        const TMenuBar* bar = form->Menubar;
        QWindow* window = form->windowHandle();
        const auto at = [&](int index) { return bar->button(index)->mapTo(form.get(), QPoint(10, 10)); };
        const auto dropped = [] {
            const QWidget* popup = QApplication::activePopupWidget();
            return popup ? popup->objectName() : QString();
        };
        QTest::mouseClick(window, Qt::LeftButton, {}, at(0));
        QTRY_COMPARE(dropped(), QStringLiteral("P2"));
        QVERIFY(bar->button(0)->dropped());

        const std::pair<Qt::Key, const char*> steps[] = {{Qt::Key_Right, "MenuView"},
                                                         {Qt::Key_Right, "MHelp"},
                                                         {Qt::Key_Right, "P2"},
                                                         {Qt::Key_Left, "MHelp"},
                                                         {Qt::Key_Left, "MenuView"}};
        for (const auto& [key, menu] : steps) {
            QTest::keyClick(QApplication::activePopupWidget(), key);
            QTRY_COMPARE(dropped(), QString::fromLatin1(menu));
            const auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(open->activeAction() && open->activeAction()->isVisible());
        }

        QTest::mouseMove(window, at(2));
        QTRY_COMPARE(dropped(), QStringLiteral("MHelp"));
        QCOMPARE(bar->openIndex(), 2);
        QVERIFY(bar->button(2)->dropped() && !bar->button(1)->dropped());

        QTest::mouseClick(window, Qt::LeftButton, {}, at(2));
        QTRY_COMPARE(dropped(), QString());
        QTest::mouseClick(window, Qt::LeftButton, {}, at(1));
        QTRY_COMPARE(dropped(), QStringLiteral("MenuView"));

        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_COMPARE(dropped(), QString());
        QCOMPARE(bar->openIndex(), -1);
        for (int i = 0; i < bar->buttonCount(); ++i)
            QVERIFY(!bar->button(i)->dropped() && !bar->button(i)->isDown());
        QTest::mouseMove(window, at(0));
        QTest::qWait(50);
        QCOMPARE(dropped(), QString());
        QCOMPARE(QApplication::focusWidget(), form->TreeView1);
    }

    // Alt with the underlined letter opens the sub-menu while the bar shows; not in full screen.
    void altKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+P") << int(Qt::Key_P) << false << "P2";
        QTest::newRow("Alt+R") << int(Qt::Key_R) << false << "MenuView";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << false << "MHelp";
        QTest::newRow("Alt+X opens nothing") << int(Qt::Key_X) << false << "";
        QTest::newRow("Alt+R in full screen") << int(Qt::Key_R) << true << "";
    }
    void altKeys() {
        QFETCH(int, key);
        QFETCH(bool, fullScreen);
        QFETCH(QString, menu);
        if (fullScreen)
            form->BFullClick();
        QVERIFY(Activate());
        const Popup popup = PopupDuring([&] { QTest::keyClick(form.get(), Qt::Key(key), Qt::AltModifier); });
        QCOMPARE(popup.name, menu);
    }

    // The pop-up menu opens on a right click over the picture only.
    void popupMenu() {
        QCOMPARE(PopupDuring([&] { QTest::mouseClick(form->ScrollBox1->viewport(), Qt::RightButton); }).name,
                 QString());
        form->SelectNode(Picture(0));
        QCOMPARE(
            PopupDuring([&] { QTest::mouseClick(form->ImagePic, Qt::RightButton, {}, QPoint(5, 5)); }).name,
            QStringLiteral("PopupMenu1"));
    }

    // The help document: help.chm when it lies in the program folder, else help.html, else the installed
    // page, else none.
    void helpDocument_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("neither") << QStringList() << "";
        QTest::newRow("help.html") << QStringList({"help.html"}) << "help.html";
        QTest::newRow("help.chm") << QStringList({"help.chm"}) << "help.chm";
        QTest::newRow("both") << QStringList({"help.html", "help.chm"}) << "help.chm";
        QTest::newRow("a folder named help.chm") << QStringList({"help.html", "help.chm/"}) << "help.html";
        QTest::newRow("installed") << QStringList({"../share/qnview/help.html"})
                                   << "../share/qnview/help.html";
        QTest::newRow("beside the program first")
            << QStringList({"../share/qnview/help.html", "help.html"}) << "help.html";
    }
    void helpDocument() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir root; // the program lies in <root>/bin
        const QDir folder(root.filePath(QStringLiteral("bin")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        for (const QString& file : files) {
            const QString path = QDir::cleanPath(folder.filePath(file));
            if (file.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()) &&
                        QFile(path).open(QIODevice::WriteOnly));
        }
        const QUrl document = TQnViewForm::HelpDocument(folder.path());
        QCOMPARE(document.isEmpty(), expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(document, QUrl::fromLocalFile(QDir::cleanPath(folder.filePath(expected))));
    }

    // The About box: modeless, one instance, OK/Enter/close box hide it and keep it.
    void aboutBox() {
        form->A1->trigger();
        TAboutBox* box = form->AboutBox();
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QVERIFY(form->isEnabled());
        form->A1->trigger();
        QCOMPARE(form->findChildren<TAboutBox*>().size(), 1);

        QCOMPARE(box->windowTitle(), QStringLiteral("Veyra"));
        QCOMPARE(box->size(), QSize(298, 142));
        QCOMPARE(box->Panel1->geometry(), QRect(8, 8, 281, 88));
        QCOMPARE(box->ProgramIcon->geometry(), QRect(15, 14, 32, 32));
        QVERIFY(box->ProgramIcon->hasScaledContents() && !box->ProgramIcon->pixmap().isNull());
        QCOMPARE(box->ProductName->geometry(), QRect(68, 23, 179, 16));
        QCOMPARE(box->ProductName->text(), QStringLiteral("Veyra Screen Log %1").arg(ProgramVersion()));
        QVERIFY(box->ProductName->font().bold());
        QCOMPARE(box->Copyright->geometry(), QRect(52, 57, 181, 13));
        QCOMPARE(box->Copyright->text(), QString::fromLatin1(TAboutBox::CopyrightText));
        for (const QLabel* label : {box->ProductName, box->Copyright})
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
        QCOMPARE(box->OKButton->text(), QStringLiteral("&Ok"));
        QCOMPARE(box->OKButton->geometry(), QRect(111, 107, 75, 25));
        QVERIFY(box->OKButton->isDefault());

        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        QVERIFY(!box->isVisible());
        QCOMPARE(box->result(), 1);

        form->A1->trigger();
        QCOMPARE(form->AboutBox(), box);
        QVERIFY(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());

        form->A1->trigger();
        box->close();
        QVERIFY(!box->isVisible());
        QCOMPARE(form->AboutBox(), box);
    }

    // SetMenu: buttons made from the top-level items, freed when the menu changes or goes.
    void menuBarSetMenu() {
        QMenu menu;
        QMenu* first = menu.addMenu(QStringLiteral("&One"));
        QMenu* second = menu.addMenu(QStringLiteral("&Two with a long caption"));
        second->menuAction()->setEnabled(false);
        menu.addMenu(QStringLiteral("&Three"))->menuAction()->setVisible(false);
        QMenu empty;

        TMenuBar bar;
        QCOMPARE(bar.buttonCount(), 0);
        QVERIFY(!bar.menu());
        bar.setMenu(&menu);
        QCOMPARE(bar.buttonCount(), 3);
        QCOMPARE(bar.button(0)->subMenu(), first);
        QVERIFY(bar.button(0)->isEnabled() && !bar.button(1)->isEnabled());
        QVERIFY(!bar.button(0)->isHidden() && bar.button(2)->isHidden());
        QCOMPARE(bar.button(0)->width(), TMenuBar::ButtonWidth);
        QVERIFY(bar.button(1)->width() > TMenuBar::ButtonWidth); // a caption wider than a button widens it

        // The buttons follow their items.
        second->menuAction()->setEnabled(true);
        QVERIFY(bar.button(1)->isEnabled());

        const QPointer<TMenuBarButton> old = bar.button(0);
        bar.setMenu(&menu);
        QVERIFY(!old);
        QCOMPARE(bar.buttonCount(), 3);
        QCOMPARE(bar.findChildren<TMenuBarButton*>().size(), 3);

        bar.setMenu(&empty);
        QCOMPARE(bar.buttonCount(), 0);
        bar.setMenu(&menu);
        bar.setMenu(nullptr);
        QCOMPARE(bar.buttonCount(), 0);
        QVERIFY(bar.findChildren<TMenuBarButton*>().isEmpty());
        QVERIFY(!bar.menu());
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
