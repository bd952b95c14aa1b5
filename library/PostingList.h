#pragma once
// The records that have one gram within a part of a book, as an index file stores them: ascending record
// numbers written either as the gaps between them (a gram few records have) or as one bit per record from
// the first to the last (a gram most records have), whichever is shorter. The first record is written as
// its distance from the part's first record, doubled, plus one for bits. A list read from a file is
// untrusted: one that is not strictly ascending within the part's records is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

// A list being gathered, one record at a time in ascending order.
struct TPostingList {
    std::string Gaps; // each record's distance from the one before, after the first; 7 bits a byte
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Count = 0;
};

// record must be greater than the list's Last.
void AppendPosting(TPostingList& list, int32_t record);

// The stored form of a non-empty list of a part that starts at record base (at most the list's First).
std::string EncodePostings(const TPostingList& list, int32_t base);
void EncodePostings(const TPostingList& list, int32_t base, std::string& out);

// Appends the records of a stored list of the part from begin to end (exclusive) to records. False, with
// records as they were, when the bytes are no list, or a record is outside the part or not above every
// record already in records.
bool DecodePostings(std::string_view stored, int32_t begin, int32_t end, std::vector<int32_t>& records);

// The lists of the grams that share their first two bytes are stored together, as one block: for each gram,
// ascending, its last byte, the length of its stored list and the list. Grams far outnumber the rows a
// table keeps cheaply; the characters they start with do not.
void AppendToBlock(std::string& block, unsigned char last, std::string_view stored);
// The stored list of the gram that ends in last: empty when the block has none. False when the block is
// damaged before that gram's place.
bool FindInBlock(std::string_view block, unsigned char last, std::string_view& stored);

} // namespace wdx
