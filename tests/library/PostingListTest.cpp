// Lists of records as an index file stores them: what is written reads back the same, in either form, and
// bytes that are no sound list are refused whole.
#include "library/PostingList.h"
#include "library/GramPostings.h"

#include <gtest/gtest.h>

using namespace wdx;

namespace {

// Half-open range [from, to) by step; it is empty when from >= to.
std::vector<int32_t> Range(int32_t from, int32_t to, int32_t step) {
    std::vector<int32_t> v;
    for (int32_t r = from; r < to; r += step)
        v.push_back(r);
    return v;
}

} // namespace

TEST(PostingList, ListsReadBackAsWrittenInTheShorterForm) {
    struct Case {
        const char* name;
        std::vector<int32_t> records;
        bool bits; // expected to be stored as one bit per record
    } cases[] = {
        {"one record", {2}, false},
        {"a few far apart", {2, 900, 70000, 2000000000}, false},
        {"every record", Range(2, 5000, 1), true},
        {"every other record", Range(7, 100000, 2), true},
        {"every twentieth", Range(3, 100000, 20), false},
        {"dense then sparse",
         [] {
             auto v = Range(2, 3000, 1);
             v.push_back(1 << 30);
             return v;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each list is encoded against base 2 and again against its own first record, and decoded
        // with the same base.
        for (int32_t base : {2, c.records.front()}) {
            const std::string stored = EncodePostings(c.records, base);
            // The low bit of the first byte marks the bit form. Runs with gaps of 1 or 2 are
            // expected to take it, but gaps of 20 or the single far record 1 << 30 are not.
            EXPECT_EQ(stored[0] & 1, c.bits);
            // At most 5 bytes a record, the size of a 32-bit number in 7-bit groups.
            EXPECT_LE(stored.size(), 5 * c.records.size());
            std::vector<int32_t> back;
            // INT32_MAX as the end, so no record is refused for being too high.
            ASSERT_TRUE(DecodePostings(stored, base, INT32_MAX, back));
            EXPECT_EQ(back, c.records);
        }
    }
}

// Every refused decode must leave the output vector exactly as it was, so a bad list appends
// nothing. The "a record at the end" case shows that a record equal to end is refused.
TEST(PostingList, UnsoundBytesAreRefusedAndLeaveTheListAsItWas) {
    const std::string sparse = EncodePostings({5, 9, 40}, 2), dense = EncodePostings(Range(10, 90, 1), 2);
    ASSERT_EQ(dense[0] & 1, 1);
    struct Case {
        const char* name;
        std::string stored;
        int32_t end;
        std::vector<int32_t> before; // records of earlier parts
    } cases[] = {
        {"no bytes", "", 100, {}},
        {"a first number cut short", "\x84", 100, {}},
        {"a gap cut short", "\x04\x05\x84", 100, {}},
        {"a number of over 32 bits", "\x04\xFF\xFF\xFF\xFF\x1F", INT32_MAX, {}},
        {"a record repeated", std::string("\x04\x05\x00", 3), 100, {}},
        {"a first record at the end", "\x04", 4, {}},
        {"a record at the end", sparse, 40, {}},
        {"not above an earlier part", sparse, 100, {3, 5}},
        {"bits not above an earlier part", dense, 100, {10}},
        {"bits past the end", dense, 80, {}},
        {"bits longer than the book", dense + std::string(40, '\0'), 100, {}},
        {"bits without a record", std::string("\x01\x00\x00", 3), 100, {}},
        {"bits without bytes", "\x01", 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the records of earlier parts checks both that a new part must lie above
        // them and that nothing is appended on failure.
        std::vector<int32_t> records = c.before;
        EXPECT_FALSE(DecodePostings(c.stored, 2, c.end, records));
        EXPECT_EQ(records, c.before);
    }
    // Parts in order append.
    std::vector<int32_t> records = {2, 3};
    // Appends 5, 9 and 40 after 2 and 3; the next part, 50 to 98, must continue above 40.
    ASSERT_TRUE(DecodePostings(sparse, 2, 100, records));
    ASSERT_TRUE(DecodePostings(EncodePostings(Range(50, 99, 1), 2), 2, 100, records));
    // 2 earlier records, 3 sparse and 49 from Range(50, 99), which excludes 99.
    EXPECT_EQ(records.size(), 2u + 3u + 49u);
    EXPECT_EQ(records.back(), 98);
}

// A block holds lists keyed by one byte in strictly increasing order. FindInBlock returns true
// with an empty view for a key that is absent from a sound block, and false for any damaged block.
TEST(PostingList, BlocksFindEachGramsListAndRefuseDamage) {
    const std::vector<int32_t> a = {4, 8}, b = Range(2, 400, 1);
    std::string block;
    AppendToBlock(block, 0x10, a, 2);
    AppendToBlock(block, 0xC4, b, 2);
    std::string_view stored;
    ASSERT_TRUE(FindInBlock(block, 0x10, stored));
    EXPECT_EQ(stored, EncodePostings(a, 2));
    ASSERT_TRUE(FindInBlock(block, 0xC4, stored));
    EXPECT_EQ(stored, EncodePostings(b, 2));
    // Keys below the first entry, between the two entries and above the last one.
    for (unsigned char absent : {0x00, 0x11, 0xFF}) {
        ASSERT_TRUE(FindInBlock(block, absent, stored));
        EXPECT_TRUE(stored.empty());
    }
    struct Case {
        const char* name;
        std::string block;
    } damaged[] = {
        {"empty", ""},
        {"out of order", std::string("\x10\x01\x00\x08\x01\x00", 6)},
        {"a gram twice", std::string("\x10\x01\x00\x10\x01\x00", 6)},
        {"a list of no bytes", std::string("\x10\x00\xC4\x01\x00", 5)},
        {"a list past the end", std::string("\x10\x09\x00", 3)},
        {"a length cut short", std::string("\x10\x80", 2)},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FindInBlock(c.block, 0xC4, stored));
    }
}

// A gram splits into Prefix = g >> 8, which picks its block, and its low byte, which picks its
// list inside the block.
TEST(GramPostings, EveryGramsRecordsComeOutInItsBlock) {
    TGramPostings postings;
    // Enough grams to fill many blocks; gram g is in the records that divide it, given twice (a record
    // names a gram as often as its text has it).
    const int32_t records = 60;
    const TGram low = 0xFFFFFF - 20000;
    std::vector<TGram> grams;
    for (int32_t r = 2; r < records; ++r) {
        grams.clear();
        // 20000 grams from 0xFFFFFF downward, each added twice; the expected lists hold each
        // record once, so repeats within a record must collapse.
        for (TGram g = 0xFFFFFF; g > low; --g)
            if (g % static_cast<TGram>(r) == 0) grams.insert(grams.end(), {g, g});
        postings.Add(r, grams);
    }
    EXPECT_GT(postings.Pairs(), 0u);
    std::vector<TGramBlock> blocks;
    // Drains with base 2, the same base the decode below uses.
    postings.Drain(2, blocks);
    EXPECT_TRUE(postings.Empty());
    ASSERT_FALSE(blocks.empty());
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_LT(blocks[i - 1].Prefix, blocks[i].Prefix);
    size_t checked = 0;
    for (TGram g = 0xFFFFFF; g > low; --g) {
        std::vector<int32_t> expected, back;
        for (int32_t r = 2; r < records; ++r)
            if (g % static_cast<TGram>(r) == 0) expected.push_back(r);
        const auto block = std::find_if(blocks.begin(), blocks.end(),
                                        [&](const TGramBlock& b) { return b.Prefix == g >> 8; });
        std::string_view stored;
        if (block != blocks.end()) {
            ASSERT_TRUE(FindInBlock(block->Lists, g & 0xFF, stored));
        }
        // A gram with no divisor from 2 to 59 must come back with no list at all.
        if (!stored.empty()) {
            // End 60 lies above every record added, so none is refused.
            ASSERT_TRUE(DecodePostings(stored, 2, records, back));
        }
        ASSERT_EQ(back, expected) << std::hex << g;
        checked += !expected.empty();
    }
    // Counts only grams that have at least one record.
    EXPECT_GT(checked, 10000u);
}
