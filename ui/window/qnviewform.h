#pragma once
// TQnViewForm: the main window. One class, split over files by concern; the handlers of each feature lie in
// the feature's folder of ui/:
//   window/form_layout.cpp      the component tree, sizes, timers, creation and close
//   window/form_catalogue.cpp   the catalogue tree: scan, today's day, selection changes
//   window/form_picture.cpp     the picture page's handlers, forwarded to PicturePage (ui/pages/picture_page.h)
//   window/form_thumbnails.cpp  the thumbnail page's handlers, forwarded to ThumbnailPage
//   window/form_commands.cpp    the menus' and tool bar's commands, help and About
//   window/form_state.cpp       what the window shows, handed to its features (ui/pages/window_state.h)
//   review/form_review.cpp      slide show and full screen
//   review/form_film.cpp        playing a day: day steps, the timeline, decoding ahead
//   live/form_live.cpp          the store as it changes: tree and page follow, Refresh, Setup, Cleanup, status
//   find/form_find.cpp          Find: the text seen on the screen and the windows' titles
//   summary/form_summary.cpp    the window in front at each capture: status bar, timeline, day summary
//   takeout/form_take_out.cpp   copying and saving a capture, exporting a stretch (ui/takeout/take_out.h)
//   takeout/form_stretch.cpp    a stretch selected on the timeline, which Export proposes
//   takeout/form_copy.cpp       Ctrl+C (the text selected, else the picture) and Review > Copy All Text
// Every component is a member under its own name and carries the same objectName.
#include "core/catalogue.h"
#include "core/day_steps.h"
#include "core/geometry.h"
#include "core/store_changes.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/index/text_index.h"
#include "platform/program/ttimer.h"
#include "ui/takeout/export_dialog.h"
#include "ui/window/image_lists.h"
#include "ui/pages/picture_page.h"
#include "ui/pages/window_state.h"

#include <QDate>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AlignLayout;
class CaptureWindows;
class DaySummary;
class CaptureControl;
class CatalogueModel;
class FillErrors;
class LiveStore;
class StatusPanels;
class StoreSpaceSection;
class FindPanel;
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QSplitterHandle;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;
class QUrl;
class ShowSpeedMenu;
class TAboutBox;
class TTimeline;
class TImageSurface;
class TextSelection;
class ThumbnailPage;
class TMenuBar;
class TopRowWatch;
class tbi_thumb;
class TakeOut;

// What the form needs from outside. Unset members take the program's own behaviour (see
// DefaultFormServices); tests replace the modal boxes by recorders.
struct FormServices {
    // The store folder, with its trailing '/', as file-system bytes.
    std::string storeFolder;
    // The default exception handling: shows `message` in a modal box owned by `owner`.
    std::function<void(QWidget* owner, const QString& message)> showError;
    // The empty-store prompt; true when the user answers Yes.
    std::function<bool(QWidget* owner)> askConfigureCapture;
    // Asks the capture service to let the user configure capturing; starts the service when none runs.
    std::function<void()> requestCaptureSetup;
    // Today's date, whose short form names today's day folder.
    std::function<QDate()> today;
    // Diagnostic lines (tree changes, close); nothing by default.
    std::function<void(const QByteArray& line)> trace;
    // The cursor position in screen coordinates (QCursor::pos by default), read by the full-screen watch.
    std::function<QPoint()> cursorPos;
    // The thumbnail cache's folder, file-system bytes ($XDG_CACHE_HOME/qnview by default), and its size cap
    // in bytes (the "ThumbnailCache/MaxMegabytes" setting, else ThumbnailCache::DefaultMaxBytes).
    std::string thumbnailCacheFolder;
    std::int64_t thumbnailCacheBytes = 0;
    // Asks whether to move what `text` names to the trash; true when the user answers Yes.
    std::function<bool(QWidget* owner, const QString& text)> confirmTrash;
    // Moves a file or folder to the desktop trash (MoveToDesktopTrash by default); false when it could not.
    std::function<bool(const QString& path)> moveToTrash;
    // The folder of the capture service's link socket (the runtime folder by default).
    QString captureLinkFolder;
    // Review > Save picture as...: where to save a copy (a file dialog by default; see ui/takeout/take_out.h).
    std::function<QString(QWidget* owner, const QString& suggested)> chooseSaveTarget;
    // Review > Export...: what to export (the Export dialog by default).
    std::function<std::optional<takeout::ExportChoice>(QWidget* owner, const takeout::ExportChoice& proposed)>
        chooseExport;
};

