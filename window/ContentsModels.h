#pragma once
// Item models over the content server's contents: the contents tree and lists of lines that carry a
// pointer (the index, the resources, the full-text results and the bookmarks). They read the
// nodes and lines where the server keeps them, so a view asks only for the rows it shows and nothing is
// copied per entry.
#include "book/ContentsModel.h"
#include "webview/GbkText.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace wdx {

// The contents tree. Row data: the node's title (display) and the item it carries (Qt::UserRole, as a
// quintptr; 0 for a folder).
class TContentsTreeModel : public QAbstractItemModel {
public:
    // A book that nests deeper than the shown levels shows every entry below the last shown level, in tree
    // order, as a child of its ancestor there.
    static constexpr int kShownLevels = TContentsModel::kShownLevels;

    explicit TContentsTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    // Shows contents (none: an empty tree). They must stay unchanged until the next call.
    void SetContents(const TContentsModel* contents);
    const TContentsModel* Contents() const { return contents_; }
    QModelIndex IndexOf(const TContentNode* node) const;
    static TContentNode* NodeAt(const QModelIndex& index);
    static TContentItem* ItemAt(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct TShownPlace {
        const TContentNode* Parent; // the ancestor on the last shown level
        int Row;
    };
    // The entries a node on the last shown level shows below it, or none.
    const std::vector<const TContentNode*>* FlatChildren(const TContentNode* node) const;

    const TContentsModel* contents_ = nullptr;
    std::unordered_map<const TContentNode*, std::vector<const TContentNode*>> flatChildren_;
    std::unordered_map<const TContentNode*, TShownPlace> flatPlace_;
};

// A list of lines, each with a GBK `Text` and a pointer `Item`: read in place from a vector someone else
// owns (SetLines), or held by the model itself (Append). Row data: the text (display) and the pointer
// (Qt::UserRole, as a quintptr).
template <class Line> class TLineListModel : public QAbstractListModel {
public:
    explicit TLineListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Shows lines kept elsewhere (none: the model's own lines). They must stay unchanged until the next call.
    void SetLines(const std::vector<Line>* lines) {
        beginResetModel();
        own_.clear();
        lines_ = lines ? lines : &own_;
        endResetModel();
    }
    // Adds a line of the model's own at the end; lines shown from elsewhere are dropped first.
    void Append(Line line) {
        if (lines_ != &own_) SetLines(nullptr);
        const int row = static_cast<int>(own_.size());
        beginInsertRows({}, row, row);
        own_.push_back(std::move(line));
        endInsertRows();
    }
    // Adds lines of the model's own at the end in one insertion: views take a batch at once.
    void AppendLines(std::vector<Line>&& lines) {
        if (lines.empty()) return;
        if (lines_ != &own_) SetLines(nullptr);
        const int first = static_cast<int>(own_.size());
        beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
        for (Line& line : lines)
            own_.push_back(std::move(line));
        endInsertRows();
    }
    // Puts a line of the model's own before `row` (at the end when past it).
    void Insert(int row, Line line) {
        if (lines_ != &own_) SetLines(nullptr);
        row = std::clamp(row, 0, static_cast<int>(own_.size()));
        beginInsertRows({}, row, row);
        own_.insert(own_.begin() + row, std::move(line));
        endInsertRows();
    }
    // Removes one of the model's own lines.
    void Remove(int row) {
        if (lines_ != &own_ || row < 0 || static_cast<size_t>(row) >= own_.size()) return;
        beginRemoveRows({}, row, row);
        own_.erase(own_.begin() + row);
        endRemoveRows();
    }
    void Clear() { SetLines(nullptr); }
    const Line* LineAt(int row) const {
        return row >= 0 && static_cast<size_t>(row) < lines_->size() ? &(*lines_)[row] : nullptr;
    }
    const Line* LineAt(const QModelIndex& index) const {
        return index.isValid() ? LineAt(index.row()) : nullptr;
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_->size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        const Line* line = LineAt(index);
        if (!line) return {};
        if (role == Qt::DisplayRole) return FromGbk(line->Text);
        if (role == Qt::UserRole) return QVariant::fromValue(reinterpret_cast<quintptr>(line->Item));
        return {};
    }

private:
    std::vector<Line> own_;
    const std::vector<Line>* lines_ = &own_;
};

using TContentLinesModel = TLineListModel<TContentLine>;

// The item a row of a contents tree or line list carries (none for a folder or no row).
TContentItem* ItemOfRow(const QModelIndex& index);

} // namespace wdx
