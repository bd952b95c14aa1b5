#include "library/GramPostings.h"

#include <utility>

namespace wdx {

void TGramPostings::Add(int32_t record, const std::vector<TGram>& grams) {
    // Most repeats of a gram in a record are caught by a small table of the grams seen last, which costs
    // less than sorting them.
    if (seen_.empty()) seen_.assign(kSeenSlots, ~uint64_t{0});
    for (TGram gram : grams) {
        const uint64_t pair = uint64_t{gram} << 32 | static_cast<uint32_t>(record);
        uint64_t& seen = seen_[(gram * 2654435761u) >> (32 - kSeenBits)];
        if (seen == pair) continue;
        seen = pair;
        pairs_.push_back(pair);
        // The sort's counts, made while the pair is at hand rather than in a pass of their own.
        ++counts_[Digit(pair, 0)];
        ++counts_[kDigits + Digit(pair, 1)];
    }
}

void TGramPostings::Drain(int32_t base, std::vector<TGramBlock>& blocks) {
    // A stable sort on the gram's 24 bits, the lower half first: the records of a gram stay ascending.
    spare_.resize(pairs_.size());
    for (int pass = 0; pass < 2; ++pass) {
        size_t* at = counts_.data() + pass * kDigits;
        size_t sum = 0;
        for (size_t i = 0; i < kDigits; ++i)
            sum += std::exchange(at[i], sum);
        for (uint64_t p : pairs_)
            spare_[at[Digit(p, pass)]++] = p;
        pairs_.swap(spare_);
    }
    counts_.fill(0);
    blocks.clear();
    for (size_t i = 0; i < pairs_.size();) {
        const auto gram = static_cast<TGram>(pairs_[i] >> 32);
        records_.clear();
        for (; i < pairs_.size() && pairs_[i] >> 32 == gram; ++i) {
            const auto record = static_cast<int32_t>(pairs_[i] & 0xFFFFFFFF);
            if (records_.empty() || record != records_.back()) records_.push_back(record);
        }
        if (blocks.empty() || blocks.back().Prefix != gram >> 8) blocks.push_back({gram >> 8, {}});
        AppendToBlock(blocks.back().Lists, static_cast<unsigned char>(gram & 0xFF), records_, base);
    }
    pairs_.clear();
}

} // namespace wdx
