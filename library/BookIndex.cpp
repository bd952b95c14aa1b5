/*
 * Uses a per-book SQLite index of character grams to narrow a search to candidate records. Open
 * finds the index file by hashing the book's absolute path. It accepts the file only when its
 * header bytes, format ids, stored book identity, table and row checksums and every record number
 * agree with the book. Otherwise Reject logs the reason, closes the database and deletes the file.
 * Candidates expands the key into spellings and looks up their grams through Proposed and Records
 * under a lock. It intersects the lists within one spelling and unites the results across
 * spellings.
 */
#include "library/BookIndex.h"

#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/ScriptFold.h"
#include "library/IndexFormat.h"
#include "library/IndexTables.h"
#include "library/PostingList.h"
#include "library/SearchGrams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wdx {

namespace {

// At most this many grams of a key are looked up: every further one narrows little and costs a list read.
constexpr size_t kMaxKeyGrams = 12;
// Spellings of a key in mixed scripts looked up one by one; beyond them every record is read.
constexpr size_t kMaxSpellings = 16;

// Reads `bytes` bytes at `p` as an unsigned big-endian number; e.g. the bytes 0x10 0x00 give 4096.
uint32_t BigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// The database header must describe exactly the file there is: a file cut short or grown by other bytes
// is no index, whatever its first pages say.
bool HeaderDescribesFile(const std::string& path, int64_t size, std::string& why) {
    // The database header is the first 100 bytes of the file, so a shorter file fails the read.
    unsigned char h[100] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) {
        why = "shorter than a database header";
        return false;
    }
    // The 16 bytes compared include the terminating NUL of the magic text.
    if (std::memcmp(h, "SQLite format 3", 16) != 0) {
        why = "not a database";
        return false;
    }
    // The two-byte page size field stores 1 for 65536, which does not fit in two bytes.
    const uint32_t pageSize = BigEndian(h + 16, 2) == 1 ? 65536 : BigEndian(h + 16, 2);
    const uint32_t changeCounter = BigEndian(h + 24, 4), pageCount = BigEndian(h + 28, 4);
    const uint32_t validFor = BigEndian(h + 92, 4);
    // The page count is used only when the valid-for number equals the change counter, and page
    // size times page count must equal the file size exactly; e.g. 4096 × 25 pages needs a
    // 102400-byte file.
    if (validFor != changeCounter || int64_t{pageSize} * pageCount != size) {
        why = "its size is not the size its header gives";
        return false;
    }
    return true;
}

int64_t ModifiedNs(const struct stat& st) {
    return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

// XDG_CACHE_HOME is used only when it is an absolute path. Otherwise the base is HOME, then the
// password database's home, then /tmp, with .cache appended; e.g. HOME=/home/u gives
// /home/u/.cache/WDXReader3.
std::string DefaultIndexFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        base = std::string(home) + "/.cache";
    }
    return base + "/WDXReader3";
}

