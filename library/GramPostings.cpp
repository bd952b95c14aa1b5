#include "library/GramPostings.h"

#include <algorithm>
#include <numeric>

namespace wdx {

namespace {

size_t SlotOf(TGram gram, size_t mask) {
    return (gram * 2654435761u) & mask;
}

} // namespace

uint32_t& TGramPostings::Slot(TGram gram) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = SlotOf(gram, mask);; i = (i + 1) & mask)
        if (slots_[i] == 0 || grams_[slots_[i] - 1] == gram) return slots_[i];
}

void TGramPostings::Grow() {
    slots_.assign(std::max<size_t>(1 << 12, slots_.size() * 2), 0);
    for (size_t i = 0; i < grams_.size(); ++i)
        Slot(grams_[i]) = static_cast<uint32_t>(i + 1);
}

void TGramPostings::Add(int32_t record, const std::vector<TGram>& grams) {
    for (TGram gram : grams) {
        if ((grams_.size() + 1) * 2 > slots_.size()) Grow();
        uint32_t& slot = Slot(gram);
        if (slot == 0) {
            grams_.push_back(gram);
            lists_.emplace_back();
            slot = static_cast<uint32_t>(grams_.size());
            bytes_ += sizeof(TGram) + sizeof(TPostingList) + 2 * sizeof(uint32_t);
        }
        std::string& gaps = lists_[slot - 1].Gaps;
        const size_t capacity = gaps.capacity();
        AppendPosting(lists_[slot - 1], record);
        bytes_ += gaps.capacity() - capacity;
    }
}

bool TGramPostings::Drain(const std::function<bool(TGram gram, std::string_view stored)>& put) {
    std::vector<uint32_t> order(grams_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return grams_[a] < grams_[b]; });
    bool ok = true;
    for (size_t i = 0; i < order.size() && ok; ++i)
        ok = put(grams_[order[i]], EncodePostings(lists_[order[i]]));
    *this = TGramPostings();
    return ok;
}

} // namespace wdx
