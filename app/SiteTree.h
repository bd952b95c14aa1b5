#pragma once
// The contents of a packed site taken from the site's own navigation: the nested lists of its table of
// contents (the home page's, or that of a page the home page links to), then each page that is in no
// list under the page that links to it first, then what no page reaches by the folders the walk made.
// Pages whose titles are alike in one list are told apart by their file names.
#include "book/BookWriter.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace wdx {

struct TSiteTreeFigures {
    std::string TocPage;    // the page whose lists gave the table of contents (UTF-8); empty: none
    size_t TocEntries = 0;  // entries taken from its lists, where the site puts them
    size_t TocPages = 0;    // pages among them
    size_t LinkedPages = 0; // pages placed under the page that links to them first
    size_t FolderPages = 0; // pages no page links to, left in their folders
};

// Rebuilds root, the contents the folder walk made below dir (its first entry the home page), from the
// site's navigation. Leaves root as it was when the site has no table of contents.
TSiteTreeFigures TreeFromSite(const std::filesystem::path& dir, std::vector<TContentsEntry>& root);

// File names in natural order: runs of digits compare as numbers ("第2章" before "第10章").
bool NaturalLess(const std::string& a, const std::string& b);

} // namespace wdx
