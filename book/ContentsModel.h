#pragma once
// What the content server makes of a book's contents description: items, the contents tree, the sorted
// index and the resource lines, with the walks the window needs over them. No GUI toolkit.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

struct TContentNode;

// A contents entry, alias or resource. Fixed size, allocated with std::malloc and owned by the item map.
struct TContentItem {
    TContentNode* Node; // none for resources and anchor-less aliases
    int32_t RecordNo;   // -1 = no data
    uint8_t Path[256];  // ShortString: lower-case path as written in the contents, anchor included
    std::string PathText() const { return std::string(reinterpret_cast<const char*>(Path + 1), Path[0]); }
};
// A new item, from std::calloc; a path longer than 255 bytes is cut to 255. Throws std::bad_alloc.
TContentItem* NewContentItem(TContentNode* node, int32_t recordNo, std::string_view path);

// A node of the contents tree, free of any GUI toolkit; the window shows it through a model.
// `Row` and `Depth` are set when the node is linked in (TContentsModel::Add), so views and walks never
// search a sibling list or climb to the root.
struct TContentNode {
    std::string Text; // GBK
    TContentItem* Data = nullptr;
    TContentNode* Parent = nullptr;
    std::vector<std::unique_ptr<TContentNode>> Children;
    int32_t Row = 0;   // place among the parent's children, or among the roots
    int32_t Depth = 0; // 0 for a root
    int Level() const { return Depth; }

    TContentNode() = default;
    TContentNode(const TContentNode&) = delete;
    TContentNode& operator=(const TContentNode&) = delete;
    // Frees the subtree without recursing: a book may nest its entries 100,000 levels deep.
    ~TContentNode();
};

struct TContentLine {
    std::string Text; // GBK
    TContentItem* Item;
};

// What LoadContents fills: the tree, the sorted index and the resource list. Lines point at items; they own
// none.
struct TContentsModel {
    // Levels shown as levels: a tree view lays out expanded levels recursively, and a listing indents
    // per level, so a book nesting 100,000 deep is shown with entries below this level at this level.
    static constexpr int kShownLevels = 100;

    std::vector<std::unique_ptr<TContentNode>> Roots;
    std::vector<TContentLine> Index;     // kept sorted by text, ASCII letters lower-cased (IndexKey)
    std::vector<TContentLine> Resources; // non-page resources in contents order
    void Clear();
    // Links a node in as the last child of parent (none: the last root) and returns it.
    TContentNode* Add(std::unique_ptr<TContentNode> node, TContentNode* parent);
    // The children of parent, or the roots.
    const std::vector<std::unique_ptr<TContentNode>>& ChildrenOf(const TContentNode* parent) const {
        return parent ? parent->Children : Roots;
    }
    // Every node in tree order (depth first).
    std::vector<TContentNode*> NodesInOrder() const;
    // Tree order one step at a time: each node, then its children, then its next sibling. None past an end.
    TContentNode* NextInOrder(const TContentNode* node) const;
    TContentNode* PrevInOrder(const TContentNode* node) const;
    // The first node in tree order that carries an item, or none.
    TContentNode* FirstNodeWithItem() const;
    // The first index line whose text, ASCII letters lower-cased, begins with the key lower-cased the same
    // way; -1 when none does or the key is empty. A binary search: the index is sorted by that very key.
    int FindIndexPrefix(std::string_view key) const;
};

// The text the index is sorted and matched by: ASCII letters lower-cased, double-byte characters kept.
std::string IndexKey(std::string_view text);

} // namespace wdx
