#include "common/TextUtils.h"
#include "tests/common/RawIconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using wdx::test::Gbk;

namespace {

TEST(ExtractBetween, FindsTheFirstPairInOrder) {
    struct Case {
        std::string text, start, end, expected;
    };
    const Case cases[] = {
        {"<title>One</title><title>Two</title>", "<title>", "</title>", "One"},
        {"x</b>y<b>z", "<b>", "</b>", ""},    // end marker only before the start marker
        {"</b><b>z</b>", "<b>", "</b>", "z"}, // an early end marker is skipped
        {"<a></a>", "<a>", "</a>", ""},
        {"no markers", "<a>", "</a>", ""},
        {"<a>open", "<a>", "</a>", ""},
        {"", "<a>", "</a>", ""},
        {"<TITLE>x</TITLE>", "<title>", "</title>", ""}, // case-sensitive
        {"aXa", "a", "a", "X"},                          // same marker twice
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::ExtractBetween(c.text, c.start, c.end), c.expected) << c.text;
}

TEST(CutBetween, WalksThroughConsecutiveElements) {
    std::string text = "a<item>1</item>b<item>2</item>";
    EXPECT_EQ(wdx::CutBetween(text, "<item>", "</item>"), "1");
    EXPECT_EQ(text, "b<item>2</item>");
    EXPECT_EQ(wdx::CutBetween(text, "<item>", "</item>"), "2");
    EXPECT_EQ(text, "");
    EXPECT_EQ(wdx::CutBetween(text, "<item>", "</item>"), "");
    EXPECT_EQ(text, "");
}

TEST(CutBetween, LeavesTheTextAloneWhenAMarkerIsMissing) {
    for (std::string original : {"b", "<item>open", "</item>x<item>"}) {
        std::string text = original;
        EXPECT_EQ(wdx::CutBetween(text, "<item>", "</item>"), "");
        EXPECT_EQ(text, original);
    }
}

TEST(DefaultIfEmpty, OnlyEmptyTextIsReplaced) {
    EXPECT_EQ(wdx::DefaultIfEmpty("", "none"), "none");
    EXPECT_EQ(wdx::DefaultIfEmpty(" ", "none"), " ");
    EXPECT_EQ(wdx::DefaultIfEmpty("x", ""), "x");
}

TEST(TrimBlanks, RemovesBlanksAndControlsAtBothEndsOnly) {
    EXPECT_EQ(wdx::TrimBlanks(" \t key words\r\n"), "key words");
    EXPECT_EQ(wdx::TrimBlanks("   "), "");
    EXPECT_EQ(wdx::TrimBlanks(Gbk(" 中文 ")), Gbk("中文"));
}

TEST(ReplaceAllNoCase, IgnoresAsciiCase) {
    EXPECT_EQ(wdx::ReplaceAllNoCase("Key key KEY kEy", "key", "<b>"), "<b> <b> <b> <b>");
    EXPECT_EQ(wdx::ReplaceAllNoCase("aAa", "a", "aa"), "aaaaaa"); // the replacement is not searched again
    EXPECT_EQ(wdx::ReplaceAllNoCase("aaa", "aa", "b"), "ba");
    EXPECT_EQ(wdx::ReplaceAllNoCase("text", "", "x"), "text");
    EXPECT_EQ(wdx::ReplaceAllNoCase("", "a", "x"), "");
}

TEST(ReplaceAllNoCase, NeverMatchesInsideADoubleByteCharacter) {
    const std::string shang = Gbk("丄"); // 81 41: trail byte 'A'
    const std::string zhongwen = Gbk("中文");
    EXPECT_EQ(wdx::ReplaceAllNoCase(shang + "a" + shang + "A", "a", "#"), shang + "#" + shang + "#");
    EXPECT_EQ(wdx::ReplaceAllNoCase(Gbk("乤"), "A", "#"), Gbk("乤"));     // 81 61
    EXPECT_EQ(wdx::ReplaceAllNoCase(zhongwen, Gbk("形"), "#"), zhongwen); // D0 CE straddles two characters
    EXPECT_EQ(wdx::ReplaceAllNoCase(zhongwen + "Key", zhongwen + "KEY", "#"), "#");
    EXPECT_EQ(wdx::ReplaceAllNoCase("x" + Gbk("丄") + "y", Gbk("丄"), "[]"), "x[]y");
}

TEST(UrlDecode, DecodesEscapesToBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a%41%zzb", "aAb"},
        {"a%4", std::string("a\x04")},
        {"%E4%B8%AD", "\xE4\xB8\xAD"},
        {"%d6%d0", "\xD6\xD0"},
        {"a+b%20c", "a+b c"},
        {"% 4x", std::string("\x04x")}, // blanks around the digits are ignored
        {"%%41", "1"},                  // "%4" is no number; the walk resumes after it
        {"100%", "100"},
        {"%00z", std::string("\0z", 2)},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::UrlDecode(c.in), c.out) << c.in;
}

