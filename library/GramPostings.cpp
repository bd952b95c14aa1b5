#include "library/GramPostings.h"

#include <array>

namespace wdx {

void TGramPostings::Add(int32_t record, const std::vector<TGram>& grams) {
    for (TGram gram : grams)
        pairs_.push_back(uint64_t{gram} << 32 | static_cast<uint32_t>(record));
}

void TGramPostings::Drain(int32_t base, std::vector<TGramBlock>& blocks) {
    // A stable sort on the gram's three bytes, lowest first: the records of a gram stay ascending.
    spare_.resize(pairs_.size());
    for (int shift = 32; shift < 56; shift += 8) {
        std::array<size_t, 257> start{};
        for (uint64_t p : pairs_)
            ++start[(p >> shift & 0xFF) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (uint64_t p : pairs_)
            spare_[start[p >> shift & 0xFF]++] = p;
        pairs_.swap(spare_);
    }
    blocks.clear();
    TPostingList list;
    for (size_t i = 0; i < pairs_.size();) {
        const auto gram = static_cast<TGram>(pairs_[i] >> 32);
        list.Gaps.clear();
        list.Count = list.Last = list.First = 0;
        for (; i < pairs_.size() && pairs_[i] >> 32 == gram; ++i) {
            const auto record = static_cast<int32_t>(pairs_[i] & 0xFFFFFFFF);
            if (list.Count == 0 || record != list.Last) AppendPosting(list, record);
        }
        if (blocks.empty() || blocks.back().Prefix != gram >> 8) blocks.push_back({gram >> 8, {}});
        AppendToBlock(blocks.back().Lists, static_cast<unsigned char>(gram & 0xFF),
                      EncodePostings(list, base));
    }
    pairs_.clear();
}

} // namespace wdx
