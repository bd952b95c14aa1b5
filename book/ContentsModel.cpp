/*
 * Builds and walks the contents tree, the index and the resources. NewContentItem makes zeroed
 * fixed-size items with a length-prefixed path. Add links each node in with its Row and Depth, so
 * NextInOrder and PrevInOrder step through depth-first order by sibling index instead of
 * searching. The node destructor frees deep subtrees with a loop, not recursion. FindIndexPrefix
 * binary-searches Index, so Index must already be sorted by IndexKey.
 */
#include "book/ContentsModel.h"

#include "common/AnsiCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace wdx {

TContentItem* NewContentItem(TContentNode* node, int32_t recordNo, std::string_view path) {
    auto* item = static_cast<TContentItem*>(std::calloc(1, sizeof(TContentItem)));
    if (!item) throw std::bad_alloc();
    item->Node = node;
    item->RecordNo = recordNo;
    // Path[0] holds the length in one byte, so a 300-byte path keeps only its first 255 bytes.
    const size_t len = std::min<size_t>(path.size(), 255);
    item->Path[0] = static_cast<uint8_t>(len);
    if (len) std::memcpy(item->Path + 1, path.data(), len); // an empty view may carry no data at all
    return item;
}

TContentNode::~TContentNode() {
    std::vector<std::unique_ptr<TContentNode>> pending;
    pending.swap(Children);
    while (!pending.empty()) {
        // Each popped node hands its children to the stack before it is destroyed, so its own
        // destructor only swaps an empty vector.
        std::unique_ptr<TContentNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->Children)
            pending.push_back(std::move(child));
        node->Children.clear();
    }
}

std::string IndexKey(std::string_view text) {
    return AnsiLowerCase(text);
}

void TContentsModel::Clear() {
    Index.clear();
    Resources.clear();
    Roots.clear();
}

TContentNode* TContentsModel::Add(std::unique_ptr<TContentNode> node, TContentNode* parent) {
    auto& siblings = parent ? parent->Children : Roots;
    node->Parent = parent;
    // Row is the sibling count before the push. It stays right only while nodes are appended and
    // never removed.
    node->Row = static_cast<int32_t>(siblings.size());
    node->Depth = parent ? parent->Depth + 1 : 0;
    siblings.push_back(std::move(node));
    return siblings.back().get();
}

std::vector<TContentNode*> TContentsModel::NodesInOrder() const {
    std::vector<TContentNode*> out;
    for (TContentNode* n = Roots.empty() ? nullptr : Roots.front().get(); n; n = NextInOrder(n))
        out.push_back(n);
    return out;
}

TContentNode* TContentsModel::NextInOrder(const TContentNode* node) const {
    if (!node->Children.empty()) return node->Children.front().get();
    // Climbs until some ancestor has a next sibling; after the last node of the last root this
    // returns null.
    for (const TContentNode* n = node; n; n = n->Parent) {
        const auto& siblings = ChildrenOf(n->Parent);
        if (static_cast<size_t>(n->Row) + 1 < siblings.size()) return siblings[n->Row + 1].get();
    }
    return nullptr;
}

TContentNode* TContentsModel::PrevInOrder(const TContentNode* node) const {
    // A first child steps back to its parent, and the first root to null.
    if (node->Row == 0) return node->Parent;
    TContentNode* n = ChildrenOf(node->Parent)[node->Row - 1].get();
    while (!n->Children.empty())
        n = n->Children.back().get();
    return n;
}

TContentNode* TContentsModel::FirstNodeWithItem() const {
    TContentNode* n = Roots.empty() ? nullptr : Roots.front().get();
    while (n && !n->Data)
        n = NextInOrder(n);
    return n;
}

int TContentsModel::FindIndexPrefix(std::string_view key) const {
    if (key.empty()) return -1;
    const std::string lowerKey = IndexKey(key);
    // Lines that begin with the key sort together, starting at the first line not below it.
    const auto it = std::partition_point(
        Index.begin(), Index.end(), [&](const TContentLine& line) { return IndexKey(line.Text) < lowerKey; });
    if (it == Index.end() || IndexKey(it->Text).compare(0, lowerKey.size(), lowerKey) != 0) return -1;
    return static_cast<int>(it - Index.begin());
}

} // namespace wdx
