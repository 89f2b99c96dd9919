// Review modes: Next and Previous over the catalogue tree, the slide show, and full screen with its
// floating tool panel.
#include "controls/top_row_watch.h"
#include "core/navigation.h"
#include "ui/window/align_layout.h"
#include "ui/window/catalogue_model.h"
#include "controls/named.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>

namespace {

constexpr Qt::WindowFlags FullScreenStyle = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// Whether the compositor, not the program, places and sizes windows (Wayland).
bool CompositorPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Calls `moved` for each mouse move that reaches a watched widget itself (not one of its children), with
// the position in the watched widget's coordinates.
class MouseMoveWatch : public QObject {
public:
    using Moved = std::function<void(QWidget* widget, Qt::KeyboardModifiers shift, QPoint position)>;
    MouseMoveWatch(QObject* parent, Moved moved) : QObject(parent), moved_(std::move(moved)) {}

    void watch(QWidget* widget) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint position = move->position().toPoint();
            if (!widget->childAt(position))
                moved_(widget, move->modifiers(), position);
        }
        return false;
    }

private:
    Moved moved_;
};

QToolButton* PanelButton(QWidget* parent, const char* name, const char* hint, const QPixmap& image,
                         bool check) {
    auto* button = Named(new QToolButton(parent), name);
    button->setToolTip(QString::fromLatin1(hint));
    button->setIcon(QIcon(image));
    button->setIconSize(image.size());
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(31, 30);
    button->setCheckable(check);
    return button;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, SpeedGlyph glyph, QPoint at) {
    auto* button = Named(new QToolButton(parent), name);
    const QPixmap image = DrawSpeedGlyph(glyph);
    button->setIcon(QIcon(image));
    button->setIconSize(image.size());
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(QRect(at, QSize(16, 16)));
    return button;
}

} // namespace

// ---- Next and Previous ----------------------------------------------------------------------------

// Selects the node at tree position `target`, if there is one; the tree's change events do the showing.
void TQnViewForm::SelectTreePosition(std::optional<std::size_t> target) {
    if (target)
        SelectNode(TreeNodes->indexOf(TreeNodes->catalogue().nodeAt(*target)));
}

std::size_t TQnViewForm::SelectedTreePosition() const {
    return TreeNodes->catalogue().positionOf(TreeNodes->nodeOf(SelectedNode()));
}

void TQnViewForm::BNextClick() {
    Picture->setSteppingBack(false);
    SelectTreePosition(core::NextStep(TreeNodes->catalogue().levels(), SelectedTreePosition()));
}

void TQnViewForm::BPrevClick() {
    Picture->setSteppingBack(true);
    SelectTreePosition(core::PrevStep(TreeNodes->catalogue().levels(), SelectedTreePosition()));
}

// ---- Slide show -----------------------------------------------------------------------------------

void TQnViewForm::BHuandengClick() {
    MHuandeng->trigger();
}

void TQnViewForm::SlideShowSwitched(bool on) {
    Timerhd->setEnabled(on);
}

// One Next step, as the Next command. While an error box is open the show waits: stepping on behind
// it would raise the next error under the box the user has not answered yet. At the newest capture of
// today, once captures are seen arriving, it waits too, for the next one.
void TQnViewForm::TimerhdTimer() {
    if (FErrorBoxOpen || AtNewestCaptureOfToday())
        return;
    N5->trigger();
}

// ---- Full screen ----------------------------------------------------------------------------------

