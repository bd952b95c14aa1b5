#pragma once
// The full-text search of one book with its index: the index, when there is a complete and sound one,
// names the records worth reading; otherwise, for a short key, and for a book with a password every record
// is read. The hits are the same either way.
#include "book/FullTextSearch.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

class TBookIndex;
class TIntHash;
class TWDXManage;

// The search takes its candidates from index (which must outlive it); a null index: none.
void UseIndex(TFullTextSearch& search, TBookIndex* index);

// The book's index in folder, built first (on every core, in the caller's time) when it is missing or
// unsound. nullptr for a book with a password (nothing is written), when no index can be made (logged), or
// when stop becomes true during the build.
std::unique_ptr<TBookIndex> OpenOrBuildIndex(const std::string& folder, const TWDXManage& book);
std::unique_ptr<TBookIndex> OpenOrBuildIndex(const std::string& folder, const TWDXManage& book,
                                             const std::atomic<bool>& stop);

// The hits of the typed key in an open book whose contents items are items, as TFullTextSearch reports
// them, in record order; through index when it is not null; foldScript: both scripts alike.
std::vector<TSearchHit> SearchBook(TWDXManage& book, const TIntHash& items, std::string_view typedKey,
                                   TBookIndex* index, bool foldScript = false);

} // namespace wdx
