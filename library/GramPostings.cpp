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
    }
}

void TGramPostings::Drain(int32_t base, std::vector<TGramBlock>& blocks) {
    // A stable sort on the gram's 24 bits, the lower half first: the records of a gram stay ascending.
    spare_.resize(pairs_.size());
    static constexpr int kDigit = 12;
    std::vector<size_t> start(size_t{2} << kDigit);
    const auto digit = [](uint64_t p, int pass) { return p >> (32 + pass * kDigit) & ((1u << kDigit) - 1); };
    for (uint64_t p : pairs_) {
        ++start[digit(p, 0)];
        ++start[(size_t{1} << kDigit) + digit(p, 1)];
    }
    for (int pass = 0; pass < 2; ++pass) {
        size_t* at = start.data() + (static_cast<size_t>(pass) << kDigit);
        size_t sum = 0;
        for (size_t i = 0; i < (size_t{1} << kDigit); ++i)
            sum += std::exchange(at[i], sum);
        for (uint64_t p : pairs_)
            spare_[at[digit(p, pass)]++] = p;
        pairs_.swap(spare_);
    }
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
