#pragma once
// Result lines of one book that share a title are told apart: by the chapter each sits under, and where
// the chapter is the same too, by a letter in book order ("(A)", "(B)", …). No GUI toolkit.
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace wdx {

class TResultTitles {
public:
    // Counts a line in; returns its place among the lines of its title and chapter, 0 for the first.
    int Add(const std::string& title, const std::string& chapter);
    // The title a line shows (GBK): as it is while no other line has it; else with " — chapter" when the
    // chapter says something, and " (A)" … when other lines have the chapter too.
    std::string Shown(const std::string& title, const std::string& chapter, int place) const;
    void Clear();

private:
    std::unordered_map<std::string, int> titles_;
    std::map<std::pair<std::string, std::string>, int> chapters_;
};

} // namespace wdx