// Fills every unset member of `services` with the program's own behaviour.
FormServices DefaultFormServices(FormServices services);

class TQnViewForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* Title = "Veyra - Screen Log";
    static constexpr const char* EmptyStoreText =
        "No screen log there,you may not enable this function yet.\n\nConfig this function Now?";
    static constexpr const char* EmptyStoreCaption = "Information";
    static constexpr const char* ThumbPage = "thumbview";
    static constexpr const char* PicturePage = "picview";

    // Creates the components, then runs FormCreate. When the store is empty the prompt runs here and the
    // form ends the program (ProgramEnded() is then true and the window must never be shown).
    explicit TQnViewForm(FormServices services = {}, QWidget* parent = nullptr);
    ~TQnViewForm() override;

    bool ProgramEnded() const { return FProgramEnded; }

    // ---- Components -------------------------------------------------------------------------------
    QWidget* FormClient = nullptr; // the client area holding the aligned panels
    QFrame* BarBands = nullptr;
    QFrame* PanelMenuAni = nullptr;
    QFrame* BevelAnimation = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* BevelMenuBar = nullptr;
    QFrame* CoolBarMenu = nullptr;
    TMenuBar* Menubar = nullptr; // shows MainMenu; the window has no other menu bar
    QFrame* CoolBarTools = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton* BHuandeng = nullptr;
    QToolButton* BOrg = nullptr;
    QToolButton* BFit = nullptr;
    QFrame* BevelHorzSpace = nullptr;
    QSplitter* Panel1 = nullptr;
    QFrame* connPanel = nullptr;
    QFrame* Panel7 = nullptr;
    QTreeView* TreeView1 = nullptr;
    QSplitterHandle* Splitter1 = nullptr;
    QFrame* LogPanel = nullptr;
    QFrame* Panel8 = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    TImageSurface* ImagePic = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFrame* PFullScreen = nullptr;

    // Non-visual components.
    TImageList ImageList2;
    TImageList ToolbarImgDefault;
    QMenu* MainMenu = nullptr;
    QMenu* MenuView = nullptr;
    QAction* MHuandeng = nullptr;
    QAction* MFullScreen = nullptr;
    QAction* MOrg = nullptr;
    QAction* MFit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PMOrg = nullptr;
    QAction* PMFit = nullptr;
    TTimer* Timer1 = nullptr;
    TTimer* Timerhd = nullptr;
    TTimer* TimerFs = nullptr;
    TTimer* TimerhideFsp = nullptr;

    // The catalogue tree's nodes.
    CatalogueModel* TreeNodes = nullptr;

    // ---- Form state -------------------------------------------------------------------------------
    QPersistentModelIndex FCurrentDay; // the day whose captures fill the thumbnail page
    bool FLoadingThumbs = false;       // true while DirectoryChange fills the thumbnail page
    bool FLayingOut = false;           // true while ScrollBox1Resize lays the tiles out
    std::int32_t FSavedLeft = 0, FSavedWidth = 0, FSavedTop = 0, FSavedHeight = 0;

    // ---- Creation and close (form_layout.cpp) -----------------------------------------------------
    void FormCreate();
    void FormClose();
    void InitViewMode();
    void FreeNodePaths();
    // The thumbnail tiles: the widgets that ScrollBox1's content holds.
    QWidget* TileParent() const;
    void FreeTiles();
    // Processes pending messages in the middle of a fill. Returns false once the window has closed:
    // the fill must then stop at once, since the close has freed the tiles and the picture object.
    bool ProcessMessagesDuringFill();

    // ---- Catalogue tree (form_catalogue.cpp) ------------------------------------------------------
    void BuildLogTree();
    void Timer1Timer();
    void TreeView1Changing(const QModelIndex& Node, bool& AllowChange);
    void TreeView1Change(const QModelIndex& Node);
    // Moves the tree's selection to `node`, as a click does (the change events run).
    void SelectNode(const QModelIndex& node);
    QModelIndex SelectedNode() const;
    std::string NodePath(const QModelIndex& node) const;
    int NodeLevel(const QModelIndex& node) const;

    // ---- Picture page (form_picture.cpp) ----------------------------------------------------------
    // The capture shown, its picture object, the display mode, panning, the prefetch and the words found;
    // owned by ScrollBox2. The handlers below forward to it.
    ::PicturePage* Picture = nullptr;
    // Shows the picture page and the capture at `path` on it, follows it on the timeline and decodes ahead.
    void ShowPicture(const std::string& path);
    void ShowPreview(const std::string& path);
    void BOrgClick();
    void BFitClick();
    void Panel8Resize();
    void ImagePicMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ImagePicMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void ImagePicMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ImagePicDblClick();
    // A double-click at `at` on the surface: on a recognised word it selects the word, elsewhere it goes
    // back to the thumbnail page (ImagePicDblClick).
    void ImagePicDoubleClickAt(QPoint at);
    // The recognised words of the capture shown, selected with the mouse; owned by ScrollBox2.
    TextSelection* Selection = nullptr;
    // Checks MOrg or MFit from the page's view mode; their pop-up items and buttons follow.
    void SetViewModeControls();
    void ChooseViewMode(::PicturePage::ViewMode mode);

    // ---- Thumbnail page (form_thumbnails.cpp) -----------------------------------------------------
    void DirectoryChange(const std::string& dir);
    void ScrollBox1Resize();
    void thumbdblclick(QObject* Sender, const std::string& path);
    // The tiles, their fill and the day's pack in the thumbnail cache; owned by ScrollBox1.
    ThumbnailPage* Thumbs = nullptr;

    // ---- Review modes (form_review.cpp) -----------------------------------------------------------
    // The floating panel of full screen: its tool bar, and the button panel at its right end.
    QToolBar* ToolBarScreen = nullptr;
    QToolButton* BFsNext = nullptr;
    QToolButton* BFsPrev = nullptr;
    QToolButton* BFsHuandeng = nullptr;
    QToolButton* BFsFull = nullptr;
    QToolButton* BFsSetup = nullptr;
    QFrame* PanelFsBtn = nullptr;
    QToolButton* BtnFsMinimize = nullptr;
    QToolButton* BtnFsRestore = nullptr;
    QToolButton* BtnFsClose = nullptr;
    // Reveals the panel when the pointer reaches the screen's top row in full screen, over any widget.
    TopRowWatch* FTopRowWatch = nullptr;
    // Watches pointer moves over a new tile parent as over the rest of the scroll box's client.
    std::function<void(QWidget*)> FWatchTileParent;
    // The window's client size when full screen was entered; with FSavedLeft/FSavedTop (the outer
    // position) it gives back the window exactly as it was.
    QSize FSavedClientSize;
    // True while an error box is open: the slide show waits behind it, and no second box opens.
    bool FErrorBoxOpen = false;

    void BNextClick();
    void BPrevClick();
    void SelectTreePosition(std::optional<std::size_t> target);
    std::size_t SelectedTreePosition() const;
    // The slide show and full screen are on/off commands: the Click handlers flip MHuandeng or
    // MFullScreen as a click does, and the Switched handlers follow the state of the action.
    void BHuandengClick();
    void SlideShowSwitched(bool on);
    void TimerhdTimer();
    void BFullClick();
    void FullScreenSwitched(bool on);
    void TimerFsTimer();
    void TimerhideFspTimer();
    void PFullScreenMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void ScrollBox1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    // The full-screen panel's reveal when the pointer reaches the top row.
    void RevealPanelAtTopRow();
    void BtnFsMinimizeClick();
    void BtnFsRestoreClick();
    void CreateFullScreenPanel();
    void ConnectReviewEvents();
    void EnterFullScreen();
    void LeaveFullScreen();
    void SaveWindowBounds();
    void RestoreWindowBounds();
    void ShowActive();
    // ShowPicture of the capture shown when there is one and the picture page shows.
    void RedrawCurrentPicture();

    // ---- Commands (form_commands.cpp) -------------------------------------------------------------
    static constexpr const char* HomePageUrl = "http://www.example.com/veyra/";
    static constexpr const char* SupportMailUrl = "mailto:support@example.com";

    QToolButton* BNext = nullptr;
    QToolButton* BPrev = nullptr;
    QToolButton* BFull = nullptr;
    QToolButton* BRefresh = nullptr; // hidden, like BClear, BSetup and BView
    QToolButton* BClear = nullptr;
    QToolButton* BSetup = nullptr;
    QToolButton* BView = nullptr;
    QMenu* P2 = nullptr;
    QAction* Q1 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QAction* R1 = nullptr; // hidden, like C1
    QAction* C1 = nullptr;
    QMenu* MHelp = nullptr;
    QAction* MHelpContent = nullptr;
    QAction* MHomePage = nullptr;
    QAction* MFeedBack = nullptr;
    QAction* A1 = nullptr;
    QAction* Q2 = nullptr;
    QAction* B1 = nullptr;
    QAction* PMHuandeng = nullptr;
    QAction* PMFullscreen = nullptr;
    QAction* ActMinimize = nullptr;        // BtnFsMinimize's
    QAction* ActLeaveFullScreen = nullptr; // BtnFsRestore's

    // Connects every command's action to its handler, and its other controls to the action.
    void ConnectCommands();
    void Q1Click();
    void MHelpContentClick();
    void MHomePageClick();
    void MFeedBackClick();
    void A1Click();
    // The help document of the program in `folder`: help.chm when it lies there, else help.html, else the
    // installed help page <folder>/../share/qnview/help.html; an empty URL when none.
    static QUrl HelpDocument(const QString& folder);
    // The one About box: the one made at start-up, or one made now when there is none.
    TAboutBox* AboutBox();

    // ---- Find (form_find.cpp) ---------------------------------------------------------------------
    FindPanel* Finder = nullptr;
    QAction* MFind = nullptr;       // Review > Find..., Ctrl+F
    QAction* ActFindNext = nullptr; // F3
    QAction* ActFindPrev = nullptr; // Shift+F3
    void CreateFindCommands();
    void ConnectFindCommands();
    void MFindClick();
    void ShowFoundCapture(const textindex::Hit& hit);
    QModelIndex NodeOfCapture(const QString& relative) const;

    // ---- The window in front at each capture (form_summary.cpp) ----------------------------------
    std::unique_ptr<CaptureWindows> Windows;
    QAction* MDaySummary = nullptr; // Review > Day Summary...
    DaySummary* Summary = nullptr;  // made at its first use
    void CreateSummaryCommands();
    void ConnectSummaryCommands();
    void MDaySummaryClick();
    // The thumbnail page of `day` with the first capture of `app` in view, and the status bar saying so.
    void ShowApplicationCaptures(const QString& day, const QString& app);
    // "application: title" of the capture at `node`; empty when not known.
    QString WindowCaptionOf(const QModelIndex& node);
    // The applications of the captures of catalogue day `day`, in its order; empty when not known.
    std::vector<std::string> DayApplications(std::size_t day);
    // ---- Copying (form_copy.cpp) ------------------------------------------------------------------
    QAction* ActCopy = nullptr;      // Ctrl+C: the selected text, else the picture's copy
    QAction* MCopyAllText = nullptr; // Review > Copy All Text, Ctrl+Shift+C
    void CreateCopyCommands();
    void ConnectCopyCommands();
    void CopyClick();
    // What Ctrl+C copies without a text selection on the picture page: the picture, as Copy Picture does.
    void CopyPicture();
    void CopyAllTextClick();
    // Whether the capture service is paused, its reading of text with it.
    bool CaptureServicePaused() const;
    void ShowCopyStatus(const QString& text);

    // ---- Playing a day (form_film.cpp) -----------------------------------------------------------
    ShowSpeedMenu* Speed = nullptr; // Review > Speed: the slide show's period
    QAction* ActFirstOfDay = nullptr;
    QAction* ActLastOfDay = nullptr;
    QAction* ActPrevDay = nullptr;
    QAction* ActNextDay = nullptr;
    TTimeline* Timeline = nullptr; // over the bottom of the picture page while the pointer is near
    int FTimelineDay = -1;         // the day the timeline shows

    void CreateFilmCommands();
    void ConnectFilmCommands();
    void DayStepClick(core::DayMove move);
    void FocusPicturePage();
    void DecodeAhead();
    // The capture a step forward (or back) from the selection would show; empty when none.
    std::string CaptureAhead(bool back) const;
    void FollowOnTimeline();
    void TimelineChosen(int capture, bool final);
    void RevealTimeline(int y);

    // ---- What the window shows, handed to its features (form_state.cpp) ---------------------------
    WindowState Shown();
    // The capture the commands act on: the one shown on the picture page, the tile under the pointer on
    // the thumbnail page; empty for none.
    std::string CaptureToTakeOut() const;
    std::string TileUnderPointer() const;
    // The day folder selected in the tree, which Export proposes; empty at the root.
    std::string DayToExport() const;

    // ---- Taking captures out (form_take_out.cpp) ------------------------------------------------------
    TakeOut* TakeOuts = nullptr; // Review > Copy picture, Save picture as..., Export...
    void ConnectTakeOutCommands();

    // ---- A stretch selected on the timeline (form_stretch.cpp) ------------------------------------
    QAction* ActClearStretch = nullptr; // Escape while a stretch is selected, outside full screen
    int FStretchDay = -1;               // the day the stretch selected belongs to
    void ConnectStretchCommands();
    void FollowStretch();
    // A stretch of a day other than `node`'s is cleared.
    void KeepStretchOfDay(const QModelIndex& node);
    // The first and the last capture time inside the stretch selected, while the day selected is its day.
    std::optional<std::pair<core::Moment, core::Moment>> StretchToExport() const;

    // ---- The live store (form_live.cpp) -----------------------------------------------------------
    QAction* MRefresh = nullptr;
    QAction* MCaptureSettings = nullptr;
    QAction* MTrash = nullptr;
    LiveStore* FLiveStore = nullptr;
    std::unique_ptr<StatusPanels> FStatus;
    // The capture service's state in the status bar, and the Program menu's pause and resume commands.
    CaptureControl* Capture = nullptr;
    // The store's size, days and free space in the status bar.
    StoreSpaceSection* FSpace = nullptr;

    void StartLiveStore();
    // Brings the tree and the thumbnail page up to date with `changes`; the selection stays on its node, or
    // moves to the nearest that remains.
    void ApplyStoreChanges(const core::StoreChanges& changes);
    // Adds and removes the tiles of the day shown as its captures came and went, keeping the scroll position.
    void EditTiles(const std::string& dayPath, const std::vector<core::ListEdit>& edits);
    QStringList DaysToWatch() const;
    void TraceStoreChanges(const core::StoreChanges& changes) const;
    // True when the selection is the last capture of the last day, that day is today's, and captures have
    // arrived while the window was open: the slide show then waits there for the next one.
    bool AtNewestCaptureOfToday() const;
    bool FCapturesArrived = false; // a capture has joined the catalogue since the scan at start
    void BRefreshClick();
    void BSetupClick();
    void BClearClick();
    // What a move to the trash of `node` asks, naming it and its number of captures.
    QString TrashQuestion(const QModelIndex& node) const;
    void ShowPictureStatus(const QModelIndex& node);
    void ShowDayStatus(const QModelIndex& day);

    // ---- Pages ------------------------------------------------------------------------------------
    void ShowPage(const char* name);
    QString ActivePageName() const;

    // The default exception handling: runs `handler`, and shows the message of any exception that
    // escapes it, so that none crosses the event dispatch. Every event reaches its handler through here;
    // once the window has closed (a close handled while a fill or a layout processed messages), no handler
    // runs: the close has freed what they work on.
    template <class Handler> void Guarded(Handler&& handler) noexcept {
        if (FClosed)
            return;
        try {
            handler();
        } catch (const std::exception& e) {
            ReportException(e.what());
        } catch (...) {
            ReportException("Unknown error");
        }
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void CreateBands();
    void CreateToolBar();
    void CreatePanes();
    void CreatePages();
    void CreatePicturePage();
    void CreateStatusBar();
    void CreateMenus();
    void CreateTimers();
    void ConnectEvents();
    void CentreOnScreen();

    void EmptyStorePrompt();
    void ReportException(const char* message) noexcept;
    void Trace(const QByteArray& line) const;

    FormServices FServices;
    bool FProgramEnded = false;
    bool FClosed = false;
    QActionGroup* MainModeGroup = nullptr;
    QActionGroup* PopupModeGroup = nullptr;
};
