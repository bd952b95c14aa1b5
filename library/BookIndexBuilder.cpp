#include "library/BookIndexBuilder.h"

#include "book/FullTextSearch.h"
#include "book/Inflater.h"
#include "book/Stream.h"
#include "book/WDXManage.h"
#include "common/DebugLog.h"
#include "library/BookIndex.h"
#include "library/GramPostings.h"
#include "library/IndexFormat.h"
#include "library/SearchGrams.h"
#include "library/Sqlite.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace wdx {

namespace {

constexpr int kWorkerNice = 5;       // as the search workers: the window's thread goes first
constexpr int32_t kBatch = 64;       // records a worker reads at a time
constexpr int32_t kAheadBatches = 8; // per worker, beyond the batch being written
// The lists gathered in memory before they are written as a part: a search reads a gram's parts one row each.
constexpr size_t kPartBytes = size_t{96} << 20;

// Stored pictures, sounds and archives have a zero byte near their start, text never has: their grams would
// swell the index with words no key has. They are listed instead, and every search reads them.
bool LooksLikeText(const std::string& data) {
    return data.find('\0', 0) >= std::min<size_t>(data.size(), 4096);
}

struct TRecordGrams {
    bool Readable = false;
    bool Indexed = false; // text: its grams go into the index
    std::vector<TGram> Grams;
};

struct TBatch {
    int32_t First = 0;
    std::vector<TRecordGrams> Records;
};

// Reads records 2 .. EntryCount-1 on worker threads and hands them over in record order.
class TGramReader {
public:
    TGramReader(const TWDXManage& book, unsigned threads, const std::atomic<bool>& stop)
        : book_(book), stop_(stop), end_(std::max(book.Header.EntryCount, 2)),
          ahead_(kAheadBatches * static_cast<int32_t>(threads)) {
        try {
            for (unsigned i = 0; i < threads; ++i)
                workers_.emplace_back(&TGramReader::Work, this);
        } catch (...) {
            Finish();
            throw;
        }
    }
    ~TGramReader() { Finish(); }

    // The next batch; false at the end, or once stop is set.
    bool Next(TBatch& batch) {
        std::unique_lock<std::mutex> lk(m_);
        if (taken_ >= end_) return false;
        // The stop flag is the caller's and wakes nobody: it is looked at every few milliseconds.
        while (!readyCv_.wait_for(lk, std::chrono::milliseconds(5),
                                  [&] { return stop_ || ready_.count(taken_) > 0; })) {
        }
        if (stop_) return false;
        batch = std::move(ready_.extract(taken_).mapped());
        taken_ += static_cast<int32_t>(batch.Records.size());
        workCv_.notify_all();
        return true;
    }

private:
    void Finish() {
        {
            std::lock_guard<std::mutex> lk(m_);
            finished_ = true;
        }
        workCv_.notify_all();
        for (auto& w : workers_)
            w.join();
        workers_.clear();
    }

    void Work() {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
        TMemoryStream buffer;
        TInflater inflater;
        std::vector<TRecordEntry> entries;
        std::unique_lock<std::mutex> lk(m_);
        for (;;) {
            workCv_.wait(
                lk, [&] { return finished_ || stop_ || (next_ < end_ && next_ < taken_ + ahead_ * kBatch); });
            if (finished_ || stop_) return;
            TBatch batch;
            batch.First = next_;
            const int32_t count = std::min(kBatch, end_ - next_);
            next_ += count;
            lk.unlock();
            batch.Records.resize(static_cast<size_t>(count));
            const bool entriesRead = book_.ReadEntries(batch.First, count, entries);
            for (int32_t i = 0; i < count && entriesRead && !stop_; ++i) {
                TRecordGrams& r = batch.Records[static_cast<size_t>(i)];
                try {
                    uint32_t dataCRC = 0;
                    r.Readable = book_.ReadStoredBytes(entries[static_cast<size_t>(i)], buffer, dataCRC) &&
                                 book_.DecodeRecord(buffer, dataCRC, inflater);
                    r.Indexed = r.Readable && LooksLikeText(buffer.Data());
                    if (!r.Indexed) continue;
                    RecordGrams(buffer.Data(), r.Grams);
                    r.Grams.shrink_to_fit();
                } catch (const std::exception& e) {
                    // As the search does: a record too large for memory counts as unreadable.
                    DebugLog("BuildBookIndex", e.what());
                    buffer = TMemoryStream();
                    r = TRecordGrams();
                }
            }
            lk.lock();
            ready_.emplace(batch.First, std::move(batch));
            readyCv_.notify_one();
        }
    }

