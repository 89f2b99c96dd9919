// The catalogue tree: the scan of the store, the empty-store prompt, today's day, and the dispatch of
// selection changes to the pages.
#include "platform/store/shortdate.h"
#include "ui/window/catalogue_model.h"
#include "ui/live/live_store.h"
#include "ui/window/qnviewform.h"

#include <QTreeView>

void TQnViewForm::BuildLogTree() {
    TreeNodes->setCatalogue(core::ScanStore(FServices.storeFolder));
    const QModelIndex root = TreeNodes->rootIndex();
    TreeView1->expand(root);
    SelectNode(root);
    if (TreeNodes->catalogue().dayCount() == 0)
        EmptyStorePrompt();
}

// The store holds no day: ask whether to set capturing up, tell the capture service on Yes, and end the
// program either way, before the window is ever shown.
void TQnViewForm::EmptyStorePrompt() {
    if (FServices.askConfigureCapture(this))
        FServices.requestCaptureSetup();
    FProgramEnded = true;
}

void TQnViewForm::Timer1Timer() {
    Timer1->setEnabled(false);
    const QModelIndex root = TreeNodes->rootIndex();
    const QString today = ShortDateString(FServices.today());
    for (int row = 0; row < TreeNodes->rowCount(root); ++row) {
        const QModelIndex day = TreeNodes->index(row, 0, root);
        if (day.data(Qt::DisplayRole).toString() == today) {
            TreeView1->expand(day);
            SelectNode(day);
            return;
        }
    }
}

// A day is refused while the thumbnail page is filled or laid out: both process messages, and a day shown
// from inside them would be overwritten by the day the running change goes on to show.
void TQnViewForm::TreeView1Changing(const QModelIndex& Node, bool& AllowChange) {
    if (NodeLevel(Node) == core::DayLevel && (FLoadingThumbs || FLayingOut))
        AllowChange = false;
}

void TQnViewForm::TreeView1Change(const QModelIndex& Node) {
    // Held as a persistent index: a fill processes messages, and a close meanwhile clears the tree.
    const QPersistentModelIndex node(Node);
    const std::string path = NodePath(node);
    Trace("change " + QByteArray::number(NodeLevel(node)) + ' ' + QByteArray::fromStdString(path));
    switch (NodeLevel(node)) {
    case core::RootLevel:
        break;
    case core::DayLevel:
        ShowPage(ThumbPage);
        DirectoryChange(path);
        FCurrentDay = node;
        if (node.isValid() && !FLoadingThumbs)
            ShowDayStatus(node);
        break;
    case core::PictureLevel:
        ShowPicture(path);
        ShowPictureStatus(node);
        break;
    }
    // Changes of the store that came during a fill are applied now; the day shown is watched.
    if (FLiveStore && !FLoadingThumbs) {
        FLiveStore->rewatch();
        FLiveStore->resume();
    }
}

void TQnViewForm::SelectNode(const QModelIndex& node) {
    TreeView1->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

QModelIndex TQnViewForm::SelectedNode() const {
    return TreeView1->selectionModel()->currentIndex();
}

std::string TQnViewForm::NodePath(const QModelIndex& node) const {
    return TreeNodes->pathOf(node);
}

int TQnViewForm::NodeLevel(const QModelIndex& node) const {
    return TreeNodes->levelOf(node);
}
