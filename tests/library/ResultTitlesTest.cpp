/*
 * Tests TResultTitles, which tells apart search results that share a title. Every entry is added
 * before any is shown. A title found under several chapters gets " — chapter", one repeated within
 * a chapter also gets a letter A to Z, then a number from 27. A chapter that is empty or equal to
 * the title is left out.
 */
#include "library/ResultTitles.h"
#include "common/AnsiCodec.h"

#include <gtest/gtest.h>
#include <vector>

using namespace wdx;

namespace {

struct Entry {
    const char* Title;
    const char* Chapter;
};

std::vector<std::string> ShownTitles(const std::vector<Entry>& entries) {
    TResultTitles titles;
    std::vector<int> places;
    for (const Entry& e : entries)
        places.push_back(titles.Add(Utf8ToGbk(e.Title), Utf8ToGbk(e.Chapter)));
    std::vector<std::string> shown;
    for (size_t i = 0; i < entries.size(); ++i)
        shown.push_back(
            GbkToUtf8(titles.Shown(Utf8ToGbk(entries[i].Title), Utf8ToGbk(entries[i].Chapter), places[i])));
    return shown;
}

TEST(ResultTitles, SameTitlesAreToldApartByChapterThenByPlace) {
    EXPECT_EQ(
        ShownTitles({{"索引", "手册"}, {"索引", "手册"}, {"索引", "库参考"}, {"概述", "手册"}, {"索引", ""}}),
        (std::vector<std::string>{"索引 — 手册 (A)", "索引 — 手册 (B)", "索引 — 库参考", "概述", "索引"}));
    // A chapter of the same title says nothing; the 27th line of one title is numbered.
    std::vector<Entry> many(28, Entry{"Index", "Index"});
    const auto shown = ShownTitles(many);
    EXPECT_EQ(shown[0], "Index (A)");
    EXPECT_EQ(shown[25], "Index (Z)");
    EXPECT_EQ(shown[26], "Index (27)");
    EXPECT_EQ(ShownTitles({{"唯一", "章"}}), (std::vector<std::string>{"唯一"}));
}

} // namespace
