#pragma once
// The keyword index of a packed site taken from its own index page (a documentation generator's general
// index): every link on it that leads to an anchor of a packed page becomes a term and its place.
#include "book/BookWriter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wdx {

// The terms of the index page `page` (relative to dir, UTF-8) as contents entries (title: the term, GBK;
// a sub-term reads "term, sub-term"), in the page's order; recordOfPath maps the lower-cased book paths
// of the packed files to their records. False with error when the page is no packed page.
bool IndexFromPage(const std::filesystem::path& dir, const std::string& page,
                   const std::map<std::string, int32_t>& recordOfPath, std::vector<TContentsEntry>& terms,
                   std::string& error);

} // namespace wdx
