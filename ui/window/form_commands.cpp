// The command surface: the main menu, the picture's pop-up menu and the main tool bar, and the small
// commands: Exit, help, home page, feedback and About. Every command is one QAction, the main menu's item;
// it carries the command's key and its on/off state. The pop-up menu's items and the tool buttons mirror
// it: they trigger it and show its mark, and the command's handler runs once, from the action.
#include "ui/window/qnviewform.h"

#include "controls/command_mirror.h"
#include "ui/window/aboutbox.h"
#include "controls/named.h"
#include "ui/review/show_speed_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <initializer_list>

namespace {

enum class ItemKind { Plain, Check };

QAction* Item(QMenu* menu, const char* name, const char* caption, ItemKind kind = ItemKind::Plain) {
    auto* item = Named(new QAction(QString::fromLatin1(caption), menu), name);
    item->setCheckable(kind == ItemKind::Check);
    menu->addAction(item);
    return item;
}

QAction* Separator(QMenu* menu, const char* name) {
    return Named(menu->addSeparator(), name);
}

QToolButton* ToolButton(QWidget* parent, const char* name, const char* caption, const char* hint,
                        const QPixmap& image, bool check) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(hint));
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // tool bar buttons take no keyboard focus
    button->setFixedSize(31, 30);
    button->setCheckable(check);
    return button;
}

using Handler = void (TQnViewForm::*)();
using Switch = void (TQnViewForm::*)(bool on);

// `mirrors` (menu items and buttons) issue `command` and show its state.
void Mirror(QAction* command, std::initializer_list<QObject*> mirrors) {
    for (QObject* mirror : mirrors)
        if (auto* item = qobject_cast<QAction*>(mirror))
            MirrorAction(command, item);
        else if (auto* button = qobject_cast<QAbstractButton*>(mirror))
            MirrorButton(command, button);
}

// `command` runs `handler` each time it is triggered, from any of its controls or its key.
void Command(TQnViewForm& form, QAction* command, Handler handler,
             std::initializer_list<QObject*> mirrors = {}) {
    QObject::connect(command, &QAction::triggered, &form,
                     [&form, handler] { form.Guarded([&] { (form.*handler)(); }); });
    Mirror(command, mirrors);
}

// An on/off command: `handler` runs with the new state each time the state of `command` changes, whether a
// control, its key or code changed it.
void Toggle(TQnViewForm& form, QAction* command, Switch handler, std::initializer_list<QObject*> mirrors) {
    Mirror(command, mirrors); // first, so that the marks are in step while the handler runs
    QObject::connect(command, &QAction::toggled, &form,
                     [&form, handler](bool on) { form.Guarded([&] { (form.*handler)(on); }); });
}

} // namespace

