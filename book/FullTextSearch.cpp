#include "book/FullTextSearch.h"

#include "book/ContentServer.h"
#include "book/ContentType.h"
#include "book/Inflater.h"
#include "book/IntHash.h"
#include "book/Stream.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace wdx {

namespace {

// How far the workers may run ahead of the delivery: enough to keep every core busy behind one slow
// record, little enough that a key change or a stop throws away only a short stretch of work.
constexpr int64_t kAheadPerWorker = 1024;
// Records a worker claims at a time.
constexpr int32_t kChunk = 64;
constexpr int kWorkerNice = 5;

// Runs a receiver's callback on the delivery thread, where an escaping exception would end the program.
template <class F> bool Guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        DebugLog("TFullTextSearch.Deliver", e.what());
    } catch (...) {
        DebugLog("TFullTextSearch.Deliver", "unknown exception");
    }
    return false;
}

} // namespace

std::string FullSearchKey(std::string_view typed) {
    return AnsiLowerCase(TrimBlanks(typed));
}

namespace {

bool HasLetter(std::string_view key) {
    return std::any_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool GbkLowerAndFind(std::string& data, std::string_view lowerKey) {
    // Lower-casing only turns single-byte 'A'..'Z' into 'a'..'z' and leaves every character boundary
    // where it was, so a key without a byte of either range matches the same places either way; a
    // Chinese key skips the pass.
    if (HasLetter(lowerKey)) AnsiLowerCaseInPlace(data);
    return AnsiPos(data, lowerKey) != std::string::npos;
}

bool Utf8LowerAndFind(std::string& data, std::string_view lowerKey) {
    // In UTF-8 every byte of a multi-byte character is 0x80 or above: folding each byte 'A'..'Z' folds
    // exactly the ASCII letters, and a key that is whole UTF-8 starts with an ASCII byte or a lead byte,
    // which no character ever holds inside, so a plain find matches only at character starts.
    if (HasLetter(lowerKey))
        for (char& c : data)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return data.find(lowerKey) != std::string::npos;
}

} // namespace

TSearchKey SearchKeyOf(std::string lowerGbkKey) {
    TSearchKey key;
    key.Utf8 = GbkToUtf8(lowerGbkKey);
    key.Gbk = std::move(lowerGbkKey);
    return key;
}

bool LowerAndFind(std::string& data, const TSearchKey& key) {
    if (key.Gbk.empty()) return false;
    return DeclaresUtf8(data) ? Utf8LowerAndFind(data, key.Utf8) : GbkLowerAndFind(data, key.Gbk);
}

TRecordItemTable::TRecordItemTable(const TIntHash& items) {
    entries_.reserve(items.NodeCount());
    for (size_t i = 0; i < items.NodeCount(); ++i) {
        auto* item = static_cast<TContentItem*>(items.NodeAt(i).Value);
        if (item && item->Node) entries_.emplace_back(item->RecordNo, item);
    }
    // Stable, so that the first of several items of one record stays first; then keep only that one.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   entries_.end());
}

TContentItem* TRecordItemTable::Find(int32_t record) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), record,
                               [](const auto& e, int32_t r) { return e.first < r; });
    return it != entries_.end() && it->first == record ? it->second : nullptr;
}