    const TWDXManage& book_;
    const std::atomic<bool>& stop_;
    const int32_t end_;
    const int32_t ahead_;
    std::mutex m_;
    std::condition_variable workCv_, readyCv_;
    int32_t next_ = 2;  // next record for a worker
    int32_t taken_ = 2; // next record for the writer
    bool finished_ = false;
    std::map<int32_t, TBatch> ready_;
    std::vector<std::thread> workers_;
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

// Writes the index into part; false with error set, or with stopped set.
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
    TSqliteStatement addList, addUnreadable, addUnindexed, addBook;
    if (!PrepareSql(db.get(), "INSERT INTO postings(id, records) VALUES(?1, ?2)", addList, error) ||
        !PrepareSql(db.get(), "INSERT INTO unreadable(record) VALUES(?1)", addUnreadable, error) ||
        !PrepareSql(db.get(), "INSERT INTO unindexed(record) VALUES(?1)", addUnindexed, error) ||
        !PrepareSql(db.get(), "INSERT INTO book VALUES(?1, ?2, ?3, ?4)", addBook, error))
        return false;
    const auto run = [&](sqlite3_stmt* st) {
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok) error = SqliteError(db.get());
        sqlite3_reset(st);
        return ok;
    };
    TGramPostings postings;
    int64_t partNo = 0;
    const auto writePart = [&] {
        const bool ok = postings.Drain([&](TGram gram, std::string_view stored) {
            if (stop) return false;
            sqlite3_bind_int64(addList.get(), 1, int64_t{gram} << kPartBits | partNo);
            sqlite3_bind_blob(addList.get(), 2, stored.data(), static_cast<int>(stored.size()),
                              SQLITE_STATIC);
            return run(addList.get());
        });
        ++partNo;
        return ok;
    };
    {
        TGramReader reader(book, threads, stop);
        TBatch batch;
        while (reader.Next(batch)) {
            for (size_t i = 0; i < batch.Records.size(); ++i) {
                const TRecordGrams& r = batch.Records[i];
                const int32_t record = batch.First + static_cast<int32_t>(i);
                if (r.Indexed) {
                    postings.Add(record, r.Grams);
                    continue;
                }
                sqlite3_stmt* st = r.Readable ? addUnindexed.get() : addUnreadable.get();
                sqlite3_bind_int(st, 1, record);
                if (!run(st)) return false;
            }
            // The last part takes whatever is left: the part number has its bits.
            if (postings.Bytes() > kPartBytes && partNo + 1 < (int64_t{1} << kPartBits) && !writePart())
                return false;
        }
    }
    if (stop || (!postings.Empty() && !writePart()) || stop) return false;
    sqlite3_bind_int64(addBook.get(), 1, identity.Size);
    sqlite3_bind_int64(addBook.get(), 2, identity.ModifiedNs);
    sqlite3_bind_int64(addBook.get(), 3, identity.Checksum);
    sqlite3_bind_int(addBook.get(), 4, identity.EntryCount);
    if (!run(addBook.get()) || !ExecSql(db.get(), "COMMIT", error)) return false;
    addList.reset();
    addUnreadable.reset();
    addUnindexed.reset();
    addBook.reset();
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
