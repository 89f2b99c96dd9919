#include "ui/find/find_panel.h"

#include "controls/named.h"
#include "core/one_line.h"
#include "platform/index/search_terms.h"
#include "platform/video/video_archive.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr int PanelWidth = 520, PanelHeight = 260, Inset = 8;

} // namespace

FindPanel::FindPanel(const QString& storeFolder, QWidget* parent)
    : QFrame(parent), FindEdit(Named(new QLineEdit(this), "FindEdit")),
      FindHits(Named(new QListWidget(this), "FindHits")), FindMessage(Named(new QLabel(this), "FindMessage")),
      FindStatus(Named(new QLabel(this), "FindStatus")), store_(storeFolder) {
    setObjectName(QStringLiteral("FindPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    FindEdit->setPlaceholderText(tr("Find text seen on the screen or in window titles"));
    FindEdit->setClearButtonEnabled(true);
    FindMessage->setWordWrap(true);
    FindMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(FindEdit);
    layout->addWidget(FindMessage);
    layout->addWidget(FindStatus);
    layout->addWidget(FindHits, 1);
    FindStatus->hide();
    connect(FindEdit, &QLineEdit::textChanged, this, [this](const QString& typed) {
        setFolded(false);
        search(typed);
    });
    connect(FindHits, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < hits_.size())
            emit hitChosen(hits_[std::size_t(row)]);
        showStatus();
    });
    connect(FindHits, &QListWidget::itemClicked, this, [this] { setFolded(true); });
    FindEdit->installEventFilter(this);
    FindHits->installEventFilter(this);
    parent->installEventFilter(this);
    hide();
}

FindPanel::~FindPanel() = default;

namespace {

// Why the index cannot be read ("the text index is damaged: ..."), and what makes it again.
QString DamageMessage(const QString& problem, const QString& store) {
    QString why = QString::fromStdString(core::OneLine(problem.toStdString()));
    if (!why.isEmpty())
        why[0] = why[0].toUpper();
    return FindPanel::tr(
               "%1. The capture service makes it again; or run:\nqnview-capture --index --store \"%2\"")
        .arg(why, store);
}

} // namespace

