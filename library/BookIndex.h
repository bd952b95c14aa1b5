#pragma once
// The persistent full-text index of one book: an SQLite file in the index folder, named after the book's
// path. It holds, for every gram (SearchGrams.h) of the text records, the records that have it; the records
// that could not be read or are no text; and the identity of the book file it was made from. It only
// proposes records: the search still reads each one it proposes, so its results are those of reading every
// record. A book with a password is never indexed, and nothing about it is written or looked up.
#include "book/FullTextSearch.h"
#include "library/SearchGrams.h"
#include "library/Sqlite.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wdx {

class TWDXManage;

// The user's index folder: "WDXReader3" in $XDG_CACHE_HOME when that is an absolute path, else in
// ~/.cache. Not created here.
std::string DefaultIndexFolder();

// What tells one state of a book file from another; an index made from any other state is not used.
struct TBookIdentity {
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    uint32_t Checksum = 0; // of version info, header and record table, as TWDXManage::Open leaves it
    int32_t EntryCount = 0;
    bool operator==(const TBookIdentity&) const = default;
};
// False when the file cannot be looked at.
bool IdentityOf(const TWDXManage& book, TBookIdentity& identity);

bool HasPassword(const TWDXManage& book);

// The index file of the book at bookPath, in folder.
std::string IndexFileFor(const std::string& folder, const std::string& bookPath);

class TBookIndex {
public:
    // The complete index of this very state of the book's file, or nullptr: none yet, a book with a
    // password (nothing is looked at), or a file that is no sound index of it, which is then removed (so
    // that it is built again) and the reason logged.
    static std::unique_ptr<TBookIndex> Open(const std::string& folder, const TWDXManage& book);

    // For TFullTextSearch::CandidatesOf (any thread). False for a key too short for the index, when more
    // than half of the book's records are proposed (reading every record in order is then as fast), and
    // when the index fails: it is then removed, the reason logged, and every later call is false.
    bool Candidates(const TSearchKey& key, TRecordCandidates& candidates);

    const std::string& FileName() const { return path_; }

private:
    TBookIndex() = default;
    void Reject(const std::string& why);
    // The records that have gram, ascending; false with error set when the file is unsound.
    bool Records(TGram gram, std::vector<int32_t>& records, std::string& error);
    // The records that have every one of grams (the first few).
    bool Proposed(const std::vector<TGram>& grams, std::vector<int32_t>& found, std::string& error);

    std::mutex m_;
    std::string path_;
    ino_t inode_ = 0;
    TSqliteDb db_;
    TSqliteStatement query_;
    TSqliteStatement listed_; // whether the tree of numbers lists a row
    struct TPart {
        int64_t Id;
        int32_t First;
    };
    std::vector<TPart> parts_; // ascending by first record
    std::vector<int32_t> unreadable_;
    std::vector<int32_t> unindexed_; // readable records that are not text: proposed for every key
    int32_t entryCount_ = 0;
    bool failed_ = false;
};

} // namespace wdx
