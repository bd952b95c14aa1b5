#pragma once
// The words around a full-text hit, as a result line shows them: the page's text without its markup, the
// first place the key occurs in it with some characters either side, and how often it occurs. Made for one
// record at a time, when its line is shown; the search itself never makes one. No GUI toolkit.
#include "book/FullTextSearch.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wdx {

struct TSnippet {
    std::string Before; // UTF-8; starts with "…" when the text goes on before it
    std::string Hit;    // the key as the page writes it; empty when the key occurs only in markup
    std::string After;  // ends with "…" when the text goes on after it
    int Count = 0;      // places the key occurs in the page's text
};

// The text a reader sees of a page (GBK, or the UTF-8 it declares), in UTF-8: tags, comments, scripts,
// styles and the title left out, character references read, runs of blanks as one space.
std::string PageTextUtf8(std::string_view page);

// The key's first place in the page's text with `context` characters either side, compared as the search
// compares (ASCII letters alike, and both scripts when the key folds them). Without a hit the text's start.
TSnippet MakeSnippet(std::string_view page, const TSearchKey& key, size_t context = 30);

// One line: Before, the hit between open and close, After, then " 等 n 处" when the key occurs n > 1 times.
std::string SnippetLine(const TSnippet& snippet, std::string_view open, std::string_view close);

} // namespace wdx
