#pragma once
// The full-text search of an open book: reads, deciphers, inflates and matches records 2 .. EntryCount-1
// on worker threads and reports the matching records' contents items in record order.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace wdx {

class TInflater;
class TIntHash;
class TMemoryStream;
class TWDXManage;
struct TContentItem;
struct TRecordEntry;

// The key as the search compares it: ASCII letters lower-cased (never a byte of a double-byte character),
// then blanks and control characters trimmed from both ends.
std::string FullSearchKey(std::string_view typed);

// A key as FullSearchKey gives it, and the same in UTF-8 for the pages that declare UTF-8; converted once
// per key, not per record. With FoldScript the key is held in simplified characters (ScriptFold.h) and
// found in either script; FoldPages tells whether a page must be folded for that.
struct TSearchKey {
    std::string Gbk;
    std::string Utf8;
    bool FoldScript = false;
    bool FoldPages = false;
};
TSearchKey SearchKeyOf(std::string lowerGbkKey, bool foldScript = false);

// Whether the key occurs in data lower-cased (ASCII letters only), compared in the character set data
// declares in its head (DeclaresUtf8): UTF-8 with the UTF-8 key, anything else as GBK, never starting on
// the trail byte of a double-byte character. data is lower-cased (and folded, for a key that folds pages)
// in place when that can matter. An empty key never occurs.
bool LowerAndFind(std::string& data, const TSearchKey& key);
// data as LowerAndFind compares it with a key that has letters: lower-cased in place in the character set
// it declares. True when that is UTF-8.
bool LowerForSearch(std::string& data);
// The places the key occurs in data as LowerAndFind has left it (each counted after the previous one ends).
int32_t CountFound(const std::string& data, const TSearchKey& key);

// Record number -> the first item, in the item map's insertion order, with that record number and a
// contents node. Built once per book; a lookup replaces the walk over every item per match.
class TRecordItemTable {
public:
    TRecordItemTable() = default;
    explicit TRecordItemTable(const TIntHash& items);
    TContentItem* Find(int32_t record) const;
    size_t Size() const { return entries_.size(); }

private:
    std::vector<std::pair<int32_t, TContentItem*>> entries_; // sorted by record number, one per record
};

struct TSearchHit {
    int32_t RecordNo;
    TContentItem* Item; // has a node; owned by the item map
    int32_t Count = 0;  // places the key occurs in the record, markup included; counted only with CountHits
};

// What a full-text index knows of one key: only the Candidates may contain it; of the other records, those
// in Unreadable could not be read, and every other one was read and does not contain it.
struct TRecordCandidates {
    std::vector<int32_t> Candidates; // ascending
    std::vector<int32_t> Unreadable; // ascending
};

struct TSearchProgress {
    std::string Key; // the key in force, as compared (GBK, lower-cased, trimmed)
    int32_t RecordNo;
    int32_t EntryCount;
    int32_t Found; // results so far, this record's included
};

// One search engine per open book. Construct it after the contents are loaded; it keeps references to
// the reader and the item map, so destroy it (which stops and waits) before either is released.
//
// Threads: Start, SetKey, RequestStop, Stop, Wait, Running and Results are for the owner's thread (any
// thread, one at a time). OnResult, OnProgress and OnEnd are called on the engine's own delivery thread,
// never concurrently and never on the owner's thread: a window marshals them to its GUI thread. They must
// not wait for the owner's thread (Stop waits for them) and must not destroy the engine; they may call
// SetKey or RequestStop. Set the callbacks before Start and leave them alone while a search runs.
class TFullTextSearch {
public:
    // threads 0: one worker per core.
    TFullTextSearch(TWDXManage& book, const TIntHash& items, unsigned threads = 0);
    ~TFullTextSearch();
    TFullTextSearch(const TFullTextSearch&) = delete;
    TFullTextSearch& operator=(const TFullTextSearch&) = delete;

