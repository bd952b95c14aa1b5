/*
 * Turns a recommendations block into a flat list of tree nodes. Each "<item>" becomes a record
 * whose texts are cut by CutToCapacity and whose ids come from FieldToId. A preorder search over
 * the nodes already built finds each item's parent, so a child can only attach to an earlier item.
 */
#include "online/Recommendations.h"

#include "common/AnsiCodec.h"
#include "common/TextUtils.h"
#include "online/NewsDocument.h"

#include <charconv>

namespace wdx {

namespace {

TRecommendation RecordOf(std::string_view item) {
    TRecommendation r;
    r.Link = CutToCapacity(ExtractBetween(item, "<link>", "</link>"), kLinkCapacity);
    r.ParentId = FieldToId(ExtractBetween(item, "<pid>", "</pid>"));
    r.Id = FieldToId(ExtractBetween(item, "<id>", "</id>"));
    // Caption keeps the whole title for the tree; Title is the cut copy of it.
    r.Caption = ExtractBetween(item, "<title>", "</title>");
    r.Title = CutToCapacity(r.Caption, kTitleCapacity);
    r.Type = CutToCapacity(ExtractBetween(item, "<type>", "</type>"), kTypeCapacity);
    r.PubDate = CutToCapacity(ExtractBetween(item, "<pubdate>", "</pubdate>"), kPubDateCapacity);
    r.Description =
        CutToCapacity(ExtractBetween(item, "<description>", "</description>"), kDescriptionCapacity);
    return r;
}

// The first node in tree order with `id`, or -1.
int FindInTreeOrder(const std::vector<TRecommendationNode>& nodes,
                    const std::vector<std::vector<int>>& children, const std::vector<int>& roots,
                    std::int32_t id) {
    // Roots go on reversed, and so does each node's child list, so the earliest sibling is popped
    // first: a preorder walk with no recursion.
    std::vector<int> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (nodes[n].Record.Id == id) return n;
        stack.insert(stack.end(), children[n].rbegin(), children[n].rend());
    }
    return -1;
}

} // namespace

std::string CutToCapacity(std::string_view text, size_t capacity) {
    size_t kept = 0;
    while (kept < text.size()) {
        // Steps by whole characters: with capacity 5, a two-byte character starting at byte 4
        // gives next 6 > 5, so 4 bytes are kept.
        const size_t next = kept + GbkCharLength(text, kept);
        if (next > capacity) break;
        kept = next;
    }
    return std::string(text.substr(0, kept));
}

std::int32_t FieldToId(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // One leading '+' is dropped after the blanks go, so " + 1 2" gives 12. A trailing letter
    // leaves ptr short of end, and a value beyond 32 bits sets ec; both give -1.
    if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
    std::int32_t value = -1;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) return -1;
    return value;
}

std::vector<TRecommendationNode> ParseRecommendations(const std::vector<std::string>& lines) {
    std::vector<TRecommendationNode> nodes;
    std::vector<std::vector<int>> children;
    std::vector<int> roots;
    std::string text = JoinLines(lines);
    while (nodes.size() < kMaxRecommendations) {
        const std::string item = CutBetween(text, "<item>", "</item>");
        if (item.empty()) break;
        TRecommendationNode node{RecordOf(item), -1};
        // Only earlier nodes are searched, and among equal ids the first in tree order wins. Take
        // roots A (id 1) and B (id 5), then C (pid 1, id 5) under A: a later pid 5 finds C before
        // B.
        node.Parent = FindInTreeOrder(nodes, children, roots, node.Record.ParentId);
        const int index = static_cast<int>(nodes.size());
        nodes.push_back(std::move(node));
        // The new node gets its child list at its own index before any later item can name it.
        children.emplace_back();
        (nodes.back().Parent < 0 ? roots : children[nodes.back().Parent]).push_back(index);
    }
    return nodes;
}

std::vector<TRecommendationNode> DefaultRecommendations(const std::string& homePage,
                                                        const std::string& resourceSite) {
    std::vector<TRecommendationNode> nodes(2);
    nodes[0].Record.Caption = nodes[0].Record.Title = "WDXReader";
    nodes[0].Record.Link = CutToCapacity(homePage, kLinkCapacity);
    nodes[1].Record.Caption = nodes[1].Record.Title = Utf8ToGbk("资源分享");
    nodes[1].Record.Link = CutToCapacity(resourceSite, kLinkCapacity);
    return nodes;
}

} // namespace wdx
