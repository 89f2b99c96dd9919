// The main window's component tree (sizes in pixels at 96 dpi), its timers, creation and close.
#include "controls/image_surface.h"
#include "controls/menubar.h"
#include "controls/timeline.h"
#include "platform/link/capture_service_starter.h"
#include "platform/store/desktop_trash.h"
#include "platform/program/single_instance.h"
#include "platform/store/store_location.h"
#include "ui/window/align_layout.h"
#include "ui/live/capture_control.h"
#include "ui/summary/capture_windows.h"
#include "ui/window/catalogue_model.h"
#include "ui/live/live_store.h"
#include "controls/named.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"
#include "ui/live/status_panels.h"
#include "ui/pages/text_selection.h"
#include "ui/pages/thumbnail_page.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

QFrame* Panel(QWidget* parent, const char* name, int style) {
    auto* panel = Named(new QFrame(parent), name);
    panel->setFrameStyle(style);
    return panel;
}

// The style of the form's client area: the application's own, except that the main window's layout places
// the area at once instead of through a geometry animation. That layout starts a zero-length
// QPropertyAnimation for its central widget on every resize. A Wayland compositor sizes the window after it
// is shown, so that resize arrives while the first fill processes messages, and starting the animation
// there crashed inside Qt (QPropertyAnimation::updateState, QVariantAnimation::keyValueAt) in about one
// start in six on sway. The form has no docks or tool bars whose moves an animation would show.
class PlacedAtOnceStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

