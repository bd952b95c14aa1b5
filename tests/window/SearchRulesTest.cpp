// The search rules without widgets: the key history, the web engines' addresses and the texts of the
// full-text search.
#include "window/SearchRules.h"

#include "common/AnsiCodec.h"
#include "support/GbkLiteral.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TEST(SearchHistoryTest, AddsAKeyOnceIgnoringLetterCase) {
    std::vector<std::string> items = {"Qt", G("中文")};
    struct Case {
        std::string key;
        bool added;
    };
    const Case cases[] = {
        {"qt", false},       {"QT", false},
        {G("中文"), false},  {"Qt ", true},        // blanks are part of the text compared
        {G("ＡＢＣ"), true}, {G("ａｂｃ"), false}, // full-width letters fold too
        {G("ΑΒΓ"), true},    {G("αβγ"), false},    // Greek
        {G("ДОМ"), true},    {G("дом"), false},    // Cyrillic
        {"q", true},         {"Q", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddSearchKey(items, c.key), c.added) << GbkToUtf8(c.key);
    EXPECT_EQ(items,
              (std::vector<std::string>{"Qt", G("中文"), "Qt ", G("ＡＢＣ"), G("ΑΒΓ"), G("ДОМ"), "q"}));
}

TEST(SearchHistoryTest, TrailBytesThatLookLikeLettersAreNotFolded) {
    // "僅" is 0x83 0x48 and "僪" is 0x83 0x68: only the trail byte differs, by the distance of 'H' to 'h'.
    std::vector<std::string> items = {"\x83\x48"};
    EXPECT_EQ(FindSearchKey(items, "\x83\x68"), -1);
    EXPECT_EQ(FindSearchKey(items, "\x83\x48"), 0);
    EXPECT_EQ(FindSearchKey({}, "a"), -1);
}

TEST(WebSearchTest, EachEngineGetsItsPathAndQueryKey) {
    EXPECT_EQ(WebSearchAddress(TSearchMode::Google, "qt"), "https://www.google.com/search?hl=zh-CN&q=qt");
    EXPECT_EQ(WebSearchAddress(TSearchMode::Bing, "qt"), "https://www.bing.com/search?q=qt");
    EXPECT_EQ(WebSearchAddress(TSearchMode::Baidu, G("中文")), "https://www.baidu.com/s?wd=" + G("中文"));
    EXPECT_EQ(WebSearchAddress(TSearchMode::Page, "qt"), "");
    EXPECT_EQ(WebSearchAddress(TSearchMode::FullText, "qt"), "");
}

TEST(WebSearchTest, CharactersThatWouldCutTheQueryAreEncoded) {
    EXPECT_EQ(WebSearchAddress(TSearchMode::Bing, "c++ & c# = 100%;"),
              "https://www.bing.com/search?q=c%2B%2B %26 c%23 %3D 100%25%3B");
}

TEST(FullSearchTextTest, ProgressAndEndTexts) {
    EXPECT_EQ(GbkToUtf8(FullSearchProgressText(G("中文"), 150, 1002, 7)),
              "正在搜索：中文, 150/1002，已找到：7个");
    EXPECT_EQ(GbkToUtf8(FullSearchEndText(" Key ", 0)), "搜索完毕： Key , 找到 0 类似文档.");
    EXPECT_EQ(FullSearchSuffix(" Key"), "?key= Key");
}

} // namespace
} // namespace wdx::test
