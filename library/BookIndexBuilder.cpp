#include "library/BookIndexBuilder.h"

#include "book/FullTextSearch.h"
#include "book/Inflater.h"
#include "book/Stream.h"
#include "book/WDXManage.h"
#include "common/DebugLog.h"
#include "library/BookIndex.h"
#include "library/GramPostings.h"
#include "library/IndexFormat.h"
#include "library/IndexTables.h"
#include "library/SearchGrams.h"
#include "library/Sqlite.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace wdx {

namespace {

constexpr int kWorkerNice = 5;          // as the search workers: the window's thread goes first
constexpr int32_t kPartRecords = 8192;  // records a worker takes at a time, written as one part
constexpr int32_t kBatch = 64;          // record entries read at a time
constexpr size_t kPartPairs = 2u << 20; // a part is written early once it has this many record-gram pairs

// Stored pictures, sounds and archives have a zero byte near their start, text never has: their grams would
// swell the index with words no key has. They are listed instead, and every search reads them.
bool LooksLikeText(const std::string& data) {
    return data.find('\0', 0) >= std::min<size_t>(data.size(), 4096);
}

// The index file being written, shared by the workers: each reads a run of records and writes it as a part.
class TIndexWriter {
public:
    TIndexWriter(const TWDXManage& book, const std::atomic<bool>& stop, sqlite3* db)
        : book_(book), stop_(stop), db_(db), end_(std::max(book.Header.EntryCount, 2)) {}

    bool Prepare(std::string& error) {
        return PrepareSql(db_, "INSERT INTO postings(id, lists, checksum) VALUES(?1, ?2, ?3)", addBlock_,
                          error) &&
               PrepareSql(db_, "INSERT INTO parts(id, first) VALUES(?1, ?2)", addPart_, error) &&
               PrepareSql(db_, "INSERT INTO unreadable(record) VALUES(?1)", addUnreadable_, error) &&
               PrepareSql(db_, "INSERT INTO unindexed(record) VALUES(?1)", addUnindexed_, error);
    }

    // Reads every record on threads workers; false with the first error set.
    bool Run(unsigned threads, std::string& error) {
        std::vector<std::thread> workers;
        try {
            for (unsigned i = 0; i < threads; ++i)
                workers.emplace_back(&TIndexWriter::Work, this);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        for (auto& w : workers)
            w.join();
        error = error_;
        return error_.empty() && !workers.empty();
    }

private:
    bool Stopped() const { return stop_ || failed_; }

    void Fail(const std::string& why) {
        std::lock_guard<std::mutex> lk(dbMutex_);
        if (error_.empty()) error_ = why;
        failed_ = true;
    }

    bool Step(sqlite3_stmt* st) {
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok && error_.empty()) error_ = SqliteError(db_);
        sqlite3_reset(st);
        return ok;
    }

    // Writes the part gathered from first on, and the records of it that are no text.
    bool WritePart(int32_t first, TGramPostings& postings, std::vector<int32_t>& unreadable,
                   std::vector<int32_t>& unindexed, std::vector<TGramBlock>& blocks) {
        const bool hasPart = !postings.Empty();
        // Sorted, encoded and summed before the file is taken: the other workers go on meanwhile.
        postings.Drain(first, blocks);
        for (TGramBlock& block : blocks)
            block.Checksum = ListsChecksum(block.Lists);
        std::lock_guard<std::mutex> lk(dbMutex_);
        if (failed_) return false;
        bool ok = true;
        if (hasPart) {
            sqlite3_bind_int64(addPart_.get(), 1, ++parts_);
            sqlite3_bind_int(addPart_.get(), 2, first);
            ok = Step(addPart_.get());
        }
        for (size_t i = 0; i < blocks.size() && ok && !stop_; ++i) {
            sqlite3_bind_int64(addBlock_.get(), 1, parts_ << kPrefixBits | blocks[i].Prefix);
            sqlite3_bind_blob(addBlock_.get(), 2, blocks[i].Lists.data(),
                              static_cast<int>(blocks[i].Lists.size()), SQLITE_STATIC);
            sqlite3_bind_int64(addBlock_.get(), 3, blocks[i].Checksum);
            ok = Step(addBlock_.get());
        }
        for (auto [list, st] :
             {std::pair{&unreadable, addUnreadable_.get()}, {&unindexed, addUnindexed_.get()}})
            for (size_t i = 0; i < list->size() && ok; ++i) {
                sqlite3_bind_int(st, 1, (*list)[i]);
                ok = Step(st);
            }
        unreadable.clear();
        unindexed.clear();
        if (!ok) failed_ = true;
        return ok;
    }

    // Reads one record; false when it cannot be read.
    bool Read(const TRecordEntry& entry, TMemoryStream& buffer, TInflater& inflater) {
        try {
            uint32_t dataCRC = 0;
            return book_.ReadStoredBytes(entry, buffer, dataCRC) &&
                   book_.DecodeRecord(buffer, dataCRC, inflater);
        } catch (const std::bad_alloc& e) {
            // As the search does: a record too large for memory counts as unreadable.
            DebugLog("BuildBookIndex", e.what());
            buffer = TMemoryStream();
            return false;
        }
    }

