#include "book/FullTextSearch.h"

#include "book/ContentServer.h"
#include "book/ContentType.h"
#include "book/Inflater.h"
#include "book/IntHash.h"
#include "book/Stream.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/ScriptFold.h"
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

// In UTF-8 every byte of a multi-byte character is 0x80 or above: folding each byte 'A'..'Z' folds exactly
// the ASCII letters.
void Utf8LowerInPlace(std::string& data) {
    for (char& c : data)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool GbkLowerAndFind(std::string& data, std::string_view lowerKey, bool fold) {
    // Lower-casing only turns single-byte 'A'..'Z' into 'a'..'z' and leaves every character boundary
    // where it was, so a key without a byte of either range matches the same places either way; a
    // Chinese key skips the pass. Folding likewise keeps every boundary.
    if (HasLetter(lowerKey)) AnsiLowerCaseInPlace(data);
    if (fold) FoldScriptGbkInPlace(data);
    return AnsiPos(data, lowerKey) != std::string::npos;
}

bool Utf8LowerAndFind(std::string& data, std::string_view lowerKey, bool fold) {
    // A key that is whole UTF-8 starts with an ASCII byte or a lead byte, which no character ever holds
    // inside, so a plain find matches only at character starts.
    if (HasLetter(lowerKey)) Utf8LowerInPlace(data);
    if (fold) FoldScriptUtf8InPlace(data);
    return data.find(lowerKey) != std::string::npos;
}

} // namespace

TSearchKey SearchKeyOf(std::string lowerGbkKey, bool foldScript) {
    TSearchKey key;
    if (foldScript) {
        FoldScriptGbkInPlace(lowerGbkKey);
        key.FoldScript = true;
        // A key none of whose characters has another form is found in pages as they are.
        key.FoldPages = ScriptFoldMatters(lowerGbkKey);
    }
    key.Utf8 = GbkToUtf8(lowerGbkKey);
    key.Gbk = std::move(lowerGbkKey);
    return key;
}

bool LowerAndFind(std::string& data, const TSearchKey& key) {
    if (key.Gbk.empty()) return false;
    return DeclaresUtf8(data) ? Utf8LowerAndFind(data, key.Utf8, key.FoldPages)
                              : GbkLowerAndFind(data, key.Gbk, key.FoldPages);
}

bool LowerForSearch(std::string& data) {
    const bool utf8 = DeclaresUtf8(data);
    if (utf8)
        Utf8LowerInPlace(data);
    else
        AnsiLowerCaseInPlace(data);
    return utf8;
}