void TQnViewForm::CreateFullScreenPanel() {
    PFullScreen->setMouseTracking(true);
    PFullScreen->setAutoFillBackground(true); // it lies over the page
    auto* layout = new AlignLayout(PFullScreen);

    ToolBarScreen = Named(new QToolBar(PFullScreen), "ToolBarScreen");
    ToolBarScreen->setMovable(false);
    ToolBarScreen->setFloatable(false);
    ToolBarScreen->setIconSize(ToolbarImgDefault.size);
    ToolBarScreen->setContentsMargins(0, 0, 0, 0);
    ToolBarScreen->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBarScreen->layout()->setSpacing(0);
    const auto image = [this](int index) { return ToolbarImgDefault.image(index); };
    BFsNext = PanelButton(ToolBarScreen, "BFsNext", "Next Log", image(9), false);
    BFsPrev = PanelButton(ToolBarScreen, "BFsPrev", "Previous Log", image(10), false);
    BFsHuandeng = PanelButton(ToolBarScreen, "BFsHuandeng", "Play Screen Log", image(4), true);
    BFsFull = PanelButton(ToolBarScreen, "BFsFull", "Full Screen", image(3), true);
    BFsSetup = PanelButton(ToolBarScreen, "BFsSetup", "", image(6), false);
    ToolBarScreen->addWidget(BFsNext);
    ToolBarScreen->addWidget(BFsPrev);
    ToolBarScreen->addWidget(BFsHuandeng);
    Named(ToolBarScreen->addSeparator(), "ToolButtonFsC");
    ToolBarScreen->addWidget(BFsFull);
    Named(ToolBarScreen->addSeparator(), "ToolButtonFsA")->setVisible(false);
    ToolBarScreen->addWidget(BFsSetup)->setVisible(false);
    // Moves over the tool bar and the button panel are theirs: they do not reach PFullScreen.
    ToolBarScreen->setAttribute(Qt::WA_NoMousePropagation);
    ToolBarScreen->ensurePolished();
    layout->addWidget(ToolBarScreen, AlignLayout::Left, ToolBarScreen->sizeHint().width());

    PanelFsBtn = Named(new QFrame(PFullScreen), "PanelFsBtn");
    PanelFsBtn->setFrameShape(QFrame::NoFrame);
    QPalette white = PanelFsBtn->palette();
    white.setColor(QPalette::Window, Qt::white);
    PanelFsBtn->setPalette(white);
    PanelFsBtn->setAutoFillBackground(true);
    PanelFsBtn->setAttribute(Qt::WA_NoMousePropagation);
    layout->addWidget(PanelFsBtn, AlignLayout::Right, 96);
    auto* buttons = new AlignLayout(PanelFsBtn);
    auto* bevel = Named(new QFrame(PanelFsBtn), "BevelFsBtn");
    bevel->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    buttons->addWidget(bevel, AlignLayout::Left, 2);
    auto* logo = Named(new QLabel(PanelFsBtn), "ImageFsLogo");
    logo->setPixmap(DrawPanelLogo());
    logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    buttons->addWidget(logo, AlignLayout::Left, 40);
    BtnFsMinimize = SpeedButton(PanelFsBtn, "BtnFsMinimize", SpeedGlyph::Minimize, QPoint(43, 3));
    BtnFsRestore = SpeedButton(PanelFsBtn, "BtnFsRestore", SpeedGlyph::Restore, QPoint(60, 3));
    BtnFsClose = SpeedButton(PanelFsBtn, "BtnFsClose", SpeedGlyph::Close, QPoint(77, 3));
}

void TQnViewForm::ConnectReviewEvents() {
    const auto handler = [this](void (TQnViewForm::*method)()) {
        return [this, method] { Guarded([&] { (this->*method)(); }); };
    };
    connect(Timerhd, &TTimer::timeout, this, handler(&TQnViewForm::TimerhdTimer));
    connect(TimerFs, &TTimer::timeout, this, handler(&TQnViewForm::TimerFsTimer));
    connect(TimerhideFsp, &TTimer::timeout, this, handler(&TQnViewForm::TimerhideFspTimer));

    auto* panelMoves = new MouseMoveWatch(this, [this](QWidget*, Qt::KeyboardModifiers shift, QPoint p) {
        Guarded([&] { PFullScreenMouseMove(shift, p.x(), p.y()); });
    });
    panelMoves->watch(PFullScreen);
    // The scroll box's client: its viewport, its content widget and the layer over it that holds the tiles
    // (a new one for each day shown).
    auto* scrollBoxMoves =
        new MouseMoveWatch(this, [this](QWidget* widget, Qt::KeyboardModifiers shift, QPoint p) {
            const QPoint client = ScrollBox1->viewport()->mapFrom(widget, p);
            Guarded([&] { ScrollBox1MouseMove(shift, client.x(), client.y()); });
        });
    scrollBoxMoves->watch(ScrollBox1->viewport());
    scrollBoxMoves->watch(ScrollBox1->widget());
    scrollBoxMoves->watch(TileParent());
    FWatchTileParent = [scrollBoxMoves](QWidget* tileParent) { scrollBoxMoves->watch(tileParent); };
    FTopRowWatch = new TopRowWatch(this, [this] { Guarded([this] { RevealPanelAtTopRow(); }); });
}

void TQnViewForm::BFullClick() {
    MFullScreen->trigger();
}

void TQnViewForm::FullScreenSwitched(bool on) {
    ActLeaveFullScreen->setEnabled(on);
    if (on)
        EnterFullScreen();
    else
        LeaveFullScreen();
}

