#pragma once
// The catalogue tree as an item model over core::Catalogue: level 0 the one root "All Screen Log",
// level 1 one node per day, level 2 one node per capture. The model holds no item per node: an index
// carries its node's day key and capture number, and captions and paths are formed when asked for, so a
// store of hundreds of thousands of captures opens fast. A day's key stays the same while days come and go
// around it, so the indexes of its captures that views hold on to stay right when the store changes.
#include "core/catalogue.h"
#include "core/store_changes.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <functional>
#include <string>

class CatalogueModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole, // QByteArray: the node's full path (file-system bytes); null for the root
        ImageIndexRole,          // int: the node image of ImageList2 while not selected
        SelectedImageIndexRole,  // int: the node image while selected
    };
    static constexpr const char* RootCaption = "All Screen Log";

    explicit CatalogueModel(QObject* parent = nullptr);

    // Replaces every node by the root and the days and captures of `catalogue`.
    void setCatalogue(core::Catalogue catalogue);
    // Removes every node, the root included, and releases the catalogue.
    void clear();
    // Applies `changes` to the catalogue row by row, reporting each inserted or removed row to the views.
    void applyChanges(const core::StoreChanges& changes);
    const core::Catalogue& catalogue() const { return catalogue_; }

    // The node images, indexed as in ImageList2 (0 clock, 1 open folder, 2 folder with a picture,
    // 3 closed folder).
    void setNodeImages(const QList<QPixmap>& images);

    QModelIndex rootIndex() const;
    core::NodeRef nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(core::NodeRef node) const;
    core::NodeLevel levelOf(const QModelIndex& index) const { return nodeOf(index).level(); }
    // The node's full path as file-system bytes; empty for the root or an invalid index.
    std::string pathOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    quintptr idOf(core::NodeRef node) const;
    core::NodeRef nodeOfId(quintptr id) const;
    void insertDay(std::size_t at, const std::string& name, const std::vector<std::string>& captures);
    void removeDay(std::size_t at);
    void editCaptures(std::size_t day, const std::vector<core::ListEdit>& edits);
    // Edited captions of a day's captures follow their nodes when captures before them come or go.
    void shiftEditedCaptions(std::size_t day, std::size_t from, int by);
    QString captionOf(core::NodeRef node) const;
    QVariant decoration(core::NodeLevel level) const;

    core::Catalogue catalogue_;
    bool hasRoot_ = false;
    std::vector<std::uint32_t> dayKeys_; // by day index
    std::vector<std::int32_t> dayOfKey_; // by key: the day's index, or -1 once it is gone
    // Captions edited in place, by node; the node's path never changes.
    QHash<quintptr, QString> editedCaptions_;
    QIcon rootIcon_, dayIcon_, pictureIcon_;
};

// The tree's selection: exactly the current node. Before the current node moves, `changing` is asked and
// may refuse the move; a refused move leaves selection and current node as they were and raises nothing.
// Selection requests of their own (drag-selecting, toggling) are ignored, so the selection always follows
// the current node.
class TreeSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    using Changing = std::function<bool(const QModelIndex& node)>;

    TreeSelectionModel(QAbstractItemModel* model, QObject* parent, Changing changing);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    Changing changing_;
};