// The identity ties an index to one state of the book: size, modification time, header checksum
// and entry count. It is false when the book's file is not a regular file.
bool IdentityOf(const TWDXManage& book, TBookIdentity& identity) {
    struct stat st {};
    if (::stat(book.FileName().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity = {st.st_size, ModifiedNs(st), book.Header.Checksum, book.Header.EntryCount};
    return true;
}

bool HasPassword(const TWDXManage& book) {
    return book.Header.PasswordCRC != kNoPasswordCRC;
}

// When absolute() fails the path is hashed as given; the file name is the hash as 16 lowercase hex
// digits followed by .idx.
std::string IndexFileFor(const std::string& folder, const std::string& bookPath) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(bookPath, ec);
    const std::string name = ec ? bookPath : absolute.lexically_normal().string();
    // 64-bit FNV-1a: a book moved elsewhere is indexed again, a book changed in place reuses its file.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ull;
    char file[32];
    std::snprintf(file, sizeof file, "%016llx.idx", static_cast<unsigned long long>(h));
    return (std::filesystem::path(folder) / file).string();
}

// Gives null for a book with a password, for a book file that cannot be stat'ed, for an index not
// yet built, and for any index that fails a check in `sound`.
std::unique_ptr<TBookIndex> TBookIndex::Open(const std::string& folder, const TWDXManage& book) {
    TBookIdentity identity;
    if (HasPassword(book) || !IdentityOf(book, identity)) return nullptr;
    std::unique_ptr<TBookIndex> index(new TBookIndex);
    index->path_ = IndexFileFor(folder, book.FileName());
    struct stat st {};
    if (::stat(index->path_.c_str(), &st) != 0) return nullptr; // not built yet
    // Recorded before any check, because Reject compares it before deleting.
    index->inode_ = st.st_ino;
    index->entryCount_ = identity.EntryCount;
    std::string why;
    // Each check sets `why` and returns false. They run in order: header bytes against the file
    // size, read-only open, format ids, book identity, table checksum, row count and checksum,
    // then record ranges.
    const auto sound = [&] {
        if (!S_ISREG(st.st_mode)) {
            why = "not a file";
            return false;
        }
        if (!HeaderDescribesFile(index->path_, st.st_size, why) ||
            !OpenSqlite(index->path_, SQLITE_OPEN_READONLY, index->db_, why))
            return false;
        sqlite3* db = index->db_.get();
        TSqliteStatement row;
        // With cell_size_check on, the engine checks page cells as it reads them, so a damaged
        // page becomes an error instead of being read.
        if (!ExecSql(db, "PRAGMA cell_size_check=ON", why) ||
            !PrepareSql(db,
                        "SELECT a.application_id, v.user_version FROM pragma_application_id a, "
                        "pragma_user_version v",
                        row, why))
            return false;
        // Both application_id and user_version must equal the values this index format is written
        // with.
        if (sqlite3_step(row.get()) != SQLITE_ROW ||
            sqlite3_column_int(row.get(), 0) != kIndexApplicationId ||
            sqlite3_column_int(row.get(), 1) != kIndexFormat) {
            why = "not an index of this format";
            return false;
        }
        if (!PrepareSql(db, "SELECT size, modified, checksum, entries, tables, rows, rowsum FROM book", row,
                        why))
            return false;
        TBookIdentity made;
        int64_t tablesChecksum = -1, rowCount = -1, rowsChecksum = -1;
        if (sqlite3_step(row.get()) == SQLITE_ROW) {
            made = {sqlite3_column_int64(row.get(), 0), sqlite3_column_int64(row.get(), 1),
                    static_cast<uint32_t>(sqlite3_column_int64(row.get(), 2)),
                    sqlite3_column_int(row.get(), 3)};
            tablesChecksum = sqlite3_column_int64(row.get(), 4);
            rowCount = sqlite3_column_int64(row.get(), 5);
            rowsChecksum = sqlite3_column_int64(row.get(), 6);
        }
        // The book table must end after its first row; a second row is rejected just as a
        // differing identity is.
        if (!(made == identity) || sqlite3_step(row.get()) != SQLITE_DONE) {
            why = "made from another state of the book";
            return false;
        }
        TIndexTables tables;
        if (!ReadIndexTables(db, tables, why)) return false;
        if (tables.Checksum != tablesChecksum) {
            why = "its lists of parts and records do not match their checksum";
            return false;
        }
        // Every row of lists is there, none twice and none in another's place: a row lost is a record
        // never proposed, and a search would miss it without a word.
        TIndexRows rows;
        if (!ReadIndexRows(db, rows, why)) return false;
        if (rows.Count != rowCount) {
            why = "it has " + std::to_string(rows.Count) + " rows of lists where it was made with " +
                  std::to_string(rowCount);
            return false;
        }
        if (rows.Checksum != rowsChecksum) {
            why = "its rows of lists do not match the checksum it was made with";
            return false;
        }
        // Valid record numbers run from 2 to EntryCount - 1; e.g. with 500 entries, 2 through 499.
        const auto inBook = [&](int64_t record) { return record >= 2 && record < identity.EntryCount; };
        for (const TIndexPart& part : tables.Parts) {
            // Part ids are kept within [0, 2^40) before Records shifts them into the key of a
            // postings row.
            if (!inBook(part.First) || part.Id < 0 || part.Id >= int64_t{1} << 40) {
                why = "a part of it is not a part of the book";
                return false;
            }
            // Records takes each part's records to end at the next part's First, or at entryCount_
            // for the last part.
            index->parts_.push_back({part.Id, static_cast<int32_t>(part.First)});
        }
        // Unreadable and unindexed records get the same range check before they are copied.
        for (auto [from, to] :
             {std::pair{&tables.Unreadable, &index->unreadable_}, {&tables.Unindexed, &index->unindexed_}})
            for (int64_t record : *from) {
                if (!inBook(record)) {
                    why = "it names a record the book does not have";
                    return false;
                }
                to->push_back(static_cast<int32_t>(record));
            }
        // Both statements stay prepared for every later Records call. One fetches a block and its
        // checksum; the other asks the postings_sums index alone whether a row with that id
        // exists.
        return PrepareSql(db, "SELECT lists, checksum FROM postings WHERE id = ?1", index->query_, why) &&
               PrepareSql(db, "SELECT 1 FROM postings INDEXED BY postings_sums WHERE id = ?1", index->listed_,
                          why);
    };
    // Every failed check goes through Reject, so the file is logged and deleted before null is
    // returned.
    if (!sound()) {
        index->Reject(why);
        return nullptr;
    }
    return index;
}

// After this, failed_ makes Candidates return false for the rest of this object's life.
void TBookIndex::Reject(const std::string& why) {
    DebugLog("TBookIndex", path_ + ": " + why + "; searching without it, it is built again");
    failed_ = true;
    query_.reset();
    listed_.reset();
    db_.reset();
    // Only the file that was looked at: one built again meanwhile stays.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && st.st_ino == inode_) std::remove(path_.c_str());
}

// A postings row's key is the part id shifted left by kPrefixBits, joined with the gram minus its
// low byte; that low byte then selects the list within the block. E.g. gram 0x1234 in part 3 reads
// key 3 << kPrefixBits | 0x12 and looks for 0x34 in its block.
bool TBookIndex::Records(TGram gram, std::vector<int32_t>& records, std::string& error) {
    sqlite3_stmt* q = query_.get();
    records.clear();
    // The loop stops at the first error; `records` may then hold only part of the lists, and the
    // result is false.
    for (size_t part = 0; part < parts_.size() && error.empty(); ++part) {
        sqlite3_bind_int64(q, 1, parts_[part].Id << kPrefixBits | gram >> 8);
        const int rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, 0));
            const std::string_view block(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(q, 0)));
            // Decoded records must lie between this part's First and the next part's, or
            // entryCount_ for the last part.
            const int32_t end = part + 1 < parts_.size() ? parts_[part + 1].First : entryCount_;
            std::string_view stored;
            // A checksum mismatch, a block FindInBlock rejects, or a list that fails to decode all
            // count as damage; a found but empty list adds nothing.
            if (ListsChecksum(block) != sqlite3_column_int64(q, 1) ||
                !FindInBlock(block, static_cast<unsigned char>(gram & 0xFF), stored) ||
                (!stored.empty() && !DecodePostings(stored, parts_[part].First, end, records)))
                error = "it holds a list of records that is damaged or names a record the book does not have";
        } else if (rc != SQLITE_DONE) {
            error = SqliteError(db_.get());
        } else {
            // Proven whole on opening by the tree of numbers: a row that tree lists and the table lacks is a
            // damaged table, not a block without records.
            sqlite3_stmt* listed = listed_.get();
            sqlite3_bind_int64(listed, 1, parts_[part].Id << kPrefixBits | gram >> 8);
            const int found = sqlite3_step(listed);
            if (found == SQLITE_ROW)
                error = "a row of lists it was made with is missing";
            else if (found != SQLITE_DONE)
                error = SqliteError(db_.get());
            sqlite3_reset(listed);
        }
        // Resetting after each part lets the statement be bound again for the next key.
        sqlite3_reset(q);
    }
    return error.empty();
}

