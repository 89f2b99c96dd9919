#include "ui/window/catalogue_model.h"

#include <QFile>
#include <QPixmap>

#include <algorithm>

namespace {

QString Decoded(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

CatalogueModel::CatalogueModel(QObject* parent) : QAbstractItemModel(parent) {
    static_assert(sizeof(quintptr) >= 8, "node ids need 64 bits");
}

void CatalogueModel::setCatalogue(core::Catalogue catalogue) {
    beginResetModel();
    catalogue_ = std::move(catalogue);
    hasRoot_ = true;
    editedCaptions_.clear();
    dayKeys_.resize(catalogue_.dayCount());
    dayOfKey_.resize(catalogue_.dayCount());
    for (std::size_t d = 0; d < dayKeys_.size(); ++d) {
        dayKeys_[d] = std::uint32_t(d);
        dayOfKey_[d] = std::int32_t(d);
    }
    endResetModel();
}

void CatalogueModel::clear() {
    beginResetModel();
    catalogue_ = core::Catalogue();
    hasRoot_ = false;
    editedCaptions_.clear();
    dayKeys_.clear();
    dayOfKey_.clear();
    endResetModel();
}

// An index's internal id: (day key + 1) in the high 32 bits, (capture + 1) in the low ones; the root is 0.
quintptr CatalogueModel::idOf(core::NodeRef node) const {
    const quint32 day = node.day < 0 ? 0u : dayKeys_[std::size_t(node.day)] + 1u;
    return (quintptr(day) << 32) | quintptr(quint32(node.capture + 1));
}

core::NodeRef CatalogueModel::nodeOfId(quintptr id) const {
    const auto key = std::int64_t(quint32(id >> 32)) - 1;
    const std::int32_t day =
        key < 0 || key >= std::int64_t(dayOfKey_.size()) ? -1 : dayOfKey_[std::size_t(key)];
    return core::NodeRef{day, day < 0 ? -1 : std::int32_t(quint32(id & 0xffffffffu)) - 1};
}

void CatalogueModel::applyChanges(const core::StoreChanges& changes) {
    static const std::vector<std::string> none;
    for (const core::ListEdit& edit : changes.dayEdits) {
        if (edit.kind == core::ListEdit::Remove) {
            removeDay(edit.index);
            continue;
        }
        const auto inserted = std::find_if(changes.insertedDays.begin(), changes.insertedDays.end(),
                                           [&](const auto& day) { return day.day == edit.name; });
        insertDay(edit.index, edit.name, inserted != changes.insertedDays.end() ? inserted->captures : none);
    }
    for (const core::StoreChanges::CaptureEdits& day : changes.captureEdits)
        if (const auto d = core::FindDay(catalogue_, day.day))
            editCaptures(*d, day.edits);
}

void CatalogueModel::insertDay(std::size_t at, const std::string& name,
                               const std::vector<std::string>& captures) {
    beginInsertRows(rootIndex(), int(at), int(at));
    catalogue_.insertDay(at, name, captures);
    dayKeys_.insert(dayKeys_.begin() + std::ptrdiff_t(at), std::uint32_t(dayOfKey_.size()));
    dayOfKey_.push_back(std::int32_t(at));
    for (std::size_t d = at + 1; d < dayKeys_.size(); ++d)
        dayOfKey_[dayKeys_[d]] = std::int32_t(d);
    endInsertRows();
}

void CatalogueModel::removeDay(std::size_t at) {
    beginRemoveRows(rootIndex(), int(at), int(at));
    const quintptr key = quintptr(dayKeys_[at]) + 1;
    editedCaptions_.removeIf(
        [key](QHash<quintptr, QString>::iterator edited) { return (edited.key() >> 32) == key; });
    catalogue_.removeDay(at);
    dayOfKey_[dayKeys_[at]] = -1;
    dayKeys_.erase(dayKeys_.begin() + std::ptrdiff_t(at));
    for (std::size_t d = at; d < dayKeys_.size(); ++d)
        dayOfKey_[dayKeys_[d]] = std::int32_t(d);
    endRemoveRows();
}

// Runs of edits at consecutive places are reported as one insertion or removal of several rows.
void CatalogueModel::editCaptures(std::size_t day, const std::vector<core::ListEdit>& edits) {
    const QModelIndex parent = indexOf(core::NodeRef{std::int32_t(day), -1});
    for (std::size_t i = 0; i < edits.size();) {
        const core::ListEdit::Kind kind = edits[i].kind;
        const std::size_t first = edits[i].index;
        std::size_t run = 1;
        while (i + run < edits.size() && edits[i + run].kind == kind &&
               edits[i + run].index == (kind == core::ListEdit::Insert ? first + run : first))
            ++run;
        if (kind == core::ListEdit::Insert) {
            beginInsertRows(parent, int(first), int(first + run - 1));
            shiftEditedCaptions(day, first, int(run));
            for (std::size_t k = 0; k < run; ++k)
                catalogue_.insertCapture(day, first + k, edits[i + k].name);
            endInsertRows();
        } else {
            beginRemoveRows(parent, int(first), int(first + run - 1));
            for (std::size_t k = 0; k < run; ++k) {
                editedCaptions_.remove(idOf(core::NodeRef{std::int32_t(day), std::int32_t(first + k)}));
                catalogue_.removeCapture(day, first);
            }
            shiftEditedCaptions(day, first + run, -int(run));
            endRemoveRows();
        }
        i += run;
    }
}

void CatalogueModel::shiftEditedCaptions(std::size_t day, std::size_t from, int by) {
    if (editedCaptions_.isEmpty())
        return;
    const quintptr key = quintptr(dayKeys_[day]) + 1;
    QHash<quintptr, QString> shifted;
    for (auto it = editedCaptions_.cbegin(); it != editedCaptions_.cend(); ++it) {
        const quintptr capture = (it.key() & 0xffffffffu);
        const bool moves = (it.key() >> 32) == key && capture >= from + 1;
        shifted.insert(moves ? quintptr(qint64(it.key()) + by) : it.key(), it.value());
    }
    editedCaptions_ = std::move(shifted);
}

void CatalogueModel::setNodeImages(const QList<QPixmap>& images) {
    const auto icon = [&](int normal, int selected) {
        QIcon result;
        if (normal < images.size())
            result.addPixmap(images[normal], QIcon::Normal);
        if (selected < images.size())
            result.addPixmap(images[selected], QIcon::Selected);
        return result;
    };
    rootIcon_ = icon(2, 2);
    dayIcon_ = icon(3, 1);
    pictureIcon_ = icon(0, 0);
}

QModelIndex CatalogueModel::rootIndex() const {
    return hasRoot_ ? createIndex(0, 0, quintptr(0)) : QModelIndex();
}

core::NodeRef CatalogueModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? nodeOfId(index.internalId()) : core::NodeRef{};
}

QModelIndex CatalogueModel::indexOf(core::NodeRef node) const {
    switch (node.level()) {
    case core::RootLevel:
        return rootIndex();
    case core::DayLevel:
        return createIndex(node.day, 0, idOf(node));
    case core::PictureLevel:
        return createIndex(node.capture, 0, idOf(node));
    }
    return {};
}

std::string CatalogueModel::pathOf(const QModelIndex& index) const {
    return index.isValid() ? catalogue_.pathOf(nodeOf(index)) : std::string();
}

QModelIndex CatalogueModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return rootIndex();
    const core::NodeRef p = nodeOf(parent);
    if (p.level() == core::RootLevel)
        return indexOf(core::NodeRef{row, -1});
    return indexOf(core::NodeRef{p.day, row});
}

