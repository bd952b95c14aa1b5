#pragma once
// The recommended-books list of a news answer: "<item>" elements with their fields, arranged as a tree by
// their ids. Texts are GBK byte strings. No toolkit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

// Field capacities in bytes; a longer text is cut without splitting a double-byte character.
inline constexpr size_t kTypeCapacity = 48;
inline constexpr size_t kPubDateCapacity = 20;
inline constexpr size_t kDescriptionCapacity = 48;
inline constexpr size_t kTitleCapacity = 64;
inline constexpr size_t kLinkCapacity = 255;
// A hostile answer cannot make the window build an endless tree: later items are not read.
inline constexpr size_t kMaxRecommendations = 2000;

struct TRecommendation {
    std::int32_t Id = -1;
    std::int32_t ParentId = -1;
    std::string Type;
    std::string PubDate;
    std::string Description;
    std::string Title;   // cut to its capacity
    std::string Link;    // cut to its capacity
    std::string Caption; // the whole title, shown in the tree
};

// One tree node: its record and the index of its parent node in the list (-1: top level). Nodes are listed
// in the order they are added, so a parent always comes before its children.
struct TRecommendationNode {
    TRecommendation Record;
    int Parent = -1;
};

// `text` cut to at most `capacity` bytes, never in the middle of a double-byte character.
std::string CutToCapacity(std::string_view text, size_t capacity);
// "<id>"-style field: blanks removed, a decimal integer; -1 when empty or not a 32-bit integer.
std::int32_t FieldToId(std::string_view text);

// The items of a recommendations block, in order, until the first empty or incomplete item. Each item's
// parent is the first node in tree order (top to bottom, children after their parent) whose id equals the
// item's parent id; without one the item is a top-level node.
std::vector<TRecommendationNode> ParseRecommendations(const std::vector<std::string>& lines);

// The two entries the tree shows before any answer: "WDXReader" (the maker's home page) and "资源分享"
// (the maker's resource site), both GBK.
std::vector<TRecommendationNode> DefaultRecommendations(const std::string& homePage,
                                                        const std::string& resourceSite);

} // namespace wdx
