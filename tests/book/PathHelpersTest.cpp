/*
 * Checks four string helpers against tables of inputs and expected results: in-place byte
 * replacement, the anchor after a page marker, the last segment of an address, and a lenient UTF-8
 * decoder that gives one UTF-16 unit per sequence. Each table row streams its input on failure, so
 * the failing row is named.
 */
#include "book/PathHelpers.h"

#include <gtest/gtest.h>

namespace {

// Replacing back with the swapped pair restores the original, so a doubled separator stays
// doubled: no byte is merged or dropped.
TEST(ReplaceChar, ReplacesEveryByte) {
    std::string empty;
    wdx::ReplaceChar(empty, '/', '\\');
    EXPECT_EQ(empty, "");
    std::string path = "/sub/dir//page.htm";
    wdx::ReplaceChar(path, '/', '\\');
    EXPECT_EQ(path, "\\sub\\dir\\\\page.htm");
    wdx::ReplaceChar(path, '\\', '/');
    EXPECT_EQ(path, "/sub/dir//page.htm");
}

// The rows expect the text after the first matched page marker, with the marker found without
// regard to case but the anchor cut from the address as written; an address with no matched
// marker, or one that ends at the marker, gives an empty anchor.
TEST(AnchorOf, TakesTheTextAfterThePageMarker) {
    struct Case {
        std::string address, anchor;
    };
    const Case cases[] = {
        {"Page.HTM#Top", "Top"},
        {"a.html#x#y", "x#y"},
        {"about:blank#n", "n"},
        {"ABOUT:Blank#Mixed", "Mixed"}, // found without case, cut from the address as given
        {"a.asp#n", ""},
        {"x.htm", ""},
        {"x.htm#", ""},
        {"wdx://reader/Sub/A.HtMl#Sec", "Sec"},
        {"a.htm#one.html#two", "one.html#two"},
        {"a.html#x.htm#y", "y"}, // ".htm#" is looked for first, wherever it is
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::AnchorOf(c.address), c.anchor) << c.address;
}

// A slash and a backslash both count as separators, whichever comes last; text with neither comes
// back whole.
TEST(UrlLastSegment, TakesTheTextAfterTheLastSeparator) {
    struct Case {
        std::string address, segment;
    };
    const Case cases[] = {
        {"wdx://reader/sub/page.htm", "page.htm"},
        {"wdx://reader/", ""},
        {"a\\b/c.gif", "c.gif"},
        {"a/b\\c.gif", "c.gif"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::UrlLastSegment(c.address), c.segment) << c.address;
}

// The odd rows follow from taking the lead's low four bits and six bits from each of the next two
// bytes: F0 9F 98 gives 0 << 12 | 0x1F << 6 | 0x18 = 0x07D8, and 80 80 80 gives 0.
TEST(Utf8ToWide, DecodesOneUnitPerSequenceLeniently) {
    struct Case {
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"\xE4\xB8\xAD", u"\u4E2D"},
        {"\xC3\xA9", u"\u00E9"},
        {"\x41\xE4\xB8", u"A"}, // a cut-off sequence is dropped
        {"ab\xC3", u"ab"},
        {"page.htm", u"page.htm"},
        {"\xE4\xB8\xAD\xE6\x96\x87/x", u"\u4E2D\u6587/x"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {std::string("\x80\x80\x80", 3), std::u16string(1, u'\0')}, // a continuation byte leads three bytes
        {"\xF0\x9F\x98\x80",
         std::u16string(1, char16_t(0x07D8))}, // a four-byte lead is read as three, the rest dropped
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::Utf8ToWide(c.bytes), c.wide) << c.bytes;
}

} // namespace