    // A matching record that has a contents item; records in ascending order, at most one hit each.
    std::function<void(const TSearchHit&)> OnResult;
    // After every readable record whose number is divisible by 50.
    std::function<void(const TSearchProgress&)> OnProgress;
    // Once per started search, after its last hit: at the end of the book, or after a stop.
    std::function<void(int32_t found)> OnEnd;
    // Asked for each key the search takes (at Start and at SetKey, on the caller's thread): true with the
    // records that may hold the key, so that only those are read; false to read every record. Hits,
    // progress and end are the same either way.
    std::function<bool(const TSearchKey& key, TRecordCandidates& candidates)> CandidatesOf;
    // Whether each hit counts every place of the key in its record (for an order by relevance); set it
    // before Start.
    bool CountHits = false;

    // Stops and waits for a running search, forgets its results and searches for the typed key. False,
    // with nothing started and nothing reported, when the key is empty after trimming or when called from
    // a callback. foldScript: simplified and traditional characters are found alike (SetKey keeps it).
    bool Start(std::string_view typedKey, bool foldScript = false);
    // The key as the user edits it during a search: from the next undelivered record on the search uses
    // the new key; an empty key stops it. Nothing happens when no search runs.
    void SetKey(std::string_view typedKey);
    // Asks the search to stop after the records already delivered; returns at once.
    void RequestStop();
    // RequestStop, then waits until the workers have ended and OnEnd has returned. Called from a callback
    // it only asks.
    void Stop();
    // Waits for the search to end by itself or by a stop.
    void Wait();
    bool Running() const;
    // The hits delivered so far (kept after the search ends or stops, until the next Start).
    std::vector<TSearchHit> Results() const;

private:
    struct TOutcome {
        bool Readable;
        bool Match;
        int32_t Count = 0;
    };
    using TPlan = std::shared_ptr<const TRecordCandidates>; // null: every record is read
    // Consecutive records examined by one worker with one key: claimed and handed over together, so the
    // threads meet once per run of records rather than once per record. Without a plan Outcomes has one
    // entry per record of the run; with one, one per candidate of the run.
    struct TChunk {
        uint64_t Generation;
        int32_t End; // one past the run's last record
        TPlan Plan;
        std::vector<int32_t> Visited; // the candidates examined, with a plan
        std::vector<TOutcome> Outcomes;
    };
    TPlan PlanFor(const TSearchKey& key) const;
    TOutcome Examine(const TRecordEntry* entry, int32_t record, const TSearchKey& key, TMemoryStream& buffer,
                     TInflater& inflater) const;
    void Work();
    void Deliver();

    TWDXManage& book_;
    const TIntHash& items_;
    unsigned threads_;
    TRecordItemTable table_;
    bool tableBuilt_ = false;
    bool foldScript_ = false;

    mutable std::mutex m_;
    std::condition_variable workCv_;    // workers: a record to claim, or the end
    std::condition_variable deliverCv_; // delivery thread: the next record's outcome, or the end
    TSearchKey key_;
    TPlan plan_;
    // Written under m_; workers also read them without it to give up a chunk early.
    std::atomic<uint64_t> generation_{0}; // bumped by a key change: outcomes of older keys are dropped
    std::atomic<bool> stop_{false};
    bool running_ = false;
    bool finished_ = false; // the delivery has ended: workers leave
    int32_t entryCount_ = 0;
    int32_t end_ = 0;                   // one past the last record to visit
    int32_t next_ = 0;                  // next record for a worker to claim
    int32_t delivered_ = 0;             // next record to deliver, in order
    std::map<int32_t, TChunk> pending_; // by first record
    std::vector<TSearchHit> results_;

    std::vector<std::thread> workers_;
    std::thread delivery_;
    // Written by the delivery thread itself: its first callback may run before delivery_ is assigned.
    std::thread::id deliveryId_;
};

} // namespace wdx