// The window becomes frameless and top-most and covers the primary screen exactly: without a frame, the
// client's row 0 is the screen's row 0, where the top-row reveal can reach it. A Wayland compositor places
// and frames windows itself (sway tiles a frameless one under its title bar): there only the full-screen
// state covers the screen, so the window asks for it there too.
void TQnViewForm::EnterFullScreen() {
    if (MFit->isChecked()) {
        Picture->setViewMode(::PicturePage::OriginalSize);
        RedrawCurrentPicture();
    }
    SaveWindowBounds();
    setWindowFlags(windowFlags() | FullScreenStyle);
    if (CompositorPlacesWindows())
        setWindowState(windowState() | Qt::WindowFullScreen);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    ShowActive();
    for (QWidget* control : {static_cast<QWidget*>(BarBands), static_cast<QWidget*>(BevelHorzSpace),
                             static_cast<QWidget*>(connPanel), static_cast<QWidget*>(Splitter1),
                             static_cast<QWidget*>(StatusBar1)})
        control->hide();
    PMOrg->setEnabled(false);
    PMFit->setEnabled(false);
    PFullScreen->show();
    // At the top of the client area, as wide as it; then free of the layout, so code can move it.
    PFullScreen->setGeometry(0, 0, FormClient->width(), PFullScreen->height());
    PFullScreen->raise();
    TimerFs->setEnabled(true);
    FTopRowWatch->setActive(true);
}

// The bounds saved on entering come back whatever happened meanwhile (a resize, another screen). The
// keyboard goes back to the tree, which full screen hid.
void TQnViewForm::LeaveFullScreen() {
    FTopRowWatch->setActive(false);
    PFullScreen->hide();
    setWindowFlags(windowFlags() & ~FullScreenStyle);
    if (CompositorPlacesWindows())
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    RestoreWindowBounds();
    ShowActive();
    BarBands->show();
    BevelHorzSpace->show();
    connPanel->show();
    Splitter1->show();
    StatusBar1->show();
    PMOrg->setEnabled(true);
    PMFit->setEnabled(true);
    TimerFs->setEnabled(false);
    TimerhideFsp->setEnabled(false);
    if (MFit->isChecked()) {
        Picture->setViewMode(::PicturePage::FixedSize);
        // Lay the bars and panes out now, so the redraw fits the page as it will show.
        FormClient->layout()->activate();
        RedrawCurrentPicture();
    }
    TreeView1->setFocus();
}

void TQnViewForm::SaveWindowBounds() {
    const QRect outer = frameGeometry();
    FSavedLeft = outer.left();
    FSavedWidth = outer.width();
    FSavedTop = outer.top();
    FSavedHeight = outer.height();
    FSavedClientSize = size();
}

void TQnViewForm::RestoreWindowBounds() {
    move(FSavedLeft, FSavedTop); // the outer position, frame included
    resize(FSavedClientSize);
}

// Changing the window flags hides the window; show it again and give it back the keyboard.
void TQnViewForm::ShowActive() {
    show();
    raise();
    activateWindow();
}

void TQnViewForm::RedrawCurrentPicture() {
    if (!Picture->currentPath().empty() && ActivePageName() == QLatin1String(PicturePage))
        ShowPicture(Picture->currentPath());
}

void TQnViewForm::TimerFsTimer() {
    if (FServices.cursorPos().y() >= PFullScreen->height() - 5) {
        TimerFs->setEnabled(false);
        TimerhideFsp->setEnabled(true);
    } else {
        TimerhideFsp->setEnabled(false);
    }
}

void TQnViewForm::TimerhideFspTimer() {
    PFullScreen->move(PFullScreen->x(), PFullScreen->y() - 1);
    if (PFullScreen->y() + PFullScreen->height() < 0)
        TimerhideFsp->setEnabled(false);
}

void TQnViewForm::PFullScreenMouseMove(Qt::KeyboardModifiers, int, int) {
    TimerhideFsp->setEnabled(false);
    TimerFs->setEnabled(true);
    PFullScreen->move(PFullScreen->x(), 0);
}

void TQnViewForm::ScrollBox1MouseMove(Qt::KeyboardModifiers, int, int Y) {
    if (MFullScreen->isChecked() && Y == 0)
        RevealPanelAtTopRow();
}

void TQnViewForm::RevealPanelAtTopRow() {
    TimerFs->setEnabled(true);
    PFullScreen->move(PFullScreen->x(), 0);
}

void TQnViewForm::BtnFsMinimizeClick() {
    showMinimized();
}

void TQnViewForm::BtnFsRestoreClick() {
    if (MFullScreen->isChecked())
        MFullScreen->trigger();
}