FormServices DefaultFormServices(FormServices s) {
    if (s.storeFolder.empty())
        s.storeFolder = QFile::encodeName(StoreFolder({})).toStdString();
    if (!s.showError)
        s.showError = [](QWidget* owner, const QString& message) {
            QMessageBox box(QMessageBox::Critical, QString::fromLatin1(TQnViewForm::Title), message,
                            QMessageBox::Ok, owner);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    if (!s.askConfigureCapture)
        s.askConfigureCapture = [](QWidget* owner) {
            QMessageBox box(QMessageBox::Information, QString::fromLatin1(TQnViewForm::EmptyStoreCaption),
                            QString::fromLatin1(TQnViewForm::EmptyStoreText),
                            QMessageBox::Yes | QMessageBox::No, owner);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes;
        };
    if (!s.requestCaptureSetup)
        s.requestCaptureSetup = [] {
            CaptureServiceStarter::RequestCaptureSetup(
                {RuntimeFolder(), QCoreApplication::applicationDirPath(), QString()});
        };
    if (!s.today)
        s.today = [] { return QDate::currentDate(); };
    if (!s.trace)
        s.trace = [](const QByteArray&) {};
    if (!s.cursorPos)
        s.cursorPos = [] { return QCursor::pos(); };
    if (s.thumbnailCacheFolder.empty())
        s.thumbnailCacheFolder = thumbcache::ThumbnailCache::DefaultRoot();
    if (s.thumbnailCacheBytes <= 0) {
        const QSettings settings(QStringLiteral("qnview"), QStringLiteral("qnview"));
        const qint64 megabytes = settings.value(QStringLiteral("ThumbnailCache/MaxMegabytes")).toLongLong();
        s.thumbnailCacheBytes =
            megabytes > 0 ? megabytes * 1024 * 1024 : thumbcache::ThumbnailCache::DefaultMaxBytes;
    }
    if (!s.confirmTrash)
        s.confirmTrash = [](QWidget* owner, const QString& text) {
            QMessageBox box(QMessageBox::Question, QString::fromLatin1(TQnViewForm::Title), text,
                            QMessageBox::Yes | QMessageBox::No, owner);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes;
        };
    if (!s.moveToTrash)
        s.moveToTrash = MoveToDesktopTrash;
    if (s.captureLinkFolder.isEmpty())
        s.captureLinkFolder = RuntimeFolder();
    return s;
}

TQnViewForm::TQnViewForm(FormServices services, QWidget* parent)
    : QMainWindow(parent), FServices(DefaultFormServices(std::move(services))) {
    CreateComponents();
    ConnectEvents();
    Guarded([this] { FormCreate(); });
}

TQnViewForm::~TQnViewForm() = default;

void TQnViewForm::CreateComponents() {
    setObjectName(QStringLiteral("QnViewForm"));
    setWindowTitle(QString::fromLatin1(Title));
    setWindowIcon(DrawProgramIcon());
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    ImageList2 = DrawTreeImages();
    ToolbarImgDefault = DrawToolbarImages();

    FormClient = Named(new QWidget(this), "FormClient");
    auto* placedAtOnce = new PlacedAtOnceStyle;
    placedAtOnce->setParent(FormClient);
    FormClient->setStyle(placedAtOnce);
    setCentralWidget(FormClient);
    auto* layout = new AlignLayout(FormClient);
    CreateMenus();
    CreateBands();
    layout->addWidget(BarBands, AlignLayout::Top, 58);
    BevelHorzSpace = Panel(FormClient, "BevelHorzSpace", QFrame::NoFrame);
    layout->addWidget(BevelHorzSpace, AlignLayout::Top, 3);
    CreatePanes();
    layout->addWidget(Panel1, AlignLayout::Client);
    CreateStatusBar();
    layout->addWidget(StatusBar1, AlignLayout::Bottom, 19);
    Capture = new CaptureControl(P2, MTrash, StatusBar1, FServices.captureLinkFolder,
                                 [this](const QByteArray& line) { Trace(line); });
    // Forgetting asks a Yes/No question as moving to the trash does.
    Capture->setForgetting(
        QFile::decodeName(QByteArray::fromStdString(FServices.storeFolder)),
        [this](const QString& question) { return FServices.confirmTrash(this, question); });

    PFullScreen = Panel(FormClient, "PFullScreen", QFrame::Panel | QFrame::Raised);
    PFullScreen->setGeometry(96, 375, 489, 30);
    PFullScreen->hide();
    CreateFullScreenPanel();

    CreateTimers();
    resize(641, 432);
    CentreOnScreen();
}

void TQnViewForm::CreateBands() {
    BarBands = Panel(FormClient, "BarBands", QFrame::Box | QFrame::Sunken);
    auto* bands = new AlignLayout(BarBands);

    PanelMenuAni = Panel(BarBands, "PanelMenuAni", QFrame::NoFrame);
    bands->addWidget(PanelMenuAni, AlignLayout::Top, 24);
    auto* menuBand = new AlignLayout(PanelMenuAni);
    BevelMenuBar = Panel(PanelMenuAni, "BevelMenuBar", QFrame::HLine | QFrame::Sunken);
    menuBand->addWidget(BevelMenuBar, AlignLayout::Bottom, 2);
    BevelAnimation = Panel(PanelMenuAni, "BevelAnimation", QFrame::VLine | QFrame::Sunken);
    menuBand->addWidget(BevelAnimation, AlignLayout::Right, 2);
    Image1 = Named(new QLabel(PanelMenuAni), "Image1");
    Image1->setPixmap(DrawBandLogo());
    menuBand->addWidget(Image1, AlignLayout::Right, 40);
    CoolBarMenu = Panel(PanelMenuAni, "CoolBarMenu", QFrame::NoFrame);
    CoolBarMenu->setGeometry(0, -1, 337, 22);
    Menubar = Named(new TMenuBar(CoolBarMenu), "Menubar");
    Menubar->move(9, 2);
    Menubar->setMenu(MainMenu);

    CoolBarTools = Panel(BarBands, "CoolBarTools", QFrame::NoFrame);
    CoolBarTools->setGeometry(2, 26, 637, 30);
    CreateToolBar();
}

void TQnViewForm::CreatePanes() {
    Panel1 = Named(new QSplitter(Qt::Horizontal, FormClient), "Panel1");
    Panel1->setHandleWidth(3);

    connPanel = Panel(nullptr, "connPanel", QFrame::Panel | QFrame::Sunken);
    Panel7 = Panel(connPanel, "Panel7", QFrame::Panel | QFrame::Raised);
    (new AlignLayout(connPanel))->addWidget(Panel7, AlignLayout::Client);
    TreeView1 = Named(new QTreeView(Panel7), "TreeView1");
    (new AlignLayout(Panel7))->addWidget(TreeView1, AlignLayout::Client);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setSortingEnabled(false);
    TreeView1->setIconSize(ImageList2.size);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    TreeNodes = new CatalogueModel(this);
    TreeNodes->setNodeImages(ImageList2.images);
    TreeView1->setModel(TreeNodes);
    QItemSelectionModel* plain = TreeView1->selectionModel();
    TreeView1->setSelectionModel(
        new TreeSelectionModel(TreeNodes, TreeView1, [this](const QModelIndex& node) {
            bool allowChange = true;
            Guarded([&] { TreeView1Changing(node, allowChange); });
            return allowChange;
        }));
    delete plain;

    LogPanel = Panel(nullptr, "LogPanel", QFrame::Panel | QFrame::Sunken);
    Panel8 = Panel(LogPanel, "Panel8", QFrame::Panel | QFrame::Raised);
    (new AlignLayout(LogPanel))->addWidget(Panel8, AlignLayout::Client);
    Notebook1 = Named(new QStackedWidget(Panel8), "Notebook1");
    (new AlignLayout(Panel8))->addWidget(Notebook1, AlignLayout::Client);
    CreatePages();

    Panel1->addWidget(connPanel);
    Panel1->addWidget(LogPanel);
    Panel1->setStretchFactor(0, 0);
    Panel1->setStretchFactor(1, 1);
    Panel1->setSizes({161, 641 - 161 - 3});
    Splitter1 = Named(Panel1->handle(1), "Splitter1");
    Splitter1->setCursor(Qt::SplitHCursor);
}

void TQnViewForm::CreatePages() {
    auto* thumbview = Named(new QWidget(Notebook1), ThumbPage);
    ScrollBox1 = Named(new QScrollArea(thumbview), "ScrollBox1");
    (new AlignLayout(thumbview))->addWidget(ScrollBox1, AlignLayout::Client);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidget(Named(new QWidget, "ScrollBox1Client"));
    ScrollBox1->widget()->resize(0, 0);
    SetBackground(ScrollBox1->viewport(), Qt::white);
    SetBackground(ScrollBox1->widget(), Qt::white);
    ThumbnailPage::Hooks hooks;
    hooks.processMessages = [this] { return ProcessMessagesDuringFill(); };
    hooks.doubleClick = [this](QObject* Sender, const std::string& path) {
        Guarded([&] { thumbdblclick(Sender, path); });
    };
    hooks.progress = [this](std::size_t done, std::size_t count) {
        FStatus->progress(int(done), int(count));
    };
    hooks.tileParentMade = [this](QWidget* tileParent) {
        if (FWatchTileParent)
            FWatchTileParent(tileParent);
    };
    Thumbs = new ThumbnailPage(ScrollBox1, std::move(hooks),
                               std::make_unique<thumbcache::ThumbnailCache>(FServices.thumbnailCacheFolder,
                                                                            FServices.storeFolder,
                                                                            FServices.thumbnailCacheBytes));

    auto* picview = Named(new QWidget(Notebook1), PicturePage);
    ScrollBox2 = Named(new QScrollArea(picview), "ScrollBox2");
    (new AlignLayout(picview))->addWidget(ScrollBox2, AlignLayout::Client);
    ScrollBox2->setFrameShape(QFrame::NoFrame);
    ImagePic = Named(new TImageSurface, "ImagePic");
    ImagePic->setCursor(Qt::PointingHandCursor);
    ImagePic->setMouseTracking(true);
    ImagePic->resize(300, 180);
    ScrollBox2->setWidget(ImagePic);
    CreatePicturePage();
    Timeline = Named(new TTimeline(picview), "Timeline");
    Timeline->hide();

    Notebook1->addWidget(thumbview);
    Notebook1->addWidget(picview);
    Notebook1->setCurrentWidget(picview); // the stored page; FormCreate opens "thumbview"
}

// The picture page's behaviour on ScrollBox2 and ImagePic; what it asks of the window goes through hooks.
void TQnViewForm::CreatePicturePage() {
    ::PicturePage::Hooks hooks;
    hooks.topRowReached = [this] {
        if (MFullScreen->isChecked())
            RevealPanelAtTopRow();
    };
    hooks.pointerMoved = [this](int y) { RevealTimeline(y); };
    hooks.captureAhead = [this](bool back) { return CaptureAhead(back); };
    Picture = new ::PicturePage(ScrollBox2, ImagePic, std::move(hooks));
    Selection = new TextSelection(
        FServices.storeFolder, *Picture, ImagePic, [this] { return CaptureServicePaused(); }, ScrollBox2);
}

void TQnViewForm::CreateStatusBar() {
    StatusBar1 = Named(new QStatusBar(FormClient), "StatusBar1");
    for (const int width : {250, 120, 50}) {
        auto* panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(width);
        StatusBar1->addWidget(panel);
    }
    // The window in front at the capture shown, as wide as the bar leaves it.
    auto* window = Named(new QLabel(StatusBar1), "WindowText");
    window->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(window, 1);
    FStatus = std::make_unique<StatusPanels>(StatusBar1);
    // The store's room left of the capture service's section, whose Start button ends the bar.
    FSpace = new StoreSpaceSection(StatusBar1,
                                   QFile::decodeName(QByteArray::fromStdString(FServices.storeFolder)));
}

void TQnViewForm::CreateTimers() {
    Timer1 = Named(new TTimer(this, 1, true), "Timer1");
    Timerhd = Named(new TTimer(this, 1500, false), "Timerhd");
    TimerFs = Named(new TTimer(this, 500, false), "TimerFs");
    TimerhideFsp = Named(new TTimer(this, 50, false), "TimerhideFsp");
}

void TQnViewForm::ConnectEvents() {
    const auto handler = [this](auto method) {
        return [this, method] { Guarded([&] { (this->*method)(); }); };
    };
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) { Guarded([&] { TreeView1Change(node); }); });
    connect(Timer1, &TTimer::timeout, this, handler(&TQnViewForm::Timer1Timer));
    Panel8->installEventFilter(this);
    ScrollBox1->installEventFilter(this);
    TreeView1->installEventFilter(this);

    connect(ImagePic, &TImageSurface::mousePressed, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                Guarded([&] { ImagePicMouseDown(b, s, x, y); });
            });
    connect(ImagePic, &TImageSurface::mouseMoved, this,
            [this](Qt::KeyboardModifiers s, int x, int y) { Guarded([&] { ImagePicMouseMove(s, x, y); }); });
    connect(ImagePic, &TImageSurface::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                Guarded([&] { ImagePicMouseUp(b, s, x, y); });
            });
    connect(ImagePic, &TImageSurface::doubleClicked, this,
            [this](QPoint at) { Guarded([&] { ImagePicDoubleClickAt(at); }); });
    connect(ImagePic, &TImageSurface::popupRequested, this,
            [this](QPoint pos) { PopupMenu1->popup(ImagePic->mapToGlobal(pos)); });

    ConnectCommands();
    ConnectReviewEvents();
    ConnectFilmCommands();
    ConnectFindCommands();
    ConnectSummaryCommands();
    ConnectTakeOutCommands();
    ConnectStretchCommands();
    ConnectCopyCommands(); // after the take-out commands: it takes Ctrl+C over from Copy picture
}