void FindPanel::open() {
    if (!index_) {
        QString problem;
        index_ = textindex::TextIndex::Open(store_, textindex::TextIndex::Access::ReadOnly, &problem);
        const QString store = QDir::toNativeSeparators(QDir::cleanPath(store_));
        FindMessage->setText(index_ ? QString()
                             : problem.isEmpty()
                                 ? tr("This store has no text index yet. The capture service builds it as it "
                                      "captures; for the "
                                      "captures taken before, run:\nqnview-capture --index --store \"%1\"")
                                       .arg(store)
                                 : DamageMessage(problem, store));
    }
    FindMessage->setVisible(!index_);
    folded_ = true; // unfolded below, with the panel's size
    setFolded(false);
    show();
    raise();
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

void FindPanel::step(int direction) {
    if (hits_.empty())
        return;
    const int count = int(hits_.size()), row = FindHits->currentRow();
    FindHits->setCurrentRow(row < 0 ? 0 : (row + direction + count) % count);
}

namespace {

bool InStore(const QString& capture) {
    return QFileInfo::exists(capture) ||
           archive::FindArchivedCapture(QFile::encodeName(capture).toStdString());
}

} // namespace

namespace {

// Text from the index as part of one row of the list.
QString OneRow(const QString& text) {
    return QString::fromStdString(core::OneLine(text.toStdString()));
}

} // namespace

QString HitText(const textindex::Hit& hit) {
    const QString when = hit.when.left(10) + QStringLiteral("  ") + hit.when.mid(11) + QStringLiteral("  ");
    if (hit.matched == textindex::Matched::Text)
        return when + FindPanel::tr("on screen: %1").arg(OneRow(hit.text));
    return when + (hit.app.isEmpty()
                       ? FindPanel::tr("window title: %1").arg(OneRow(hit.text))
                       : FindPanel::tr("window title: %1 (%2)").arg(OneRow(hit.text), OneRow(hit.app)));
}

const textindex::Hit* FindPanel::chosenHit() const {
    const int row = FindHits->currentRow();
    return row >= 0 && std::size_t(row) < hits_.size() ? &hits_[std::size_t(row)] : nullptr;
}

QString FindPanel::typed() const {
    return FindEdit->text();
}

// Hits of captures no longer in the store (a day moved to the trash) are left out; an archived capture is in
// the store as a frame of its day's archive.
void FindPanel::search(const QString& typed) {
    hits_.clear();
    FindHits->clear();
    if (!index_)
        return;
    std::optional<QString> nearest;
    try {
        for (textindex::Hit& hit : index_->search(typed, MaxHits))
            if (InStore(QDir(store_).filePath(hit.capture)))
                hits_.push_back(std::move(hit));
        if (hits_.empty() && !textindex::TypedWords(typed).empty())
            nearest = index_->nearestSpelling(typed);
    } catch (const std::exception& e) {
        // Damage names itself ("the text index is damaged: ..."); the capture service makes it again.
        FindMessage->setText(
            DamageMessage(QString::fromUtf8(e.what()), QDir::toNativeSeparators(QDir::cleanPath(store_))));
        FindMessage->show();
        return;
    }
    showNothingFound(typed, nearest);
    const QSignalBlocker quiet(FindHits); // listing is not choosing
    for (const textindex::Hit& hit : hits_)
        FindHits->addItem(HitText(hit));
}

// A search that found nothing says so, with the nearest spelling the index holds where there is one.
void FindPanel::showNothingFound(const QString& typed, const std::optional<QString>& nearest) {
    const bool nothing = hits_.empty() && !textindex::TypedWords(typed).empty();
    FindMessage->setVisible(nothing);
    if (nothing)
        FindMessage->setText(nearest ? tr("Nothing found for \u201C%1\u201D. Did you mean \u201C%2\u201D?")
                                           .arg(OneRow(typed.trimmed()), OneRow(*nearest))
                                     : tr("Nothing found for \u201C%1\u201D.").arg(OneRow(typed.trimmed())));
}

void FindPanel::setFolded(bool folded) {
    if (folded == folded_)
        return;
    folded_ = folded;
    FindHits->setVisible(!folded && index_);
    showStatus();
    followParent();
}

void FindPanel::showStatus() {
    const int row = FindHits->currentRow();
    FindStatus->setVisible(folded_ && row >= 0);
    if (row >= 0)
        FindStatus->setText(tr("Hit %1 of %2: F3 next, Shift+F3 previous, Down lists them")
                                .arg(row + 1)
                                .arg(FindHits->count()));
}

// Enter: the row's hit is shown (again, when it is the current one already) and the list folds away.
void FindPanel::showChosen(int row) {
    if (FindHits->currentRow() == row)
        emit hitChosen(hits_[std::size_t(row)]);
    else
        FindHits->setCurrentRow(row);
    setFolded(true);
}

// Unfolded, the panel takes its usual size; folded, only what its field and lines need.
void FindPanel::followParent() {
    const QWidget* p = parentWidget();
    const int usual = folded_ ? layout()->minimumSize().height() : PanelHeight;
    const int w = std::min(PanelWidth, p->width() - 2 * Inset), h = std::min(usual, p->height() - 2 * Inset);
    setGeometry(p->width() - w - Inset, Inset, std::max(w, 0), std::max(h, 0));
}

void FindPanel::close() {
    hide();
    emit closed();
}

bool FindPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && isVisible())
            followParent();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == FindEdit && enter) {
        if (!hits_.empty())
            showChosen(0);
        return true;
    }
    if (watched == FindHits && enter) {
        if (FindHits->currentRow() >= 0)
            showChosen(FindHits->currentRow());
        return true;
    }
    if (watched == FindEdit && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        if (folded_)
            setFolded(false);
        else
            step(key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    }
    return false;
}
