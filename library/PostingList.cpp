/*
 * Numbers are written seven bits to a byte, low bits first, the high bit marking that more follow.
 * StoredSize measures both forms of a list and picks the shorter; PutList then writes it into
 * bytes reserved up front. DecodePostings checks every record against the part's bounds and the
 * records already held, undoing its appends on failure, and FindInBlock walks a block's entries in
 * byte order.
 */
#include "library/PostingList.h"

#include <algorithm>

namespace wdx {

namespace {

// For example 300 is written as 0xAC 0x02: its low seven bits with the high bit set, then 2.
void PutNumber(std::string& out, uint32_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// A number of at most 32 bits; false at the end of the bytes or on a longer one.
bool GetNumber(std::string_view s, size_t& at, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= s.size()) return false;
        const auto byte = static_cast<unsigned char>(s[at++]);
        v |= static_cast<uint32_t>(byte & 0x7F) << shift;
        // At most five bytes; the fifth sits at shift 28 and may carry only four bits, or the
        // value would pass 32 bits.
        if (!(byte & 0x80)) return shift < 28 || byte < 0x10;
    }
    return false;
}

size_t NumberBytes(uint32_t v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

char* WriteNumber(char* out, uint32_t v) {
    for (; v >= 0x80; v >>= 7)
        *out++ = static_cast<char>((v & 0x7F) | 0x80);
    *out++ = static_cast<char>(v);
    return out;
}

// The size of the stored list, and whether it is bits.
size_t StoredSize(const std::vector<int32_t>& records, int32_t base, bool& bits) {
    const auto offset = static_cast<uint32_t>(records.front() - base) << 1;
    size_t gaps = NumberBytes(offset);
    if (records.size() == 1) { // most grams of a part: never shorter as bits
        bits = false;
        return gaps;
    }
    for (size_t i = 1; i < records.size(); ++i)
        gaps += NumberBytes(static_cast<uint32_t>(records[i] - records[i - 1]));
    // Bits cost the flagged offset plus one bit per record from first to last: records 10 to 17 of
    // a part at 10 take 2 bytes as bits against 8 as gaps.
    const size_t bitBytes =
        NumberBytes(offset | 1) + static_cast<size_t>(records.back() - records.front()) / 8 + 1;
    bits = bitBytes < gaps;
    return bits ? bitBytes : gaps;
}

// Appends the list of StoredSize's size and form to out.
void PutList(std::string& out, const std::vector<int32_t>& records, int32_t base, bool bits, size_t size) {
    const auto offset = static_cast<uint32_t>(records.front() - base) << 1;
    const size_t at = out.size();
    out.resize(at + size); // zeros: the bits are set into them
    char* p = WriteNumber(out.data() + at, bits ? offset | 1 : offset);
    if (!bits) {
        for (size_t i = 1; i < records.size(); ++i)
            p = WriteNumber(p, static_cast<uint32_t>(records[i] - records[i - 1]));
        return;
    }
    for (int32_t record : records) {
        const auto i = static_cast<size_t>(record - records.front());
        // Bit i of byte i/8, lowest first, marks record first plus i, so the first record is bit 0
        // of byte 0.
        p[i / 8] = static_cast<char>(p[i / 8] | 1 << (i % 8));
    }
}

} // namespace

std::string EncodePostings(const std::vector<int32_t>& records, int32_t base) {
    bool bits = false;
    std::string out;
    const size_t size = StoredSize(records, base, bits);
    PutList(out, records, base, bits, size);
    return out;
}

bool DecodePostings(std::string_view stored, int32_t begin, int32_t end, std::vector<int32_t>& records) {
    const size_t before = records.size();
    // Every new record must lie above both begin minus one and the last record already held.
    const int64_t above = records.empty() ? int64_t{begin} - 1 : std::max<int64_t>(begin - 1, records.back());
    const auto refuse = [&] {
        records.resize(before);
        return false;
    };
    size_t at = 0;
    uint32_t v = 0;
    if (!GetNumber(stored, at, v)) return false;
    const int64_t first = int64_t{begin} + (v >> 1);
    if (first <= above || first >= end) return false;
    if (!(v & 1)) {
        records.push_back(static_cast<int32_t>(first));
        for (int64_t record = first; at < stored.size();) {
            // A zero gap would repeat a record, so the list would not be strictly ascending.
            if (!GetNumber(stored, at, v) || v == 0) return refuse();
            record += v;
            if (record >= end) return refuse();
            records.push_back(static_cast<int32_t>(record));
        }
        return true;
    }
    // A bit list needs at least one byte and no more than the part from first onward fills: begin
    // 0, end 10 and first 0 allow (10 + 7) / 8 = 2.
    if (at == stored.size() || static_cast<int64_t>(stored.size() - at) > (end - first + 7) / 8) return false;
    for (size_t i = at; i < stored.size(); ++i) {
        const auto byte = static_cast<unsigned char>(stored[i]);
        for (int bit = 0; bit < 8; ++bit) {
            if (!(byte >> bit & 1)) continue;
            const int64_t record = first + static_cast<int64_t>(i - at) * 8 + bit;
            if (record >= end) return refuse();
            records.push_back(static_cast<int32_t>(record));
        }
    }
    if (records.size() == before) return false; // a list has a record
    return true;
}

void AppendToBlock(std::string& block, unsigned char last, const std::vector<int32_t>& records,
                   int32_t base) {
    bool bits = false;
    const size_t size = StoredSize(records, base, bits);
    block += static_cast<char>(last);
    PutNumber(block, static_cast<uint32_t>(size));
    PutList(block, records, base, bits, size);
}

bool FindInBlock(std::string_view block, unsigned char last, std::string_view& stored) {
    stored = {};
    int previous = -1;
    for (size_t at = 0; at < block.size();) {
        const auto byte = static_cast<unsigned char>(block[at++]);
        uint32_t length = 0;
        // Entries must be ascending by last byte, with a nonzero length that fits in the block.
        if (byte <= previous || !GetNumber(block, at, length) || length == 0 || length > block.size() - at)
            return false;
        if (byte == last) {
            stored = block.substr(at, length);
            return true;
        }
        // The entries have passed the place where last would be, so the block has no list for it.
        if (byte > last) return true;
        previous = byte;
        at += length;
    }
    // An empty block gives false; one read to its end without the gram gives true with stored
    // empty.
    return !block.empty();
}

} // namespace wdx
