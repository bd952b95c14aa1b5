/*
 * Turns the engine's hit, progress and end callbacks into reports queued under one lock. Push asks
 * the receiver once per batch, and Take empties the queue and re-arms that request.
 */
#include "window/SearchFeed.h"

namespace wdx {

void TSearchFeed::Attach(TFullTextSearch& engine) {
    engine.OnResult = [this](const TSearchHit& hit) { Push({TSearchReport::TKind::Hit, hit, {}, 0}); };
    engine.OnProgress = [this](const TSearchProgress& p) {
        Push({TSearchReport::TKind::Progress, {}, p, 0});
    };
    engine.OnEnd = [this](int32_t found) { Push({TSearchReport::TKind::End, {}, {}, found}); };
}

void TSearchFeed::Push(TSearchReport report) {
    bool ask = false;
    {
        std::lock_guard<std::mutex> lk(m_);
        reports_.push_back(std::move(report));
        // Only the first report since the last Take calls post_. It is called outside the lock, so
        // a post_ that takes at once cannot block on m_.
        ask = !asked_;
        asked_ = true;
    }
    if (ask && post_) post_();
}

std::vector<TSearchReport> TSearchFeed::Take() {
    std::lock_guard<std::mutex> lk(m_);
    asked_ = false;
    return std::exchange(reports_, {});
}

void TSearchFeed::Clear() {
    std::lock_guard<std::mutex> lk(m_);
    reports_.clear();
}

} // namespace wdx
