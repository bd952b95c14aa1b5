#pragma once
// Hands the full-text search's reports from its delivery thread to the window's thread in order and in
// batches: the first report after a hand-over asks the receiver once (through `post`) to take
// everything that has come meanwhile, so a search that finds every record does not queue one call per
// record. No GUI toolkit.
#include "book/FullTextSearch.h"

#include <functional>
#include <mutex>
#include <vector>

namespace wdx {

struct TSearchReport {
    enum class TKind { Hit, Progress, End } Kind;
    TSearchHit Hit{};
    TSearchProgress Progress{};
    int32_t Found = 0; // End: results of the search
};

class TSearchFeed {
public:
    // `post` (called on the reporting thread) must make the receiver call Take soon, on its own thread.
    explicit TSearchFeed(std::function<void()> post) : post_(std::move(post)) {}

    // Connects an engine's callbacks to this feed.
    void Attach(TFullTextSearch& engine);
    void Push(TSearchReport report);
    // Everything reported since the last Take, in report order. The next report asks again.
    std::vector<TSearchReport> Take();
    // Forgets what has not been taken: the reports of a search that no longer counts.
    void Clear();

private:
    std::function<void()> post_;
    std::mutex m_;
    std::vector<TSearchReport> reports_;
    bool asked_ = false;
};

} // namespace wdx
