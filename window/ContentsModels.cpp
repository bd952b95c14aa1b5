/*
 * Implements the contents tree model. The shown levels follow each node's own Row and Parent, and
 * every node deeper than the last shown level is flattened under its ancestor on that level.
 * SetContents builds two maps once per reset: flatChildren_, from each such ancestor to its
 * descendants in tree order, and flatPlace_, from each descendant back to that ancestor and its
 * row there. index, parent, rowCount and IndexOf look in these maps for the deep nodes. Indexes
 * carry the node pointer, which NodeAt reads back.
 */
#include "window/ContentsModels.h"

namespace wdx {

void TContentsTreeModel::SetContents(const TContentsModel* contents) {
    beginResetModel();
    contents_ = contents;
    flatChildren_.clear();
    flatPlace_.clear();
    // One walk in tree order; each subtree below the last shown level is gathered once.
    const TContentNode* n = contents && !contents->Roots.empty() ? contents->Roots.front().get() : nullptr;
    while (n) {
        // Nodes above the last shown level and leaves are only stepped past.
        if (n->Depth < kShownLevels - 1 || n->Children.empty()) {
            n = contents->NextInOrder(n);
            continue;
        }
        auto& flat = flatChildren_[n];
        const TContentNode* d = n->Children.front().get();
        // The descendants follow n in tree order while their Depth exceeds n's. The first node
        // that is not deeper ends the run, and the walk resumes there, so each deep node is
        // visited once.
        for (; d && d->Depth > n->Depth; d = contents->NextInOrder(d)) {
            flatPlace_[d] = {n, static_cast<int>(flat.size())};
            flat.push_back(d);
        }
        n = d;
    }
    endResetModel();
}

const std::vector<const TContentNode*>* TContentsTreeModel::FlatChildren(const TContentNode* node) const {
    // Only nodes on the last shown level have a flat list. Deeper nodes have none, so they show no
    // children.
    if (node->Depth != kShownLevels - 1) return nullptr;
    auto it = flatChildren_.find(node);
    return it == flatChildren_.end() ? nullptr : &it->second;
}

TContentNode* TContentsTreeModel::NodeAt(const QModelIndex& index) {
    return index.isValid() ? static_cast<TContentNode*>(index.internalPointer()) : nullptr;
}

TContentItem* TContentsTreeModel::ItemAt(const QModelIndex& index) {
    const TContentNode* node = NodeAt(index);
    return node ? node->Data : nullptr;
}

QModelIndex TContentsTreeModel::IndexOf(const TContentNode* node) const {
    if (!contents_ || !node) return {};
    // A deep node's row is its place in its ancestor's flat list. A node not found in the map
    // gives an invalid index.
    if (node->Depth >= kShownLevels) {
        auto it = flatPlace_.find(node);
        return it == flatPlace_.end() ? QModelIndex() : createIndex(it->second.Row, 0, node);
    }
    return createIndex(node->Row, 0, node);
}

QModelIndex TContentsTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!contents_ || row < 0 || column != 0) return {};
    const TContentNode* p = NodeAt(parent);
    // Below the last shown level, rows come from the flat list rather than from ChildrenOf.
    if (p && p->Depth >= kShownLevels - 1) {
        const auto* flat = FlatChildren(p);
        if (!flat || static_cast<size_t>(row) >= flat->size()) return {};
        return createIndex(row, 0, (*flat)[row]);
    }
    // An invalid parent makes p null, and that null is passed to ChildrenOf as well.
    const auto& children = contents_->ChildrenOf(p);
    if (static_cast<size_t>(row) >= children.size()) return {};
    return createIndex(row, 0, children[row].get());
}

QModelIndex TContentsTreeModel::parent(const QModelIndex& child) const {
    const TContentNode* node = NodeAt(child);
    if (!node) return {};
    if (node->Depth >= kShownLevels) {
        auto it = flatPlace_.find(node);
        // A deep node's parent is its ancestor on the last shown level, not its own Parent.
        return it == flatPlace_.end() ? QModelIndex() : IndexOf(it->second.Parent);
    }
    return IndexOf(node->Parent);
}

int TContentsTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (!contents_ || parent.column() > 0) return 0;
    const TContentNode* p = NodeAt(parent);
    if (p && p->Depth >= kShownLevels - 1) {
        const auto* flat = FlatChildren(p);
        return flat ? static_cast<int>(flat->size()) : 0;
    }
    return static_cast<int>(contents_->ChildrenOf(p).size());
}

int TContentsTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TContentsTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TContentsTreeModel::data(const QModelIndex& index, int role) const {
    const TContentNode* node = NodeAt(index);
    if (!node) return {};
    if (role == Qt::DisplayRole) return FromGbk(node->Text);
    // The item pointer travels as a quintptr so that a QVariant can carry it. ItemOfRow turns it
    // back.
    if (role == Qt::UserRole) return QVariant::fromValue(reinterpret_cast<quintptr>(node->Data));
    return {};
}

// An invalid index gives an empty QVariant, whose quintptr is 0, so the result is null. This works
// with any model that stores the pointer under Qt::UserRole in this way.
TContentItem* ItemOfRow(const QModelIndex& index) {
    return reinterpret_cast<TContentItem*>(index.data(Qt::UserRole).value<quintptr>());
}

} // namespace wdx
