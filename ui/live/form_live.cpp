// The store as it changes while the window is open: new days and captures join the tree in their place and
// the thumbnail page of the day shown gets their tiles; what goes leaves both. Refresh, capture settings,
// moving a day or a capture to the trash, and the status bar's texts.
#include "core/archive_index.h"
#include "platform/store/shortdate.h"
#include "platform/video/video_archive.h"
#include "ui/window/catalogue_model.h"
#include "ui/live/live_store.h"
#include "ui/pages/picture_page.h"
#include "ui/window/qnviewform.h"
#include "ui/live/status_panels.h"
#include "ui/pages/thumbnail_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <stdexcept>

namespace {

QString Decoded(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// True when `path` (a day folder, or a capture inside one) lies in the store folder `store` itself: the
// store's own entry for a day, and for a capture a file of a day folder that is really inside the store,
// not reached through a link to somewhere else.
bool InsideStore(const QString& store, const QString& path, bool capture) {
    const QString storeReal = QDir(store).canonicalPath();
    const QFileInfo entry(path);
    const QString name = entry.fileName();
    if (storeReal.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString parentReal = QDir(entry.path()).canonicalPath();
    if (!capture)
        return parentReal == storeReal;
    return QFileInfo(parentReal).path() == storeReal && !QFileInfo(entry.path()).isSymLink();
}

bool CapturesArrive(const core::StoreChanges& changes) {
    const auto inserts = [](const core::StoreChanges::CaptureEdits& day) {
        return std::any_of(day.edits.begin(), day.edits.end(),
                           [](const core::ListEdit& e) { return e.kind == core::ListEdit::Insert; });
    };
    return std::any_of(changes.captureEdits.begin(), changes.captureEdits.end(), inserts) ||
           std::any_of(changes.insertedDays.begin(), changes.insertedDays.end(),
                       [](const core::StoreChanges::DayCaptures& day) { return !day.captures.empty(); });
}

} // namespace

void TQnViewForm::StartLiveStore() {
    LiveStore::Hooks hooks;
    hooks.catalogue = [this]() -> const core::Catalogue& { return TreeNodes->catalogue(); };
    hooks.busy = [this] { return FLoadingThumbs || FClosed; };
    hooks.apply = [this](const core::StoreChanges& changes) { Guarded([&] { ApplyStoreChanges(changes); }); };
    hooks.daysToWatch = [this] { return DaysToWatch(); };
    FLiveStore = new LiveStore(this, std::move(hooks));
    connect(FLiveStore, &LiveStore::dayRemoved, this,
            [this](const QByteArray& dayPath) { Thumbs->forgetDay(dayPath.toStdString()); });
    FLiveStore->start();
    connect(&FLiveStore->watcher(), &StoreWatcher::changed, FSpace, &StoreSpaceSection::changed);
}

// Today's and yesterday's folders, the newest day, and the day shown: the ones that can still change.
QStringList TQnViewForm::DaysToWatch() const {
    QStringList days{ShortDateString(FServices.today()), ShortDateString(FServices.today().addDays(-1))};
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    if (catalogue.dayCount() > 0)
        days << Decoded(catalogue.dayName(catalogue.dayCount() - 1));
    if (FCurrentDay.isValid())
        days << Decoded(catalogue.dayName(std::size_t(TreeNodes->nodeOf(FCurrentDay).day)));
    days.removeDuplicates();
    return days;
}

void TQnViewForm::ApplyStoreChanges(const core::StoreChanges& changes) {
    const core::NodeRef selected = TreeNodes->nodeOf(SelectedNode());
    const core::NodeRef target = core::FollowNode(TreeNodes->catalogue(), selected, changes);
    const bool selectionGoes = core::Vanishes(TreeNodes->catalogue(), selected, changes);
    const std::string shownDay = NodePath(FCurrentDay);
    // A selected node that goes would otherwise hand the selection to a neighbour of the view's choosing in
    // the middle of the update: the node is let go first (as the root, it shows nothing), and the one
    // chosen here is selected once the tree is complete.
    if (selectionGoes)
        TreeView1->selectionModel()->clearCurrentIndex();
    TreeNodes->applyChanges(changes);
    TraceStoreChanges(changes);
    FCapturesArrived = FCapturesArrived || CapturesArrive(changes);
    // The page first: the selection moved below may fill it anew.
    if (!FCurrentDay.isValid() && !shownDay.empty()) {
        FreeTiles();
    } else if (!shownDay.empty()) {
        for (const core::StoreChanges::CaptureEdits& day : changes.captureEdits)
            if (TreeNodes->catalogue().storeFolder() + day.day == shownDay)
                EditTiles(shownDay, day.edits);
    }
    if (selectionGoes)
        SelectNode(TreeNodes->indexOf(target));
}

void TQnViewForm::TraceStoreChanges(const core::StoreChanges& changes) const {
    const auto sign = [](const core::ListEdit& edit) {
        return edit.kind == core::ListEdit::Insert ? "+ " : "- ";
    };
    for (const core::ListEdit& edit : changes.dayEdits)
        Trace(QByteArray("store day") + sign(edit) + QByteArray::fromStdString(edit.name));
    for (const core::StoreChanges::CaptureEdits& day : changes.captureEdits)
        for (const core::ListEdit& edit : day.edits)
            Trace(QByteArray("store capture") + sign(edit) +
                  QByteArray::fromStdString(day.day + "/" + edit.name));
}

bool TQnViewForm::AtNewestCaptureOfToday() const {
    const core::NodeRef node = TreeNodes->nodeOf(SelectedNode());
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    return FCapturesArrived && node.level() == core::PictureLevel &&
           std::size_t(node.day) + 1 == catalogue.dayCount() &&
           std::size_t(node.capture) + 1 == catalogue.captureCount(std::size_t(node.day)) &&
           Decoded(catalogue.dayName(std::size_t(node.day))) == ShortDateString(FServices.today());
}

// ---- Commands -----------------------------------------------------------------------------------------

void TQnViewForm::BRefreshClick() {
    FLiveStore->refresh();
    FSpace->refresh();
}

void TQnViewForm::BSetupClick() {
    FServices.requestCaptureSetup();
}

// Moves the selected day or capture to the trash after the user confirms. The root and anything not in the
// store itself are never moved; a move that fails is named, and the store stays as it was.
void TQnViewForm::BClearClick() {
    const QPersistentModelIndex node(SelectedNode());
    const int level = NodeLevel(node);
    if (!node.isValid() || level == core::RootLevel)
        return;
    const QString path = Decoded(NodePath(node));
    const QString store = Decoded(TreeNodes->catalogue().storeFolder());
    if (!InsideStore(store, path, level == core::PictureLevel))
        throw std::runtime_error(QFile::encodeName(path + QStringLiteral(" is not in the screen log folder "
                                                                         "and was not moved to the trash."))
                                     .toStdString());
    // A capture of an archived day is a frame of the day's one video: only the whole day goes.
    if (level == core::PictureLevel && !QFileInfo::exists(path) && archive::FindArchivedCapture(NodePath(node)))
        throw std::runtime_error(QFile::encodeName(path + QStringLiteral(" is part of its day's archive; move the "
                                                                         "whole day to the trash instead."))
                                     .toStdString());
    if (!FServices.confirmTrash(this, TrashQuestion(node)) || !node.isValid())
        return;
    const bool moved = FServices.moveToTrash(path);
    Trace(QByteArray(moved ? "trash " : "trash failed ") + QFile::encodeName(path));
    const QString day = level == core::DayLevel ? QString() : QFileInfo(path).dir().dirName();
    FLiveStore->lookNow(level == core::DayLevel, day.isEmpty() ? QStringList() : QStringList{day});
    if (!moved)
        throw std::runtime_error(
            QFile::encodeName(QStringLiteral("Could not move %1 to the trash.").arg(path)).toStdString());
}

QString TQnViewForm::TrashQuestion(const QModelIndex& node) const {
    const core::NodeRef ref = TreeNodes->nodeOf(node);
    const QString day = Decoded(TreeNodes->catalogue().dayName(std::size_t(ref.day)));
    if (ref.level() == core::PictureLevel)
        return QStringLiteral("Move the capture %1 of %2 (1 capture) to the trash?")
            .arg(Decoded(TreeNodes->catalogue().captureName(std::size_t(ref.day), std::size_t(ref.capture))),
                 day);
    const std::size_t count = TreeNodes->catalogue().captureCount(std::size_t(ref.day));
    return QStringLiteral("Move the day %1 with its %2 to the trash?")
        .arg(day, count == 1 ? QStringLiteral("1 capture") : QStringLiteral("%1 captures").arg(count));
}

// ---- Status bar ---------------------------------------------------------------------------------------

void TQnViewForm::ShowPictureStatus(const QModelIndex& node) {
    const core::NodeRef ref = TreeNodes->nodeOf(node);
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    const TJPEGImage& jpeg = *Picture->jpeg();
    FStatus->show(status::PictureTexts(
        Decoded(catalogue.dayName(std::size_t(ref.day))), node.data().toString(), ref.capture,
        int(catalogue.captureCount(std::size_t(ref.day))), jpeg.Width(), jpeg.Height(),
        jpeg.archived() ? jpeg.archivedBytes() : QFileInfo(Decoded(NodePath(node))).size(), jpeg.archived(),
        WindowCaptionOf(node)));
}

void TQnViewForm::ShowDayStatus(const QModelIndex& day) {
    const core::NodeRef ref = TreeNodes->nodeOf(day);
    const std::string folder = TreeNodes->catalogue().dayPath(std::size_t(ref.day));
    FStatus->show(status::DayTexts(day.data().toString(),
                                   int(TreeNodes->catalogue().captureCount(std::size_t(ref.day))),
                                   QFile::decodeName(QByteArray::fromStdString(core::ArchiveIndexDamage(folder)))));
}
