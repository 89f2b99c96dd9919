// Playing a day like a film: the keys of the review commands, the slide show's speed, the capture after
// the one shown decoded ahead, and the timeline of the day over the bottom of the picture page.
#include "controls/image_surface.h"
#include "controls/shortcut_guard.h"
#include "controls/timeline.h"
#include "core/day_steps.h"
#include "core/navigation.h"
#include "ui/window/catalogue_model.h"
#include "controls/named.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"
#include "ui/review/show_speed_menu.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QTreeView>

namespace {

// The days' capture counts of a catalogue, for the day moves.
struct DayCounts {
    const core::Catalogue* catalogue;
    std::size_t size() const { return catalogue->dayCount(); }
    std::size_t operator[](std::size_t day) const { return catalogue->captureCount(day); }
};

// The keys a text field keeps for typing and editing, though commands use them.
const QList<int> TextKeys{Qt::Key_Left,         Qt::Key_Right,    Qt::Key_Home,  Qt::Key_End,
                          Qt::Key_PageUp,       Qt::Key_PageDown, Qt::Key_Space, Qt::Key_BracketLeft,
                          Qt::Key_BracketRight, Qt::Key_Escape};

// The keys the catalogue tree keeps for moving through its nodes.
const QList<int> TreeKeys{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                          Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};

QAction* KeyCommand(QWidget* window, const char* name, const char* caption, Qt::Key key) {
    auto* command = Named(new QAction(QString::fromLatin1(caption), window), name);
    command->setShortcut(QKeySequence(key));
    return command;
}

// How close to the bottom of the picture page the pointer brings up the timeline, in pixels.
constexpr int TimelineReach = 48;

} // namespace

// ---- Keys -----------------------------------------------------------------------------------------

void TQnViewForm::CreateFilmCommands() {
    N5->setShortcut(QKeySequence(Qt::Key_Right));
    N6->setShortcut(QKeySequence(Qt::Key_Left));
    MHuandeng->setShortcut(QKeySequence(Qt::Key_Space));
    ActLeaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
    ActLeaveFullScreen->setEnabled(false); // Escape is the window's own key outside full screen
    ActFirstOfDay = KeyCommand(this, "ActFirstOfDay", "First Log of the Day", Qt::Key_Home);
    ActLastOfDay = KeyCommand(this, "ActLastOfDay", "Last Log of the Day", Qt::Key_End);
    ActPrevDay = KeyCommand(this, "ActPrevDay", "Previous Day", Qt::Key_PageUp);
    ActNextDay = KeyCommand(this, "ActNextDay", "Next Day", Qt::Key_PageDown);
    // The menus show outside the window (or not at all in full screen): their keys belong to the window.
    addActions({N5, N6, MHuandeng, Speed->faster(), Speed->slower(), ActFirstOfDay, ActLastOfDay, ActPrevDay,
                ActNextDay});
}

void TQnViewForm::ConnectFilmCommands() {
    auto* guard = new ShortcutGuard(this, TextKeys);
    guard->keep(TreeView1, TreeKeys);
    const auto dayStep = [this](core::DayMove move) {
        return [this, move] { Guarded([&] { DayStepClick(move); }); };
    };
    connect(ActFirstOfDay, &QAction::triggered, this, dayStep(core::DayMove::FirstOfDay));
    connect(ActLastOfDay, &QAction::triggered, this, dayStep(core::DayMove::LastOfDay));
    connect(ActPrevDay, &QAction::triggered, this, dayStep(core::DayMove::PreviousDay));
    connect(ActNextDay, &QAction::triggered, this, dayStep(core::DayMove::NextDay));
    Timerhd->setInterval(Speed->period());
    connect(Speed, &ShowSpeedMenu::periodChanged, this,
            [this](int periodMs) { Timerhd->setInterval(periodMs); });
    connect(Timeline, &TTimeline::captureChosen, this,
            [this](int capture, bool final) { Guarded([&] { TimelineChosen(capture, final); }); });
}

