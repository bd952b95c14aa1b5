#pragma once
// Gathers, record by record in ascending order, which records have which gram (SearchGrams.h), and makes
// the blocks of lists an index stores (PostingList.h). Kept as plain pairs and sorted once: a book has
// millions of distinct grams, and filing every pair into its gram's list as it comes is a cache miss each.
#include "library/PostingList.h"
#include "library/SearchGrams.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wdx {

// The stored lists of the grams that start with the two bytes Prefix.
struct TGramBlock {
    uint32_t Prefix = 0;
    std::string Lists;
    uint32_t Checksum = 0; // of Lists, made by the one who stores them
};

class TGramPostings {
public:
    // record above every record added before; a gram may be there more than once.
    void Add(int32_t record, const std::vector<TGram>& grams);
    size_t Pairs() const { return pairs_.size(); }
    bool Empty() const { return pairs_.empty(); }
    // The blocks of everything added, ascending by prefix, for a part that starts at record base (at most the
    // first record added); then forgets it all.
    void Drain(int32_t base, std::vector<TGramBlock>& blocks);

private:
    // The sort takes the gram's 24 bits in two digits, the lower first.
    static constexpr int kDigitBits = 12;
    static constexpr size_t kDigits = size_t{1} << kDigitBits;
    static size_t Digit(uint64_t pair, int pass) { return pair >> (32 + pass * kDigitBits) & (kDigits - 1); }
    static constexpr int kSeenBits = 12;
    static constexpr size_t kSeenSlots = size_t{1} << kSeenBits;
    std::vector<uint64_t> pairs_, spare_;      // gram << 32 | record
    std::vector<uint64_t> seen_;               // the pair last added of the grams of each slot
    std::array<size_t, 2 * kDigits> counts_{}; // of each digit's values among the pairs
    std::vector<int32_t> records_;             // of one gram
};

} // namespace wdx
