#pragma once
// Sorting and filtering the library's rows: the filter matches what the user types against title,
// author and file name, ignoring letter case and whether Chinese is written traditional or simplified.
#include "library/BookList.h"

#include <string>
#include <string_view>
#include <vector>

namespace wdx {

// ASCII letters to lower case, traditional characters to simplified ones.
std::u16string FoldForMatch(std::u16string_view text);
// The folded pieces of what the user typed, split at blanks (none for an empty query).
std::vector<std::u16string> QueryPieces(std::u16string_view query);
// A folded key holds every piece.
bool KeyHoldsPieces(std::u16string_view key, const std::vector<std::u16string>& pieces);
// Folded title, author and file name of a book, each on a line of its own (a match never spans two).
std::u16string BookMatchKey(const TBookRecord& book);

enum class TBookColumn { Title, Author, Size, LastRead, FileName, Folder };
constexpr int kBookColumnCount = 6;

// Texts compared as the reader expects: ASCII letters without case, a run of digits (ASCII, or GBK's
// full-width ones) by its number, so "第4部" < "第80部" < "第132部"; otherwise byte order, which for GBK
// puts the common characters in pinyin order. `gbk`: GBK text, else the file system's UTF-8.
int CompareNatural(std::string_view a, std::string_view b, bool gbk = true);

// Every row of the list in the order of the column (see CompareNatural); rows that compare equal keep the
// order of their file names. Books never read stay after the read ones in both directions of "上次阅读".
std::vector<int> SortBooks(const std::vector<TBookEntry>& books, TBookColumn column, bool descending);
// The rows of `order` that match the query, in that order. The query is split at blanks; a row matches
// when its key holds every piece (folded). An empty query keeps every row.
std::vector<int> FilterBooks(const std::vector<TBookEntry>& books, const std::vector<int>& order,
                             std::u16string_view query);

} // namespace wdx