void TQnViewForm::CreateMenus() {
    MainMenu = Named(new QMenu(this), "MainMenu");
    P2 = Named(MainMenu->addMenu(QStringLiteral("&Program")), "P2");
    MRefresh = Item(P2, "MRefresh", "&Refresh");
    MRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    MCaptureSettings = Item(P2, "MCaptureSettings", "Capture &settings...");
    MTrash = Item(P2, "MTrash", "Move to &trash...");
    MTrash->setShortcut(QKeySequence(QKeySequence::Delete));
    Separator(P2, "N8");
    Q1 = Item(P2, "Q1", "&Exit");
    // The keys work wherever the window is active, as F11 does.
    addActions({MRefresh, MTrash});

    MenuView = Named(MainMenu->addMenu(QStringLiteral("&Review")), "MenuView");
    N5 = Item(MenuView, "N5", "&Next Log");
    N6 = Item(MenuView, "N6", "&Previous Log");
    MHuandeng = Item(MenuView, "MHuandeng", "P&lay Screen Log", ItemKind::Check);
    Speed = new ShowSpeedMenu(MenuView);
    Separator(MenuView, "N7");
    MFullScreen = Item(MenuView, "MFullScreen", "&Full Screen", ItemKind::Check);
    MFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // F11 works wherever the window is active, also in full screen where no menu shows.
    addAction(MFullScreen);
    Separator(MenuView, "N2");
    MOrg = Item(MenuView, "MOrg", "&Original Size", ItemKind::Check);
    MFit = Item(MenuView, "MFit", "&Fixed Size", ItemKind::Check);
    MainModeGroup = new QActionGroup(this);
    MainModeGroup->addAction(MOrg);
    MainModeGroup->addAction(MFit);
    Separator(MenuView, "N1")->setVisible(false);
    R1 = Item(MenuView, "R1", "&Refresh");
    C1 = Item(MenuView, "C1", "&Cleanup");
    R1->setVisible(false);
    C1->setVisible(false);

    MHelp = Named(MainMenu->addMenu(QStringLiteral("&Help")), "MHelp");
    MHelpContent = Item(MHelp, "MHelpContent", "&Contents...");
    MHomePage = Item(MHelp, "MHomePage", "&Veyra Home Page");
    MFeedBack = Item(MHelp, "MFeedBack", "&Feedback");
    Separator(MHelp, "MBlankB");
    A1 = Item(MHelp, "A1", "&About...");

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    Q2 = Item(PopupMenu1, "Q2", "&Next Log");
    B1 = Item(PopupMenu1, "B1", "&Previous Log");
    PMHuandeng = Item(PopupMenu1, "PMHuandeng", "P&lay Screen Log", ItemKind::Check);
    Separator(PopupMenu1, "N3");
    PMFullscreen = Item(PopupMenu1, "PMFullscreen", "&Full Screen", ItemKind::Check);
    // Shown beside the caption; the key itself is MFullScreen's, so the two never compete for it.
    PMFullscreen->setShortcut(QKeySequence(Qt::Key_F11));
    Separator(PopupMenu1, "N4");
    PMOrg = Item(PopupMenu1, "PMOrg", "&Original Size", ItemKind::Check);
    PMFit = Item(PopupMenu1, "PMFit", "&Fixed Size", ItemKind::Check);
    PopupModeGroup = new QActionGroup(this);
    PopupModeGroup->addAction(PMOrg);
    PopupModeGroup->addAction(PMFit);

    // Commands of the full-screen panel's frame buttons, which no menu shows.
    ActMinimize = Named(new QAction(QStringLiteral("Minimize"), this), "ActMinimize");
    ActLeaveFullScreen = Named(new QAction(QStringLiteral("Leave Full Screen"), this), "ActLeaveFullScreen");
    addActions({ActMinimize, ActLeaveFullScreen});
    CreateFilmCommands();
    CreateFindCommands();
    CreateSummaryCommands();
    CreateCopyCommands();
}

void TQnViewForm::CreateToolBar() {
    ToolBar = Named(new QToolBar(CoolBarTools), "ToolBar");
    ToolBar->setGeometry(9, 0, 624, 30);
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(ToolbarImgDefault.size);
    ToolBar->setContentsMargins(0, 0, 0, 0);
    const auto image = [this](int index) { return ToolbarImgDefault.image(index); };
    BNext = ToolButton(ToolBar, "BNext", "Next", "Next Log", image(9), false);
    BPrev = ToolButton(ToolBar, "BPrev", "Prev", "Previous Log", image(10), false);
    BHuandeng = ToolButton(ToolBar, "BHuandeng", " Play", "Play Screen Log", image(4), true);
    BOrg = ToolButton(ToolBar, "BOrg", " Orig", "Original Size", image(7), true);
    BFit = ToolButton(ToolBar, "BFit", "Fixed", "Fixed Size", image(8), true);
    BFull = ToolButton(ToolBar, "BFull", "Full", "Full Screen", image(3), true);
    ToolBar->addWidget(BNext);
    ToolBar->addWidget(BPrev);
    ToolBar->addWidget(BHuandeng);
    Named(ToolBar->addSeparator(), "ToolButton3");
    ToolBar->addWidget(BOrg);
    ToolBar->addWidget(BFit);
    ToolBar->addWidget(BFull);
    // Refresh, Cleanup and Setup are shown; BView is present but never shown, and wired to nothing.
    BRefresh = ToolButton(ToolBar, "BRefresh", "Refresh", "Refresh", image(5), false);
    BClear = ToolButton(ToolBar, "BClear", "Cleanup", "Move to trash", image(2), false);
    BSetup = ToolButton(ToolBar, "BSetup", "Setup", "Capture settings", image(6), false);
    BView = ToolButton(ToolBar, "BView", "Review", "", image(0), false);
    BView->setPopupMode(QToolButton::MenuButtonPopup);
    Named(ToolBar->addSeparator(), "ToolButtonTa");
    ToolBar->addWidget(BRefresh);
    ToolBar->addWidget(BClear);
    Named(ToolBar->addSeparator(), "ToolButtonTb");
    ToolBar->addWidget(BSetup);
    ToolBar->addWidget(BView)->setVisible(false);
}

