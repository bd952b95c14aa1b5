// The bookmark rules without widgets: the store's key per book, value names, cutting to 255 bytes,
// the anchor of a page and the address of an anchor.
#include "window/BookmarkRules.h"

#include "common/AnsiCodec.h"
#include "support/GbkLiteral.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TEST(BookmarkRulesTest, KeyIsTheBookNameWithoutFolderAndExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/u/books/Guide.wdx", "Software\\WDXReader3\\Guide"},
        {"/other/place/Guide.wdx", "Software\\WDXReader3\\Guide"},
        {"C:\\books\\a.b.wdx", "Software\\WDXReader3\\a.b"},
        {G("/书/小说.wdx"), "Software\\WDXReader3\\" + G("小说")},
        // A name that is only an extension never names the program's own key.
        {"/books/.wdx", "Software\\WDXReader3\\.wdx"},
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ(BookmarkKey(path), key) << path;
    EXPECT_EQ(BookNameValue(0), "BookName0");
    EXPECT_EQ(BookAnchorValue(12), "BookAnchor12");
}

TEST(BookmarkRulesTest, CutToShortStringNeverSplitsACharacter) {
    EXPECT_EQ(CutShortString(std::string(300, 'a')), std::string(255, 'a'));
    EXPECT_EQ(CutShortString(std::string(255, 'a')), std::string(255, 'a'));
    EXPECT_EQ(CutShortString(""), "");
    // 254 ASCII bytes and then a double-byte character: it would end at byte 256, so it goes.
    const std::string zh = G("中");
    EXPECT_EQ(CutShortString(std::string(254, 'a') + zh + "b"), std::string(254, 'a'));
    EXPECT_EQ(CutShortString(std::string(253, 'a') + zh + "b"), std::string(253, 'a') + zh);
    std::string chinese;
    for (int i = 0; i < 150; ++i)
        chinese += zh;
    EXPECT_EQ(CutShortString(chinese).size(), 254u);
}

TEST(BookmarkRulesTest, AnchorOfAPageAndAddressOfAnAnchor) {
    const std::pair<std::string, std::string> anchors[] = {
        {"wdx://reader/sub/two.htm", "sub/two.htm"},
        {"wdx://reader/three.htm?key=" + G("正文"), "three.htm"},
        {"wdx://reader/a.htm?x=1?key=k?key=j", "a.htm?x=1"},
        {"http://example.test/page?key=k", "http://example.test/page?key=k"},
        {"about:blank", "about:blank"},
    };
    for (const auto& [address, anchor] : anchors)
        EXPECT_EQ(BookmarkAnchor(address), anchor) << address;
    EXPECT_EQ(BookmarkAddress("sub/two.htm"), "wdx://reader/sub/two.htm");
    EXPECT_EQ(BookmarkAddress(""), "wdx://reader/");
    EXPECT_EQ(BookmarkAddress("http://example.test/p"), "http://example.test/p");
    EXPECT_TRUE(CanBookmark("sub/two.htm"));
    EXPECT_FALSE(CanBookmark(""));
    EXPECT_FALSE(CanBookmark("About:Blank"));
}

} // namespace
} // namespace wdx::test