// Intersects the record lists of at most kMaxKeyGrams grams and stops once nothing is left; e.g.
// {3,5,9} and {5,9,12} leave {5,9}. set_intersection needs every list sorted.
bool TBookIndex::Proposed(const std::vector<TGram>& grams, std::vector<int32_t>& found, std::string& error) {
    std::vector<int32_t> list, both;
    for (size_t i = 0; i < grams.size() && i < kMaxKeyGrams; ++i) {
        if (!Records(grams[i], list, error)) return false;
        if (i == 0) {
            found.swap(list);
        } else {
            both.clear();
            std::set_intersection(found.begin(), found.end(), list.begin(), list.end(),
                                  std::back_inserter(both));
            found.swap(both);
        }
        if (found.empty()) break;
    }
    return true;
}

bool TBookIndex::Candidates(const TSearchKey& key, TRecordCandidates& candidates) {
    // A key found in either script is proposed by the records that hold any of its spellings: each is
    // looked up as written, and the matcher folds the pages it reads. With too many spellings those of the
    // key's longest start that has few enough are looked up: they propose more records, never fewer.
    std::vector<TSearchKey> spellings;
    // Key prefixes ending at GBK character boundaries are tried from longest to shortest. The
    // longest one whose spellings ScriptSpellings can list within kMaxSpellings is looked up.
    if (key.FoldPages) {
        std::vector<size_t> ends;
        for (size_t i = 0; i < key.Gbk.size(); i += GbkCharLength(key.Gbk, i))
            ends.push_back(i + GbkCharLength(key.Gbk, i));
        std::vector<std::string> written;
        while (!ends.empty() &&
               !ScriptSpellings(std::string_view(key.Gbk).substr(0, ends.back()), kMaxSpellings, written))
            ends.pop_back();
        // Even the first character has too many spellings, so no narrowing is offered.
        if (ends.empty()) return false;
        for (std::string& w : written)
            spellings.push_back(SearchKeyOf(std::move(w)));
    } else {
        spellings.push_back(key);
    }
    std::vector<TKeyGrams> grams(spellings.size());
    for (size_t i = 0; i < spellings.size(); ++i)
        if (!KeyGrams(spellings[i], grams[i])) return false;
    // Spellings and grams are built before the lock is taken; only the index lookups run under it.
    std::lock_guard<std::mutex> lk(m_);
    if (failed_) return false;
    // More than half of the records: reading all of them in order is as fast.
    const int64_t most = (int64_t{entryCount_} - 2) / 2 - static_cast<int64_t>(unindexed_.size());
    // When unindexed records alone reach half the book, the index cannot help.
    if (most < 0) return false;
    std::vector<int32_t> found, one, either;
    std::string error;
    bool ok = true;
    // Each spelling's GBK and UTF-8 gram sets are looked up and their records united; the UTF-8
    // set is skipped when it equals the GBK one. Spellings stop once `found` passes `most`.
    for (const TKeyGrams& g : grams) {
        for (const auto* form : {&g.Gbk, &g.Utf8}) {
            if (form == &g.Utf8 && g.Utf8 == g.Gbk) continue;
            if (!(ok = Proposed(*form, one, error))) break;
            either.clear();
            std::set_union(found.begin(), found.end(), one.begin(), one.end(), std::back_inserter(either));
            found.swap(either);
        }
        if (!ok || static_cast<int64_t>(found.size()) > most) break;
    }
    // A failed lookup means a damaged index: it is rejected and deleted, and this search goes
    // without it.
    if (!ok) {
        Reject(error);
        return false;
    }
    if (static_cast<int64_t>(found.size()) > most) return false;
    candidates.Candidates.clear();
    // Unindexed records are always candidates, since the index cannot rule them out; merge keeps
    // the list sorted when both inputs are.
    std::merge(found.begin(), found.end(), unindexed_.begin(), unindexed_.end(),
               std::back_inserter(candidates.Candidates));
    // Unreadable records are returned separately, not among the candidates.
    candidates.Unreadable = unreadable_;
    return true;
}

} // namespace wdx
