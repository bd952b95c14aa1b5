#include "book/Snippet.h"
#include "common/AnsiCodec.h"

#include <gtest/gtest.h>

using namespace wdx;

namespace {

const std::string kUtf8Head = "<html><head><meta charset=\"utf-8\"><title>标题里的龙井</title>";

struct SnippetCase {
    const char* Name;
    std::string Page; // as stored: GBK unless it declares UTF-8
    const char* Key;  // UTF-8, as typed
    bool Fold;
    size_t Context;
    const char* Line; // UTF-8, the hit between [ and ]
};

void PrintTo(const SnippetCase& c, std::ostream* os) {
    *os << c.Name;
}

class Snippets : public testing::TestWithParam<SnippetCase> {};

TEST_P(Snippets, ShowTheKeyInItsText) {
    const SnippetCase& c = GetParam();
    const TSearchKey key = SearchKeyOf(FullSearchKey(Utf8ToGbk(c.Key)), c.Fold);
    EXPECT_EQ(SnippetLine(MakeSnippet(c.Page, key, c.Context), "[", "]"), c.Line);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Snippets,
    testing::Values(
        // Markup, scripts, styles and the title are no text; inline tags join words, others part them.
        SnippetCase{"Utf8Markup",
                    kUtf8Head +
                        "<style>p{}</style></head><body><p>西湖<b>龙井</b>茶</p><script>var 龙井;</script>"
                        "<p>产于杭州</p></body></html>",
                    "龙井", false, 30, "西湖[龙井]茶 产于杭州"},
        // The same page in GBK, with a character reference and runs of blanks.
        SnippetCase{"GbkReferences", Utf8ToGbk("<p>西湖&nbsp;&amp;\n\n  龙井&lt;茶&gt;</p>"), "龙井", false,
                    30, "西湖 & [龙井]<茶>"},
        // Cut with "…" on both sides; every further place is counted.
        SnippetCase{"ContextAndCount", Utf8ToGbk("一二三四五六七八九十龙井甲乙丙丁戊己庚辛龙井壬癸龙井"),
                    "龙井", false, 3, "…八九十[龙井]甲乙丙… 等 3 处"},
        // ASCII letters alike, the page's own letters shown; a GBK trail byte that is a letter is no hit.
        SnippetCase{"LettersAlike",
                    std::string("\x81\x41"
                                "bc Abc aBC"),
                    "abc", false, 30, "丄bc [Abc] aBC 等 2 处"},
        // Both scripts alike when folded; exactly as written otherwise.
        SnippetCase{"Folded", kUtf8Head + "</head><body>說到龍井，還有龙井。</body>", "龙井", true, 30,
                    "說到[龍井]，還有龙井。 等 2 处"},
        SnippetCase{"FoldedTraditionalKey", Utf8ToGbk("<p>说到龙井</p>"), "龍井", true, 30, "说到[龙井]"},
        SnippetCase{"Exact", kUtf8Head + "</head><body>說到龍井，還有龙井。</body>", "龙井", false, 30,
                    "說到龍井，還有[龙井]。"},
        // A key only in markup: the text's start, nothing marked.
        SnippetCase{"OnlyInMarkup", Utf8ToGbk("<a href=\"longjing.htm\">西湖</a>"), "longjing", false, 30,
                    "西湖"},
        // A stray "<" is text; an unclosed script ends the text.
        SnippetCase{"StrayBracket", std::string("a < b and key <script>key"), "key", false, 30,
                    "a < b and [key]"}),
    [](const testing::TestParamInfo<SnippetCase>& info) { return std::string(info.param.Name); });

TEST(PageText, LeavesOutCommentsAndDeclarations) {
    EXPECT_EQ(
        PageTextUtf8(Utf8ToGbk("<!DOCTYPE html><!-- 注释 --><html><body>正文<br/>第二行</body></html>")),
        "正文 第二行");
}

} // namespace