TEST(FileNameWithoutExt, DropsFolderAndExtension) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"C:\\Books\\Guide.wdx", "Guide"},
        {"/home/u/a.b.wdx", "a.b"},
        {"noext", "noext"},
        {"dir.d/file", "file"},
        {"c:file.txt", "file"},
        {"folder/", ""},
        {".hidden", ""},
        {"", ""},
        {"d\\" + Gbk("乗") + ".wdx", Gbk("乗")}, // 81 5C: the trail byte is not a folder delimiter
        {Gbk("中文") + "/" + Gbk("丄") + ".htm", Gbk("丄")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::FileNameWithoutExt(c.in), c.out) << c.in;
}

TEST(TruncateText, CutsWithoutSplittingDoubleByteCharacters) {
    std::string tenChinese;
    for (int i = 0; i < 10; ++i)
        tenChinese += Gbk("中");
    const std::string eightChinese = tenChinese.substr(0, 16);
    const std::string twenty(20, 'x');
    struct Case {
        std::string text;
        int count;
        std::string expected;
    };
    const Case cases[] = {
        {twenty, 16, twenty.substr(0, 16) + ".."},
        {tenChinese, 16, tenChinese.substr(0, 18) + ".."},           // one character more than asked
        {std::string(16, 'x'), 16, std::string(16, 'x')},            // exactly the count: whole
        {eightChinese, 16, eightChinese},                            // ends on a double-byte character
        {"a" + tenChinese, 4, "a" + tenChinese.substr(0, 4) + ".."}, // two bytes more than asked
        {Gbk("中文形"), 4, Gbk("中文形")},                           // the last character completes the text
        {"abc\x81", 2, "ab.."},
        {"abc\x81", 3, "abc.."},
        {"abc\x81", 4, "abc\x81"}, // a lead byte at the end is kept whole
        {"abcdef", 0, "ab.."},     // at least one step is always taken
        {"ab", 1, "ab"},
        {"x", 5, "x"},
        {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::TruncateText(c.text, c.count, ".."), c.expected) << c.text << " / " << c.count;
}

TEST(TruncateText, NeverReadsPastTheEnd) {
    // An exactly sized buffer without a terminator, so a read one byte too far is caught.
    const std::string eightChinese = Gbk("中文中文中文中文");
    const auto buffer = std::make_unique<char[]>(eightChinese.size());
    std::copy(eightChinese.begin(), eightChinese.end(), buffer.get());
    const std::string_view view(buffer.get(), eightChinese.size());
    for (int count : {15, 16, 17, 40})
        EXPECT_EQ(wdx::TruncateText(view, count, ".."), eightChinese) << count;
}

TEST(TextToHtml, EscapesInOrder) {
    EXPECT_EQ(wdx::TextToHtml("a<b \r\n"), "a&lt;b&nbsp;<p>");
    EXPECT_EQ(wdx::TextToHtml("<>"), "&lt;&gt;");
    EXPECT_EQ(wdx::TextToHtml("1\r\r\n2\n3"), "1\r<p>2\n3");
    EXPECT_EQ(wdx::TextToHtml("x &amp;"), "x&nbsp;&amp;");
    EXPECT_EQ(wdx::TextToHtml(""), "");
}

TEST(HtmlEscape, EscapesMarkupAndQuotesAndKeepsGbk) {
    EXPECT_EQ(wdx::HtmlEscape("x\"><img src=x onerror='f()'>&"),
              "x&quot;&gt;&lt;img src=x onerror=&#39;f()&#39;&gt;&amp;");
    // "\xB5\x5C" is one GBK character whose trail byte is a backslash: kept as it is.
    EXPECT_EQ(wdx::HtmlEscape("\xB5\x5C\xD6\xD0.wdx"), "\xB5\x5C\xD6\xD0.wdx");
    EXPECT_EQ(wdx::HtmlEscape(""), "");
}

} // namespace
