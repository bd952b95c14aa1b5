/*
 * Keeps the folder of .idx files in check. IndexFiles lists the finished index files with their
 * size and last write time. RemoveOrphanIndexes drops the files whose name no book in the library
 * maps to through IndexFileFor. LimitIndexCache deletes files by oldest write time until the total
 * fits the limit. TouchIndex sets an index's write time to now, so that time stands for its last
 * use and the index in use sorts last.
 */
#include "library/IndexCache.h"

#include "book/WDXManage.h"
#include "common/DebugLog.h"
#include "library/BookIndex.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace wdx {

namespace fs = std::filesystem;

namespace {

struct TIndexFile {
    fs::path Path;
    int64_t Size = 0;
    fs::file_time_type Used;
};

// The finished index files of the folder (a build's part file is its builder's).
std::vector<TIndexFile> IndexFiles(const std::string& folder) {
    std::vector<TIndexFile> files;
    std::error_code ec;
    // An unreadable folder gives an empty list, and an entry whose size or time cannot be read is
    // left out.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".idx" || !entry.is_regular_file(ec)) continue;
        TIndexFile f;
        f.Path = entry.path();
        f.Size = static_cast<int64_t>(entry.file_size(ec));
        f.Used = entry.last_write_time(ec);
        if (!ec) files.push_back(std::move(f));
    }
    return files;
}

void Remove(const fs::path& path, const char* why) {
    std::error_code ec;
    // Only a removal that actually happened is logged; a failed one is silent.
    if (fs::remove(path, ec)) DebugLog("IndexCache", path.string() + ": removed, " + why);
}

} // namespace

bool NeedsIndex(const TWDXManage& book) {
    struct stat st {};
    // A book that cannot be stat'ed counts as size 0, so its record count alone decides. Either
    // bound alone is enough: a 100 KiB book with 300 records is indexed.
    const int64_t size = ::stat(book.FileName().c_str(), &st) == 0 ? st.st_size : 0;
    return size >= kIndexedBookMinBytes || book.Header.EntryCount >= kIndexedBookMinRecords;
}

void RemoveOrphanIndexes(const std::string& folder, const std::vector<std::string>& books) {
    std::set<fs::path> owned;
    // Index files are matched to books by file name alone.
    for (const std::string& book : books)
        owned.insert(fs::path(IndexFileFor(folder, book)).filename());
    for (const TIndexFile& f : IndexFiles(folder))
        if (!owned.count(f.Path.filename())) Remove(f.Path, "its book is not in the library");
}

void LimitIndexCache(const std::string& folder, int64_t limitBytes, const std::string& keep) {
    std::vector<TIndexFile> files = IndexFiles(folder);
    int64_t total = 0;
    for (const TIndexFile& f : files)
        total += f.Size;
    if (total <= limitBytes) return;
    const fs::path kept = fs::path(IndexFileFor(folder, keep)).filename();
    // Sorted oldest first. Example: with a 512 MB limit and files of 300, 200 and 100 MB, oldest
    // first, the total is 600. The 300 MB file goes, 300 MB remains, and the loop stops.
    std::sort(files.begin(), files.end(),
              [](const TIndexFile& a, const TIndexFile& b) { return a.Used < b.Used; });
    for (const TIndexFile& f : files) {
        if (total <= limitBytes) break;
        // The kept index is skipped even when it is the oldest, so the folder can stay above the
        // limit when that index alone is large.
        if (!keep.empty() && f.Path.filename() == kept) continue;
        Remove(f.Path, "the index folder is over its size");
        total -= f.Size;
    }
}

void TouchIndex(const std::string& folder, const std::string& bookPath) {
    std::error_code ec;
    // Errors, such as there being no index for the book yet, are ignored.
    fs::last_write_time(IndexFileFor(folder, bookPath), fs::file_time_type::clock::now(), ec);
}

} // namespace wdx