void TQnViewForm::CentreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect bounds(QPoint(0, 0), size());
        bounds.moveCenter(screen->availableGeometry().center());
        move(bounds.topLeft());
    }
}

bool TQnViewForm::eventFilter(QObject* watched, QEvent* event) {
    // A Ctrl+C that reaches the tree as a key (the window's shortcut did not take it, as seen once on
    // a loaded Wayland desktop) is the window's Copy all the same: the tree's own copy would
    // put the day's name on the clipboard.
    if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        ActCopy->trigger();
        return true;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == Panel8)
            Guarded([this] { Panel8Resize(); });
        else if (watched == ScrollBox1)
            Guarded([this] { ScrollBox1Resize(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TQnViewForm::closeEvent(QCloseEvent* event) {
    if (!FClosed)
        Guarded([this] { FormClose(); });
    event->accept();
}

void TQnViewForm::FormCreate() {
    InitViewMode();
    SetViewModeControls();
    ShowPage(ThumbPage);
    BuildLogTree();
    if (!FProgramEnded) {
        StartLiveStore();
        Capture->start();
    }
    TreeView1->setFocus(); // the keyboard starts in the tree
}

void TQnViewForm::InitViewMode() {
    Picture->setViewMode(::PicturePage::FixedSize);
}

// Closing stops any fill of the thumbnail page in progress: FClosed makes ProcessMessagesDuringFill
// return false, and the fill leaves before touching what is freed here.
void TQnViewForm::FormClose() {
    FClosed = true;
    Capture->stop();
    FreeNodePaths();
    Picture->release();
    FreeTiles();
    for (TTimer* timer : {Timer1, Timerhd, TimerFs, TimerhideFsp})
        timer->setEnabled(false);
    Trace("close");
}

void TQnViewForm::FreeNodePaths() {
    TreeNodes->clear();
}

bool TQnViewForm::ProcessMessagesDuringFill() {
    QCoreApplication::processEvents();
    return !FClosed;
}

void TQnViewForm::ShowPage(const char* name) {
    auto* page = Notebook1->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!page)
        return;
    Notebook1->setCurrentWidget(page);
    // The stack would size the page only once it is painted; size it and its controls now, so that code
    // reading their sizes right after the switch finds them as they will show.
    page->setGeometry(Notebook1->contentsRect());
    page->layout()->setGeometry(page->contentsRect());
}

QString TQnViewForm::ActivePageName() const {
    const QWidget* page = Notebook1->currentWidget();
    return page ? page->objectName() : QString();
}

// One error box at a time: an error raised while a box is open (a slide-show step or a timer run by the
// box's own event loop) is not stacked on top of it, so boxes never pile up.
void TQnViewForm::ReportException(const char* message) noexcept {
    const bool boxAlreadyOpen = FErrorBoxOpen;
    FErrorBoxOpen = true;
    try {
        Trace(QByteArray(boxAlreadyOpen ? "error not shown: " : "error ") + message);
        if (!boxAlreadyOpen)
            FServices.showError(this, QFile::decodeName(QByteArray(message)));
    } catch (...) {
        // Nothing more can be done about a failure to report.
    }
    FErrorBoxOpen = boxAlreadyOpen;
}

void TQnViewForm::Trace(const QByteArray& line) const {
    FServices.trace(line);
}
