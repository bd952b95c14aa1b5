#pragma once
// The folder of the window's book indexes kept in bounds: books too small to gain from an index get none,
// the indexes of books that left the library go, and the folder stays below a size the user sets (the
// indexes used longest ago go first).
#include <cstdint>
#include <string>
#include <vector>

namespace wdx {

class TWDXManage;

// Below both of these a book is read whole as fast as its index is consulted, and the index would be many
// times the size of the book.
constexpr int64_t kIndexedBookMinBytes = 256 * 1024;
constexpr int32_t kIndexedBookMinRecords = 256;
// The size the folder keeps to unless the user sets another (the setting "IndexCacheMB").
constexpr int64_t kDefaultIndexCacheMB = 512;

// True when the book is large enough for an index to pay.
bool NeedsIndex(const TWDXManage& book);

// Removes the index files in folder that belong to none of books (paths as the library keeps them); a file
// that is not an index (another name) is left alone.
void RemoveOrphanIndexes(const std::string& folder, const std::vector<std::string>& books);

// Removes the index files in folder used longest ago until the rest fit into limitBytes; the index of keep
// (a book path) stays whatever its size.
void LimitIndexCache(const std::string& folder, int64_t limitBytes, const std::string& keep);

// Marks the index of the book as used now, for LimitIndexCache.
void TouchIndex(const std::string& folder, const std::string& bookPath);

} // namespace wdx
