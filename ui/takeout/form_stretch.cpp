// A stretch of the day selected on the timeline (Shift+drag across the strip, controls/timeline.h): while one
// is selected, Export proposes it, from its first capture to its last, instead of the whole day. Escape
// (outside full screen, where Escape leaves full screen), a plain click on the timeline, or selecting
// another day clears it.
#include "controls/timeline.h"
#include "core/archive_index.h"
#include "ui/window/catalogue_model.h"
#include "controls/named.h"
#include "ui/window/qnviewform.h"
#include "ui/takeout/take_out.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTreeView>

void TQnViewForm::ConnectStretchCommands() {
    ActClearStretch =
        Named(new QAction(QStringLiteral("Clear the Stretch Selected"), this), "ActClearStretch");
    ActClearStretch->setShortcut(QKeySequence(Qt::Key_Escape));
    // On the pages and in the tree, not in the Find panel, whose Escape closes it.
    ActClearStretch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Notebook1->addAction(ActClearStretch);
    TreeView1->addAction(ActClearStretch);
    FollowStretch();
    connect(ActClearStretch, &QAction::triggered, Timeline, &TTimeline::clearStretch);
    connect(Timeline, &TTimeline::stretchChanged, this, [this] { Guarded([this] { FollowStretch(); }); });
    connect(MFullScreen, &QAction::toggled, this, [this] { Guarded([this] { FollowStretch(); }); });
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) { Guarded([&] { KeepStretchOfDay(node); }); });
}

// The stretch belongs to the day it was selected on; Escape clears it where it does not leave full screen.
void TQnViewForm::FollowStretch() {
    const bool selected = Timeline->stretch().has_value();
    if (selected)
        FStretchDay = FTimelineDay;
    ActClearStretch->setEnabled(selected && !MFullScreen->isChecked());
}

void TQnViewForm::KeepStretchOfDay(const QModelIndex& node) {
    if (TreeNodes->nodeOf(node).day != FStretchDay)
        Timeline->clearStretch();
}

std::optional<std::pair<core::Moment, core::Moment>> TQnViewForm::StretchToExport() const {
    const auto times = Timeline->stretchCaptureTimes();
    if (!times || FStretchDay < 0 || TreeNodes->nodeOf(SelectedNode()).day != FStretchDay)
        return std::nullopt;
    const std::optional<std::int64_t> day =
        core::DayNumberOf(TreeNodes->catalogue().dayName(std::size_t(FStretchDay)));
    if (!day)
        return std::nullopt;
    return std::pair(core::Moment{*day, times->first}, core::Moment{*day, times->second});
}