QModelIndex CatalogueModel::parent(const QModelIndex& child) const {
    const core::NodeRef node = nodeOf(child);
    switch (node.level()) {
    case core::RootLevel:
        return {};
    case core::DayLevel:
        return rootIndex();
    case core::PictureLevel:
        return indexOf(core::NodeRef{node.day, -1});
    }
    return {};
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return hasRoot_ ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const core::NodeRef node = nodeOf(parent);
    switch (node.level()) {
    case core::RootLevel:
        return int(catalogue_.dayCount());
    case core::DayLevel:
        return int(catalogue_.captureCount(std::size_t(node.day)));
    case core::PictureLevel:
        return 0;
    }
    return 0;
}

int CatalogueModel::columnCount(const QModelIndex&) const {
    return 1;
}

QString CatalogueModel::captionOf(core::NodeRef node) const {
    if (const auto edited = editedCaptions_.constFind(idOf(node)); edited != editedCaptions_.cend())
        return *edited;
    switch (node.level()) {
    case core::RootLevel:
        return QString::fromLatin1(RootCaption);
    case core::DayLevel:
        return Decoded(catalogue_.dayName(std::size_t(node.day)));
    case core::PictureLevel:
        return Decoded(catalogue_.captureCaption(std::size_t(node.day), std::size_t(node.capture)));
    }
    return {};
}

QVariant CatalogueModel::decoration(core::NodeLevel level) const {
    switch (level) {
    case core::RootLevel:
        return rootIcon_;
    case core::DayLevel:
        return dayIcon_;
    case core::PictureLevel:
        return pictureIcon_;
    }
    return {};
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const core::NodeRef node = nodeOf(index);
    // Node images: the root 2, a day 3 (1 while selected), a capture 0.
    static constexpr int Images[3][2] = {{2, 2}, {3, 1}, {0, 0}};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return captionOf(node);
    case Qt::DecorationRole:
        return decoration(node.level());
    case PathRole:
        return node.level() == core::RootLevel ? QVariant()
                                               : QVariant(QByteArray::fromStdString(pathOf(index)));
    case ImageIndexRole:
        return Images[node.level()][0];
    case SelectedImageIndexRole:
        return Images[node.level()][1];
    default:
        return {};
    }
}

bool CatalogueModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    editedCaptions_.insert(index.internalId(), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

TreeSelectionModel::TreeSelectionModel(QAbstractItemModel* model, QObject* parent, Changing changing)
    : QItemSelectionModel(model, parent), changing_(std::move(changing)) {}

void TreeSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags) {
    if (index == currentIndex())
        return;
    if (index.isValid() && changing_ && !changing_(index))
        return;
    // Selected first, so that handlers of currentChanged find the node selected.
    QItemSelectionModel::select(QItemSelection(index, index), ClearAndSelect | Rows);
    QItemSelectionModel::setCurrentIndex(index, NoUpdate);
}

void TreeSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    select(QItemSelection(index, index), command);
}

void TreeSelectionModel::select(const QItemSelection& selection,
                                QItemSelectionModel::SelectionFlags command) {
    // Only a plain clear passes (the model's reset clears selection and current node together).
    if (selection.isEmpty() && command.testFlag(Clear))
        QItemSelectionModel::select(selection, command);
}