void TQnViewForm::ConnectCommands() {
    Command(*this, N5, &TQnViewForm::BNextClick, {Q2, BNext, BFsNext});
    Command(*this, N6, &TQnViewForm::BPrevClick, {B1, BPrev, BFsPrev});
    Toggle(*this, MHuandeng, &TQnViewForm::SlideShowSwitched, {PMHuandeng, BHuandeng, BFsHuandeng});
    Toggle(*this, MFullScreen, &TQnViewForm::FullScreenSwitched, {PMFullscreen, BFull, BFsFull});
    Command(*this, MOrg, &TQnViewForm::BOrgClick, {PMOrg, BOrg});
    Command(*this, MFit, &TQnViewForm::BFitClick, {PMFit, BFit});
    Command(*this, ActMinimize, &TQnViewForm::BtnFsMinimizeClick, {BtnFsMinimize});
    Command(*this, ActLeaveFullScreen, &TQnViewForm::BtnFsRestoreClick, {BtnFsRestore});
    Command(*this, MRefresh, &TQnViewForm::BRefreshClick, {BRefresh});
    Command(*this, MCaptureSettings, &TQnViewForm::BSetupClick, {BSetup});
    Command(*this, MTrash, &TQnViewForm::BClearClick, {BClear});
    Command(*this, Q1, &TQnViewForm::Q1Click, {BtnFsClose});
    Command(*this, MHelpContent, &TQnViewForm::MHelpContentClick);
    Command(*this, MHomePage, &TQnViewForm::MHomePageClick);
    Command(*this, MFeedBack, &TQnViewForm::MFeedBackClick);
    Command(*this, A1, &TQnViewForm::A1Click);
}

// Exit: the close runs FormClose, and the program ends.
void TQnViewForm::Q1Click() {
    close();
}

// The help document of the program, opened by the desktop. Nothing is reported when there is
// none, nor when the desktop cannot open it.
void TQnViewForm::MHelpContentClick() {
    const QUrl document = HelpDocument(QCoreApplication::applicationDirPath());
    if (!document.isEmpty())
        QDesktopServices::openUrl(document);
}

QUrl TQnViewForm::HelpDocument(const QString& folder) {
    // Beside the program (its build tree, a portable copy), then where an installation keeps its data.
    for (const char* name : {"help.chm", "help.html", "../share/qnview/help.html"}) {
        const QFileInfo file(QDir(folder), QString::fromLatin1(name));
        if (file.isFile())
            return QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
    }
    return {};
}

// The home page, in the user's default browser.
void TQnViewForm::MHomePageClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePageUrl)));
}

// A new message to the support address, in the user's mail program.
void TQnViewForm::MFeedBackClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(SupportMailUrl)));
}

// Shows the About box modelessly and returns at once; an open box comes to the front.
void TQnViewForm::A1Click() {
    TAboutBox* box = AboutBox();
    box->show();
    box->raise();
    box->activateWindow();
}

TAboutBox* TQnViewForm::AboutBox() {
    if (auto* box = findChild<TAboutBox*>(QString(), Qt::FindDirectChildrenOnly))
        return box;
    return new TAboutBox(this);
}
