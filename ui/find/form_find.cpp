// Find: Review ▸ Find… and Ctrl+F open the Find panel over the picture page; a hit chosen there selects its
// capture in the tree and shows it with the words found outlined (a window title found has nothing to
// outline on the picture; the status bar names the window); F3 / Shift+F3 step through the hits and
// Escape closes the panel, leaving the capture shown.
#include "controls/named.h"
#include "platform/index/search_terms.h"
#include "ui/find/find_panel.h"
#include "ui/pages/picture_page.h"
#include "ui/window/catalogue_model.h"
#include "ui/window/qnviewform.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

QAction* FindCommand(QWidget* window, const char* name, const char* caption, const QKeySequence& key) {
    auto* command = Named(new QAction(QString::fromLatin1(caption), window), name);
    command->setShortcut(key);
    return command;
}

// The boxes, in capture pixels, of the words found on each line of `hit`; a line's whole box when none of
// its words can be told apart.
std::vector<QRect> FoundWordBoxes(const textindex::Hit& hit, const QString& typed) {
    std::vector<QRect> boxes;
    for (const textindex::ReadLine& read : hit.lines) {
        const core::Rect& line = read.line.box;
        const std::size_t before = boxes.size();
        for (int i : textindex::FoundWords(QString::fromStdString(read.line.text), typed))
            if (std::size_t(i) < read.words.size())
                boxes.push_back(QRect(QPoint(read.words[std::size_t(i)].left, line.top),
                                      QPoint(read.words[std::size_t(i)].right - 1, line.bottom - 1)));
        if (boxes.size() == before)
            boxes.push_back(QRect(QPoint(line.left, line.top), QPoint(line.right - 1, line.bottom - 1)));
    }
    return boxes;
}

} // namespace

void TQnViewForm::CreateFindCommands() {
    MFind = FindCommand(this, "MFind", "F&ind...", QKeySequence::Find);
    MenuView->insertAction(N5, MFind);
    Named(MenuView->insertSeparator(N5), "NFind");
    ActFindNext = FindCommand(this, "ActFindNext", "Find Next", QKeySequence(Qt::Key_F3));
    ActFindPrev = FindCommand(this, "ActFindPrev", "Find Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    addActions({MFind, ActFindNext, ActFindPrev});
}

void TQnViewForm::ConnectFindCommands() {
    Finder = new FindPanel(QString::fromStdString(FServices.storeFolder), LogPanel);
    connect(MFind, &QAction::triggered, this, [this] { Guarded([&] { MFindClick(); }); });
    connect(ActFindNext, &QAction::triggered, this, [this] { Guarded([&] { Finder->step(+1); }); });
    connect(ActFindPrev, &QAction::triggered, this, [this] { Guarded([&] { Finder->step(-1); }); });
    connect(Finder, &FindPanel::hitChosen, this,
            [this](const textindex::Hit& hit) { Guarded([&] { ShowFoundCapture(hit); }); });
    connect(Finder, &FindPanel::closed, this, [this] { FocusPicturePage(); });
}

void TQnViewForm::MFindClick() {
    Finder->open();
}

// Selects the capture of `hit` in the tree, which shows it; a capture already selected, or one the tree
// does not hold yet, is shown at once.
void TQnViewForm::ShowFoundCapture(const textindex::Hit& hit) {
    const std::string path = FServices.storeFolder + hit.capture.toStdString();
    Picture->setFoundWords(path, hit.matched == textindex::Matched::Text
                                     ? FoundWordBoxes(hit, Finder->typed())
                                     : std::vector<QRect>{});
    const QModelIndex node = NodeOfCapture(hit.capture);
    if (node.isValid() && node != SelectedNode())
        SelectNode(node);
    else
        ShowPicture(path);
}

QModelIndex TQnViewForm::NodeOfCapture(const QString& relative) const {
    const std::string day = relative.section(QLatin1Char('/'), 0, 0).toStdString();
    const std::string file = relative.section(QLatin1Char('/'), 1).toStdString();
    const core::Catalogue& catalogue = TreeNodes->catalogue();
    for (std::size_t d = 0; d < catalogue.dayCount(); ++d) {
        if (catalogue.dayName(d) != day)
            continue;
        for (std::size_t c = 0; c < catalogue.captureCount(d); ++c)
            if (catalogue.captureName(d, c) == file)
                return TreeNodes->indexOf(core::NodeRef{std::int32_t(d), std::int32_t(c)});
    }
    return {};
}