    void Work() {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
        try {
            TMemoryStream buffer;
            TInflater inflater;
            std::vector<TRecordEntry> entries;
            std::vector<TGram> grams;
            std::vector<int32_t> unreadable, unindexed;
            TGramPostings postings;
            std::vector<TGramBlock> blocks;
            for (;;) {
                const int32_t from = next_.fetch_add(kPartRecords);
                if (from >= end_ || from < 2 || Stopped()) return;
                const int32_t to = from + std::min(kPartRecords, end_ - from);
                int32_t partFirst = from;
                for (int32_t batch = from; batch < to; batch += kBatch) {
                    const int32_t count = std::min(kBatch, to - batch);
                    if (!book_.ReadEntries(batch, count, entries)) {
                        Fail(book_.FileName() + ": its record table cannot be read");
                        return;
                    }
                    for (int32_t i = 0; i < count; ++i) {
                        if (Stopped()) return;
                        const int32_t record = batch + i;
                        const bool readable = Read(entries[static_cast<size_t>(i)], buffer, inflater);
                        if (readable && LooksLikeText(buffer.Data())) {
                            RecordGrams(buffer.Data(), grams);
                            postings.Add(record, grams);
                        } else {
                            (readable ? unindexed : unreadable).push_back(record);
                        }
                        if (postings.Pairs() >= kPartPairs) {
                            if (!WritePart(partFirst, postings, unreadable, unindexed, blocks)) return;
                            partFirst = record + 1;
                        }
                    }
                }
                if (!WritePart(partFirst, postings, unreadable, unindexed, blocks)) return;
            }
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    }

    const TWDXManage& book_;
    const std::atomic<bool>& stop_;
    sqlite3* const db_;
    const int32_t end_;
    std::atomic<int32_t> next_{2};
    int64_t parts_ = 0;
    std::mutex dbMutex_;
    std::atomic<bool> failed_{false};
    std::string error_;
    TSqliteStatement addBlock_, addPart_, addUnreadable_, addUnindexed_;
};

// A part file left by a process that is gone is removed; one of a running build is left alone.
void RemoveStaleParts(const std::string& index) {
    const fs::path path(index);
    const std::string prefix = path.filename().string() + ".part-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove(entry.path(), ec);
    }
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the index into part; false with error set, or with stop set.
bool WriteIndex(const std::string& part, const TWDXManage& book, const TBookIdentity& identity,
                const std::atomic<bool>& stop, unsigned threads, std::string& error) {
    TSqliteDb db;
    if (!OpenSqlite(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db, error)) return false;
    // The part file is thrown away on any failure, so it needs no journal; nothing goes to other files.
    const std::string setup = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY;"
                              "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-16384;"
                              "PRAGMA application_id=" +
                              std::to_string(kIndexApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kIndexFormat) + ";" + kIndexSchema +
                              "BEGIN;";
    if (!ExecSql(db.get(), setup.c_str(), error)) return false;
    {
        TIndexWriter writer(book, stop, db.get());
        if (!writer.Prepare(error) || !writer.Run(threads, error) || stop) return false;
    }
    TIndexTables tables;
    TIndexRows rows;
    TSqliteStatement addBook;
    if (!ReadIndexTables(db.get(), tables, error) || !ReadIndexRows(db.get(), rows, error) ||
        !PrepareSql(db.get(), "INSERT INTO book VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)", addBook, error))
        return false;
    sqlite3_bind_int64(addBook.get(), 1, identity.Size);
    sqlite3_bind_int64(addBook.get(), 2, identity.ModifiedNs);
    sqlite3_bind_int64(addBook.get(), 3, identity.Checksum);
    sqlite3_bind_int(addBook.get(), 4, identity.EntryCount);
    sqlite3_bind_int64(addBook.get(), 5, tables.Checksum);
    sqlite3_bind_int64(addBook.get(), 6, rows.Count);
    sqlite3_bind_int64(addBook.get(), 7, rows.Checksum);
    if (sqlite3_step(addBook.get()) != SQLITE_DONE) {
        error = SqliteError(db.get());
        return false;
    }
    addBook.reset();
    if (!ExecSql(db.get(), "COMMIT", error)) return false;
    if (sqlite3_close(db.release()) != SQLITE_OK) {
        error = "the index could not be closed";
        return false;
    }
    if (!SyncFile(part)) {
        error = "the index could not be written to the disk";
        return false;
    }
    return true;
}

} // namespace

TIndexBuild BuildBookIndex(const std::string& folder, const TWDXManage& book, const std::atomic<bool>& stop,
                           unsigned threads) {
    if (HasPassword(book)) return TIndexBuild::Refused;
    TBookIdentity identity;
    if (!IdentityOf(book, identity)) {
        DebugLog("BuildBookIndex", book.FileName() + ": the book file cannot be looked at");
        return TIndexBuild::Failed;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string index = IndexFileFor(folder, book.FileName());
    static std::atomic<unsigned> builds{0};
    const std::string part = index + ".part-" + std::to_string(getpid()) + "-" + std::to_string(builds++);
    RemoveStaleParts(index);
    std::string error;
    bool written = false;
    try {
        written = WriteIndex(part, book, identity, stop,
                             threads ? threads : std::max(1u, std::thread::hardware_concurrency()), error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The book must still be the one that was read: a file changed meanwhile gets an index next time.
    TBookIdentity now;
    if (written && (!IdentityOf(book, now) || !(now == identity))) {
        written = false;
        error = "the book file changed while it was indexed";
    }
    if (written) {
        fs::rename(part, index, ec);
        if (!ec) return TIndexBuild::Built;
        error = ec.message();
    }
    fs::remove(part, ec);
    if (stop) return TIndexBuild::Stopped;
    DebugLog("BuildBookIndex", book.FileName() + ": no index made in " + folder + ": " + error);
    return TIndexBuild::Failed;
}

} // namespace wdx