int32_t CountFound(const std::string& data, const TSearchKey& key) {
    const bool utf8 = DeclaresUtf8(data);
    const std::string& wanted = utf8 ? key.Utf8 : key.Gbk;
    if (wanted.empty()) return 0;
    int32_t count = 0;
    // In GBK only places at a character's start count; the walk over the boundaries goes once through data.
    size_t boundary = 0;
    for (size_t at = data.find(wanted); at != std::string::npos;) {
        if (!utf8) {
            while (boundary < at)
                boundary += GbkCharLength(data, boundary);
            if (boundary != at) {
                at = data.find(wanted, at + 1);
                continue;
            }
        }
        ++count;
        at = data.find(wanted, at + wanted.size());
    }
    return count;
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

bool TFullTextSearch::Start(std::string_view typedKey, bool foldScript) {
    TSearchKey key = SearchKeyOf(FullSearchKey(typedKey), foldScript);
    if (key.Gbk.empty()) return false;
    {
        // From a callback the running search could not be waited for, nor its thread replaced.
        std::lock_guard<std::mutex> lk(m_);
        if (deliveryId_ == std::this_thread::get_id()) return false;
    }
    Stop();
    foldScript_ = foldScript;
    TPlan plan = PlanFor(key);
    if (!tableBuilt_) {
        table_ = TRecordItemTable(items_);
        tableBuilt_ = true;
    }
    {
        std::lock_guard<std::mutex> lk(m_);
        key_ = std::move(key);
        plan_ = std::move(plan);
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
    TSearchKey key = SearchKeyOf(FullSearchKey(typedKey), foldScript_);
    {
        std::lock_guard<std::mutex> lk(m_);
        if (!running_ || stop_ || key.Gbk == key_.Gbk) return;
    }
    // Asked without the lock: the workers go on meanwhile.
    TPlan plan = key.Gbk.empty() ? nullptr : PlanFor(key);
    std::lock_guard<std::mutex> lk(m_);
    if (!running_ || stop_ || key.Gbk == key_.Gbk) return;
    if (key.Gbk.empty()) {
        stop_ = true;
    } else {
        // Records already delivered keep their outcome; everything after them is examined again.
        key_ = std::move(key);
        plan_ = std::move(plan);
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

TFullTextSearch::TPlan TFullTextSearch::PlanFor(const TSearchKey& key) const {
    if (!CandidatesOf) return nullptr;
    auto plan = std::make_shared<TRecordCandidates>();
    bool planned = false;
    try {
        planned = CandidatesOf(key, *plan);
    } catch (const std::exception& e) {
        DebugLog("TFullTextSearch.PlanFor", e.what());
    }
    if (!planned) return nullptr;
    // Only records the search visits, each once, in order: the runs and the delivery rely on it.
    const int32_t end = std::max(book_.Header.EntryCount, 2);
    for (auto* list : {&plan->Candidates, &plan->Unreadable}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
        std::erase_if(*list, [end](int32_t r) { return r < 2 || r >= end; });
    }
    return plan;
}

TFullTextSearch::TOutcome TFullTextSearch::Examine(const TRecordEntry* entry, int32_t record,
                                                   const TSearchKey& key, TMemoryStream& buffer,
                                                   TInflater& inflater) const {
    TOutcome outcome{false, false};
    try {
        uint32_t dataCRC = 0;
        outcome.Readable = (entry ? book_.ReadStoredBytes(*entry, buffer, dataCRC)
                                  : book_.ReadStoredRecord(record, buffer, dataCRC)) &&
                           book_.DecodeRecord(buffer, dataCRC, inflater);
        outcome.Match = outcome.Readable && LowerAndFind(buffer.Data(), key);
        if (outcome.Match && CountHits) outcome.Count = CountFound(buffer.Data(), key);
    } catch (const std::exception& e) {
        // A record too large for memory is skipped like any record that cannot be read.
        DebugLog("TFullTextSearch.Work", e.what());
        buffer = TMemoryStream();
        outcome = {false, false};
    }
    return outcome;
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
        TChunk chunk{generation_, first, plan_, {}, {}};
        if (chunk.Plan) {
            // A run of kChunk candidates, and every record before the next one.
            const auto& candidates = chunk.Plan->Candidates;
            const auto from = std::lower_bound(candidates.begin(), candidates.end(), first);
            const auto to = from + std::min<ptrdiff_t>(kChunk, candidates.end() - from);
            chunk.End = to == candidates.end() ? end_ : *to;
            chunk.Visited.assign(from, to);
        } else {
            chunk.End = first + std::min(kChunk, end_ - first);
        }
        next_ = chunk.End;
        const uint64_t generation = chunk.Generation;
        const TSearchKey key = key_;
        lk.unlock();
        const size_t count = chunk.Plan ? chunk.Visited.size() : static_cast<size_t>(chunk.End - first);
        chunk.Outcomes.reserve(count);
        // Without a plan the run's table entries come in one read; without them every record of the run is
        // unreadable.
        const bool entriesRead =
            !chunk.Plan && book_.ReadEntries(first, static_cast<int32_t>(count), entries);
        for (size_t i = 0; i < count; ++i) {
            if (stop_ || generation_ != generation) break; // nobody will take these outcomes
            if (chunk.Plan)
                chunk.Outcomes.push_back(Examine(nullptr, chunk.Visited[i], key, buffer, inflater));
            else
                chunk.Outcomes.push_back(
                    entriesRead ? Examine(&entries[i], first + static_cast<int32_t>(i), key, buffer, inflater)
                                : TOutcome{false, false});
        }
        lk.lock();
        // Examined with a key that has since changed: the records are claimed again from the restart.
        if (generation != generation_ || chunk.Outcomes.size() != count) continue;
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
        const int32_t first = delivered_;
        size_t visited = 0;
        while (delivered_ < chunk.End) {
            // A stop, or a key edit made from a callback: the rest of the chunk is not delivered.
            if (stop_ || chunk.Generation != generation_) break;
            const int32_t record = delivered_++;
            TOutcome outcome{false, false};
            if (!chunk.Plan)
                outcome = chunk.Outcomes[static_cast<size_t>(record - first)];
            else if (visited < chunk.Visited.size() && chunk.Visited[visited] == record)
                outcome = chunk.Outcomes[visited++];
            else // not a candidate: read when indexed, and without the key
                outcome.Readable =
                    !std::binary_search(chunk.Plan->Unreadable.begin(), chunk.Plan->Unreadable.end(), record);
            TContentItem* item = outcome.Match ? table_.Find(record) : nullptr;
            if (item) results_.push_back({record, item, outcome.Count});
            const bool progress = outcome.Readable && record % 50 == 0;
            if (!item && !progress) continue;
            TSearchProgress p;
            if (progress) p = {key_.Gbk, record, entryCount_, static_cast<int32_t>(results_.size())};
            lk.unlock();
            const bool ok = Guarded([&] {
                if (item && OnResult) OnResult({record, item, outcome.Count});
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