TFullTextSearch::TFullTextSearch(TWDXManage& book, const TIntHash& items, unsigned threads)
    : book_(book), items_(items),
      threads_(threads ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

TFullTextSearch::~TFullTextSearch() {
    Stop();
}

bool TFullTextSearch::Start(std::string_view typedKey) {
    TSearchKey key = SearchKeyOf(FullSearchKey(typedKey));
    if (key.Gbk.empty()) return false;
    {
        // From a callback the running search could not be waited for, nor its thread replaced.
        std::lock_guard<std::mutex> lk(m_);
        if (deliveryId_ == std::this_thread::get_id()) return false;
    }
    Stop();
    if (!tableBuilt_) {
        table_ = TRecordItemTable(items_);
        tableBuilt_ = true;
    }
    {
        std::lock_guard<std::mutex> lk(m_);
        key_ = std::move(key);
        ++generation_;
        stop_ = false;
        finished_ = false;
        running_ = true;
        entryCount_ = book_.Header.EntryCount;
        end_ = std::max(entryCount_, 2);
        next_ = delivered_ = 2;
        pending_.clear();
        results_.clear();
        deliveryId_ = {};
    }
    try {
        delivery_ = std::thread(&TFullTextSearch::Deliver, this);
        if (end_ > 2)
            for (unsigned i = 0; i < threads_; ++i)
                workers_.emplace_back(&TFullTextSearch::Work, this);
    } catch (...) {
        Stop();
        throw;
    }
    return true;
}

void TFullTextSearch::SetKey(std::string_view typedKey) {
    TSearchKey key = SearchKeyOf(FullSearchKey(typedKey));
    std::lock_guard<std::mutex> lk(m_);
    if (!running_ || stop_ || key.Gbk == key_.Gbk) return;
    if (key.Gbk.empty()) {
        stop_ = true;
    } else {
        // Records already delivered keep their outcome; everything after them is examined again.
        key_ = std::move(key);
        ++generation_;
        pending_.clear();
        next_ = delivered_;
    }
    workCv_.notify_all();
    deliverCv_.notify_all();
}

void TFullTextSearch::RequestStop() {
    std::lock_guard<std::mutex> lk(m_);
    stop_ = true;
    workCv_.notify_all();
    deliverCv_.notify_all();
}

void TFullTextSearch::Stop() {
    RequestStop();
    Wait();
}

void TFullTextSearch::Wait() {
    {
        std::lock_guard<std::mutex> lk(m_);
        if (deliveryId_ == std::this_thread::get_id()) return; // a callback cannot wait for itself
    }
    for (auto& w : workers_)
        w.join();
    workers_.clear();
    if (delivery_.joinable()) delivery_.join();
}

bool TFullTextSearch::Running() const {
    std::lock_guard<std::mutex> lk(m_);
    return running_;
}

std::vector<TSearchHit> TFullTextSearch::Results() const {
    std::lock_guard<std::mutex> lk(m_);
    return results_;
}

void TFullTextSearch::Work() {
    // Workers yield to the window's thread: with every core searching, a window event would otherwise wait
    // for a scheduler slice. Only this thread's niceness changes; a refusal changes nothing.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    // One buffer and one inflater per worker, reused from record to record: the buffer receives the stored
    // bytes and, inflated and lower-cased in place, the page that is matched.
    TMemoryStream buffer;
    TInflater inflater;
    std::vector<TRecordEntry> entries;
    const int64_t ahead = kAheadPerWorker * threads_;
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
        workCv_.wait(
            lk, [&] { return stop_ || finished_ || (next_ < end_ && next_ < int64_t{delivered_} + ahead); });
        if (stop_ || finished_) return;
        const int32_t first = next_;
        const int32_t count = std::min(kChunk, end_ - first);
        next_ += count;
        const uint64_t generation = generation_;
        const TSearchKey key = key_;
        lk.unlock();
        TChunk chunk{generation, {}};
        chunk.Outcomes.reserve(static_cast<size_t>(count));
        // The run's table entries in one read; without them every record of the run is unreadable.
        const bool entriesRead = book_.ReadEntries(first, count, entries);
        for (int32_t record = first; record < first + count; ++record) {
            if (stop_ || generation_ != generation) break; // nobody will take these outcomes
            TOutcome outcome{false, false};
            try {
                uint32_t dataCRC = 0;
                outcome.Readable =
                    entriesRead &&
                    book_.ReadStoredBytes(entries[static_cast<size_t>(record - first)], buffer, dataCRC) &&
                    book_.DecodeRecord(buffer, dataCRC, inflater);
                outcome.Match = outcome.Readable && LowerAndFind(buffer.Data(), key);
            } catch (const std::exception& e) {
                // A record too large for memory is skipped like any record that cannot be read.
                DebugLog("TFullTextSearch.Work", e.what());
                buffer = TMemoryStream();
            }
            chunk.Outcomes.push_back(outcome);
        }
        lk.lock();
        // Examined with a key that has since changed: the records are claimed again from the restart.
        if (generation != generation_ || static_cast<int32_t>(chunk.Outcomes.size()) != count) continue;
        pending_.emplace(first, std::move(chunk));
        if (first == delivered_) deliverCv_.notify_one();
    }
}

void TFullTextSearch::Deliver() {
    std::unique_lock<std::mutex> lk(m_);
    deliveryId_ = std::this_thread::get_id();
    while (!stop_ && delivered_ < end_) {
        deliverCv_.wait(lk, [&] { return stop_ || delivered_ >= end_ || pending_.count(delivered_) > 0; });
        if (stop_ || delivered_ >= end_) break;
        const TChunk chunk = std::move(pending_.extract(delivered_).mapped());
        for (const TOutcome& outcome : chunk.Outcomes) {
            // A stop, or a key edit made from a callback: the rest of the chunk is not delivered.
            if (stop_ || chunk.Generation != generation_) break;
            const int32_t record = delivered_++;
            TContentItem* item = outcome.Match ? table_.Find(record) : nullptr;
            if (item) results_.push_back({record, item});
            const bool progress = outcome.Readable && record % 50 == 0;
            if (!item && !progress) continue;
            TSearchProgress p;
            if (progress) p = {key_.Gbk, record, entryCount_, static_cast<int32_t>(results_.size())};
            lk.unlock();
            const bool ok = Guarded([&] {
                if (item && OnResult) OnResult({record, item});
                if (progress && OnProgress) OnProgress(p);
            });
            lk.lock();
            if (!ok) stop_ = true; // a failing receiver ends the search; OnEnd still comes
        }
        workCv_.notify_all();
    }
    finished_ = true;
    running_ = false;
    workCv_.notify_all();
    const auto found = static_cast<int32_t>(results_.size());
    lk.unlock();
    Guarded([&] {
        if (OnEnd) OnEnd(found);
    });
}

} // namespace wdx
