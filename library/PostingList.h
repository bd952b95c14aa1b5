#pragma once
// The records that have one gram within a part of a book, as an index file stores them: ascending record
// numbers written either as the gaps between them (a gram few records have) or as one bit per record from
// the first to the last (a gram most records have), whichever is shorter. The first record is written as
// its distance from the part's first record, doubled, plus one for bits. A list read from a file is
// untrusted: one that is not strictly ascending within the part's records is refused.
//
// The lists of the grams that share their first two bytes are stored together, as one block: for each gram,
// ascending, its last byte, the length of its stored list and the list. Grams far outnumber the rows a
// table keeps cheaply; the characters they start with do not.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

// The stored form of records (ascending, not empty) of a part that starts at record base.
std::string EncodePostings(const std::vector<int32_t>& records, int32_t base);

// Appends the records of a stored list of the part from begin to end (exclusive) to records. False, with
// records as they were, when the bytes are no list, or a record is outside the part or not above every
// record already in records.
bool DecodePostings(std::string_view stored, int32_t begin, int32_t end, std::vector<int32_t>& records);

// Appends the list of the gram that ends in last, above every gram in the block, to block.
void AppendToBlock(std::string& block, unsigned char last, const std::vector<int32_t>& records, int32_t base);
// The stored list of the gram that ends in last: empty when the block has none. False when the block is
// damaged before that gram's place.
bool FindInBlock(std::string_view block, unsigned char last, std::string_view& stored);

} // namespace wdx