void TQnViewForm::DayStepClick(core::DayMove move) {
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    if (const auto target = core::DayStep(DayCounts{&catalogue}, TreeNodes->nodeOf(SelectedNode()), move))
        SelectNode(TreeNodes->indexOf(*target));
}

// A capture opened from its tile takes the keys at once: the picture page gets the focus, not the tree.
void TQnViewForm::FocusPicturePage() {
    Picture->focus();
}

// ---- Decoding ahead -------------------------------------------------------------------------------

void TQnViewForm::DecodeAhead() {
    Picture->decodeAhead();
}

// The capture a step forward (or back) from the selection would show; empty when the step leads to none.
std::string TQnViewForm::CaptureAhead(bool back) const {
    const auto& levels = TreeNodes->catalogue().levels();
    const std::size_t selected = SelectedTreePosition();
    const auto target = back ? core::PrevStep(levels, selected) : core::NextStep(levels, selected);
    const core::NodeRef node = target ? TreeNodes->catalogue().nodeAt(*target) : core::NodeRef{};
    return node.level() == core::PictureLevel ? TreeNodes->catalogue().pathOf(node) : std::string();
}

// ---- Timeline -------------------------------------------------------------------------------------

// The handle on the capture selected, with the marks of its day; made anew when the day changed or its
// captures came or went (the live store).
void TQnViewForm::FollowOnTimeline() {
    const core::NodeRef node = TreeNodes->nodeOf(SelectedNode());
    if (node.level() != core::PictureLevel) {
        Timeline->setCurrent(-1);
        return;
    }
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    if (node.day != FTimelineDay ||
        std::size_t(Timeline->captureCount()) != catalogue.captureCount(static_cast<std::size_t>(node.day))) {
        std::vector<int> times;
        for (std::size_t i = 0; i < catalogue.captureCount(static_cast<std::size_t>(node.day)); ++i)
            times.push_back(
                core::SecondOfDay(catalogue.captureName(static_cast<std::size_t>(node.day), i)).value_or(-1));
        Timeline->setCaptures(times);
        Timeline->setApplications(DayApplications(static_cast<std::size_t>(node.day)));
        FTimelineDay = node.day;
    }
    Timeline->setCurrent(node.capture);
    const QString caption = SelectedNode().data().toString(), window = WindowCaptionOf(SelectedNode());
    Timeline->setCaption(window.isEmpty() ? caption : caption + QStringLiteral("   ") + window);
}

// While the handle is dragged, each capture passed over is drawn from a reduced-scale decode; the release
// selects the capture chosen, which shows it whole.
void TQnViewForm::TimelineChosen(int capture, bool final) {
    const core::NodeRef node{FTimelineDay, capture};
    if (!final) {
        ShowPreview(TreeNodes->catalogue().pathOf(node));
        return;
    }
    const QModelIndex target = TreeNodes->indexOf(node);
    if (target == SelectedNode())
        ShowPicture(NodePath(target));
    else
        SelectNode(target);
}

// The timeline shows while the pointer is near the bottom of the picture page (`y` in the scroll box's
// view), over the picture, whose geometry it leaves as it is.
void TQnViewForm::RevealTimeline(int y) {
    const QWidget* view = ScrollBox2->viewport();
    const bool near = y >= view->height() - TimelineReach && FTimelineDay >= 0;
    if (near) {
        // Placed anew each time, so it follows the page through resizes and full screen.
        const QRect area(view->mapTo(Timeline->parentWidget(), QPoint(0, 0)), view->size());
        Timeline->setGeometry(area.left(), area.bottom() + 1 - Timeline->height(), area.width(),
                              Timeline->height());
        Timeline->show();
        Timeline->raise();
    } else if (Timeline->isVisible() && !Timeline->dragging()) {
        Timeline->hide();
    }
}
