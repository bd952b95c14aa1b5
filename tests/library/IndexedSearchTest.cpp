// The indexed search reports exactly what reading every record reports: hits, progress and end, for a
// table of keys on a book made to trip it (GBK and UTF-8 pages, capitals, markup, keys that occur only
// across a character, unreadable records, records that are no text, resources).
#include "book/FullTextSearch.h"
#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"
#include "library/BookSearch.h"
#include "library/IndexedBook.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>

using namespace wdx;
using namespace wdx::test;

namespace {

// Typed keys as the terminal gives them (UTF-8), or raw GBK bytes.
struct Key {
    std::string Typed;
    bool Raw = false;
    std::string Gbk() const { return Raw ? Typed : Utf8ToGbk(Typed); }
};

const std::vector<Key>& KeyTable() {
    static const std::vector<Key> keys = {{"中"},
                                          {"形"},
                                          {"中文"},
                                          {"变形"},
                                          {"\xD0\xCE\xC4\xD7", true}, // only across characters
                                          {"荷塘月色"},
                                          {"曲曲折折"},
                                          {"稀有词"},
                                          {"稀有词rare"},
                                          {"h"},
                                          {"Ha"},
                                          {"HAY"},
                                          {"hays"},
                                          {"HaySt"},
                                          {"haysta"},
                                          {"HAYSTAC"},
                                          {"haystack"},
                                          {"haystackn"},
                                          {"HaystackNe"},
                                          {"haystackNee"},
                                          {"HAYSTACKneed"},
                                          {"<TABLE>"},
                                          {"</TD></TR>"},
                                          {"class=\"x\""},
                                          {"<p class"},
                                          {"\x81\x41XYZ", true},
                                          {"Axyz"}, // 丂 keeps its trail byte; "Axyz" only across it
                                          {"CAFé"},
                                          {"面。lotus"},
                                          {"zzqqxx"},
                                          {"无此词"},
                                          {"  HayStack\t"}};
    return keys;
}

} // namespace

TEST(IndexedSearch, KeyTableReportsWhatReadingEveryRecordReports) {
    Indexed x;
    ASSERT_NE(x.index, nullptr);
    for (const Key& k : KeyTable()) {
        const std::string key = k.Gbk();
        SCOPED_TRACE(k.Typed);
        const Reports linear = SearchToEnd(x.book, key, nullptr);
        for (unsigned threads : {1u, 3u}) {
            const Reports indexed = SearchToEnd(x.book, key, x.index.get(), threads);
            EXPECT_EQ(indexed.Lines, linear.Lines);
            EXPECT_EQ(indexed.Ticks, linear.Ticks);
            EXPECT_EQ(indexed.Ends, linear.Ends);
        }
        EXPECT_EQ(SearchBook(x.book.Reader(), *x.book.server.Items(), key, x.index.get()).size(),
                  linear.Lines.size());
    }
    // The traps have to tell something apart: the straddling keys are in the bytes, not in the text.
    EXPECT_TRUE(SearchToEnd(x.book, "\xD0\xCE\xC4\xD7", nullptr).Lines.empty());
    EXPECT_TRUE(SearchToEnd(x.book, "Axyz", nullptr).Lines.empty());
    EXPECT_FALSE(SearchToEnd(x.book, Utf8ToGbk("中文"), nullptr).Lines.empty());
    EXPECT_FALSE(SearchToEnd(x.book, "HAYSTACKneed", nullptr).Lines.empty());
}

TEST(IndexedSearch, TheIndexNarrowsLongKeysAndLeavesShortOnesToTheFullRead) {
    Indexed x;
    ASSERT_NE(x.index, nullptr);
    struct Case {
        Key key;
        std::optional<std::vector<int32_t>> candidates; // none: every record is read
    } cases[] = {
        {{"中"}, std::nullopt},     // one double-byte character
        {{"h"}, std::nullopt},      // one letter
        {{"Ha"}, std::nullopt},     // two letters
        {{"html"}, std::nullopt},   // in every record: reading them in order is as fast
        {{"稀有词"}, {{152, 203}}}, // the page, and the record that is no text
        {{"稀有词rare"}, {{152, 203}}},
        {{"zzqqxx"}, {{152}}},
        {{"CAFé"},
         {{152, 11, 31, 51, 71, 91, 111, 131, 151, 171, 191, 211, 231, 251, 271, 291, 311, 331, 351}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.Typed);
        TRecordCandidates got;
        const bool narrowed = x.index->Candidates(SearchKeyOf(FullSearchKey(c.key.Gbk())), got);
        ASSERT_EQ(narrowed, c.candidates.has_value());
        if (!narrowed) continue;
        std::vector<int32_t> expected = *c.candidates;
        std::sort(expected.begin(), expected.end());
        // Record 251 is unreadable: the index never saw its text.
        std::erase(expected, 251);
        EXPECT_EQ(got.Candidates, expected);
        EXPECT_EQ(got.Unreadable, (std::vector<int32_t>{50, 251}));
    }
}

TEST(IndexedSearch, KeyEditsDuringTheSearchTakeTheNewKeysCandidates) {
    Indexed x;
    ASSERT_NE(x.index, nullptr);
    const std::vector<std::function<std::optional<std::string>(int32_t)>> edits = {
        [](int32_t t) { return t == 100 ? std::optional<std::string>("HAYSTACK") : std::nullopt; },
        [](int32_t t) {
            return t == 150 ? std::optional(Utf8ToGbk("中")) : std::nullopt;
        }, // to the full read
        [](int32_t t) { return t == 200 ? std::optional(Utf8ToGbk("荷塘月色")) : std::nullopt; },
        [](int32_t t) { return std::optional<std::string>(t % 100 ? "<table>" : "haystackneedle"); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        const Reports linear = SearchToEnd(x.book, Utf8ToGbk("稀有词"), nullptr, 0, edits[i]);
        const Reports indexed = SearchToEnd(x.book, Utf8ToGbk("稀有词"), x.index.get(), 0, edits[i]);
        EXPECT_EQ(indexed.Lines, linear.Lines);
        EXPECT_EQ(indexed.Ticks, linear.Ticks);
        EXPECT_EQ(indexed.Ends, linear.Ends);
        EXPECT_FALSE(linear.Lines.empty());
    }
}
