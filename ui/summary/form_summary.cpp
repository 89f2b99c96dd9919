// The window in front at each capture, as the capture service recorded it in the store's index: named in the
// status bar and the timeline's caption, its application colouring the timeline, and the day summary
// (Review ▸ Day Summary…), whose applications lead to their captures on the thumbnail page.
#include "core/app_time.h"
#include "core/caption.h"
#include "core/timeline.h"
#include "ui/summary/capture_windows.h"
#include "ui/window/catalogue_model.h"
#include "ui/summary/day_summary.h"
#include "controls/named.h"
#include "ui/window/qnviewform.h"
#include "ui/live/status_panels.h"
#include "ui/pages/thumbnail_page.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <algorithm>

namespace {

QString Decoded(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

void TQnViewForm::CreateSummaryCommands() {
    MDaySummary = Named(new QAction(QStringLiteral("Day S&ummary..."), this), "MDaySummary");
    MenuView->insertAction(MenuView->findChild<QAction*>(QStringLiteral("NFind")), MDaySummary);
}

void TQnViewForm::ConnectSummaryCommands() {
    Windows = std::make_unique<CaptureWindows>(Decoded(FServices.storeFolder));
    connect(MDaySummary, &QAction::triggered, this, [this] { Guarded([&] { MDaySummaryClick(); }); });
}

QString TQnViewForm::WindowCaptionOf(const QModelIndex& node) {
    const core::NodeRef ref = TreeNodes->nodeOf(node);
    if (ref.level() != core::PictureLevel)
        return {};
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    const std::string relative =
        std::string(catalogue.dayName(std::size_t(ref.day))) + '/' +
        std::string(catalogue.captureName(std::size_t(ref.day), std::size_t(ref.capture)));
    const std::optional<textindex::Window> window = Windows->of(Decoded(relative));
    return window ? QString::fromStdString(
                        core::WindowCaption(window->app.toStdString(), window->title.toStdString()))
                  : QString();
}

std::vector<std::string> TQnViewForm::DayApplications(std::size_t day) {
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < catalogue.captureCount(day); ++i)
        names.emplace_back(catalogue.captureName(day, i));
    return Windows->appsOf(Decoded(catalogue.dayName(day)), names);
}

// The summary of the day selected (or of the selected capture's day; of the newest day when only the root
// is), in a window of its own beside the main window.
void TQnViewForm::MDaySummaryClick() {
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    if (catalogue.dayCount() == 0)
        return;
    const core::NodeRef ref = TreeNodes->nodeOf(SelectedNode());
    const std::size_t day = ref.day >= 0 ? std::size_t(ref.day) : catalogue.dayCount() - 1;
    if (!Summary) {
        Summary = new DaySummary(this);
        connect(Summary, &DaySummary::applicationChosen, this, [this](const QString& d, const QString& app) {
            Guarded([&] { ShowApplicationCaptures(d, app); });
        });
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < catalogue.captureCount(day); ++i)
        names.emplace_back(catalogue.captureName(day, i));
    Summary->summarise(Decoded(catalogue.dayName(day)), names, DayApplications(day));
    Summary->show();
    Summary->raise();
    Summary->activateWindow();
}

// The day's thumbnail page, scrolled to the first capture of `app`, with the status bar naming how many
// of the day's captures are the application's and the time of the first. The page keeps all the day's
// captures: it shows one day in file order, which a filter would break for the live store and the cache.
void TQnViewForm::ShowApplicationCaptures(const QString& day, const QString& app) {
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    std::optional<std::size_t> d;
    for (std::size_t i = 0; i < catalogue.dayCount() && !d; ++i)
        if (Decoded(catalogue.dayName(i)) == day)
            d = i;
    if (!d)
        return;
    const std::vector<std::string> apps = DayApplications(*d);
    std::optional<std::size_t> first;
    int count = 0;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        if (QString::fromStdString(apps[i]) != app)
            continue;
        ++count;
        const auto second = core::SecondOfDay(catalogue.captureName(*d, i));
        if (!first || (second && second < core::SecondOfDay(catalogue.captureName(*d, *first))))
            first = i;
    }
    const QModelIndex dayNode = TreeNodes->indexOf(core::NodeRef{std::int32_t(*d), -1});
    if (SelectedNode() != dayNode)
        SelectNode(dayNode);
    if (!first || FLoadingThumbs)
        return;
    const std::string path =
        NodePath(TreeNodes->indexOf(core::NodeRef{std::int32_t(*d), std::int32_t(*first)}));
    Trace("summary " + app.toUtf8() + ' ' + QByteArray::fromStdString(path));
    for (tbi_thumb* tile : Thumbs->tiles())
        if (tile->path == path)
            ScrollBox1->ensureWidgetVisible(tile, 0, 0);
    const QString name = app.isEmpty() ? QStringLiteral("Window not known") : app;
    FStatus->show({day, QStringLiteral("%1 of %2").arg(count).arg(QString::fromStdString(core::CapturesCounted(qsizetype(apps.size())))), QString(),
                   QStringLiteral("%1: the first at %2 is in view")
                       .arg(name, Decoded(core::CaptionOf(catalogue.captureName(*d, *first))))});
}
