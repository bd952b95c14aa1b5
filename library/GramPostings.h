#pragma once
// Gathers, record by record in ascending order, the list of records of every gram (SearchGrams.h), and hands
// them over ordered by gram. Kept compact (the lists grow as their stored form) so that a large book can be
// gathered in memory between two writes.
#include "library/PostingList.h"
#include "library/SearchGrams.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace wdx {

class TGramPostings {
public:
    // record above every record added before; grams distinct.
    void Add(int32_t record, const std::vector<TGram>& grams);
    // About the memory the lists take.
    size_t Bytes() const { return bytes_; }
    bool Empty() const { return lists_.empty(); }
    // Calls put with each gram and its stored list, ascending by gram, then forgets them all. Stops at the
    // first put that returns false, and returns false then.
    bool Drain(const std::function<bool(TGram gram, std::string_view stored)>& put);

private:
    uint32_t& Slot(TGram gram);
    void Grow();

    // Open addressing: slot_ holds 1 + an index into grams_/lists_, 0 when free.
    std::vector<uint32_t> slots_;
    std::vector<TGram> grams_;
    std::vector<TPostingList> lists_;
    size_t bytes_ = 0;
};

} // namespace wdx
