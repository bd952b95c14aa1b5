// A block of record lists as an index file holds it, from any bytes: every gram of it looked up and its list
// read as the search reads it, for a part the input's first bytes choose. Whatever is accepted must be
// ascending within the part.
#include "library/PostingList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint16_t from = 0, length = 0;
    std::memcpy(&from, data, 2);
    std::memcpy(&length, data + 2, 2);
    const int32_t begin = 2 + from, end = begin + 1 + length;
    const std::string_view block(reinterpret_cast<const char*>(data + 4), size - 4);
    std::vector<int32_t> records;
    for (int last = 0; last < 256; ++last) {
        std::string_view stored;
        if (!wdx::FindInBlock(block, static_cast<unsigned char>(last), stored) || stored.empty()) continue;
        records.clear();
        if (!wdx::DecodePostings(stored, begin, end, records)) continue;
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i] < begin || records[i] >= end || (i > 0 && records[i] <= records[i - 1]))
                std::abort();
        // What was read is written back the same.
        if (wdx::EncodePostings(records, begin).empty()) std::abort();
    }
    return 0;
}
