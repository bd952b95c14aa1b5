#include "common/AnsiCodec.h"
#include "tests/common/RawIconv.h"

#include <gtest/gtest.h>

#include <algorithm>

using wdx::test::Gbk;

namespace {

// 丄 = 81 41, 乤 = 81 61, 侫 = 82 41, 乗 = 81 5C: trail bytes that read as 'A', 'a' and '\'.
constexpr const char* kTrailLetters = "丄乤侫乗";

std::u16string U16(std::string_view utf8) {
    const std::string bytes = wdx::test::RawIconv("UTF-16LE", "UTF-8", utf8);
    std::u16string result;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        result += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        static_cast<unsigned char>(bytes[i + 1]) << 8);
    return result;
}

TEST(AnsiCodec, RoundTripsValidText) {
    const char* samples[] = {
        "", "plain ASCII 123", "中文", "啊", kTrailLetters, "混合 Mixed 文本€ <p>", "\xe2\x80\x94"};
    for (const char* utf8 : samples) {
        SCOPED_TRACE(utf8);
        const std::string gbk = Gbk(utf8);
        EXPECT_EQ(wdx::Utf8ToGbk(utf8), gbk);
        EXPECT_EQ(wdx::GbkToUtf8(gbk), utf8);
        const std::u16string utf16 = wdx::GbkToUtf16(gbk);
        EXPECT_EQ(utf16, U16(utf8));
        EXPECT_EQ(wdx::Utf16ToGbk(utf16), gbk);
    }
    EXPECT_EQ(wdx::GbkToUtf16(Gbk("中文A")), u"中文A");
}

TEST(AnsiCodec, KeepsEmbeddedNulBytes) {
    const std::string text("a\0b", 3);
    EXPECT_EQ(wdx::GbkToUtf8(text), text);
    EXPECT_EQ(wdx::Utf8ToGbk(text), text);
    EXPECT_EQ(wdx::GbkToUtf16(text), std::u16string(u"a\0b", 3));
}

TEST(AnsiCodec, BadGbkBecomesQuestionMarksAndTheRestSurvives) {
    struct Case {
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a?b"},             // never a GBK byte
        {"\xB0<b", "?<b"},   // lead byte without a trail: '<' is kept
        {"\xAA\xA1x", "?x"}, // unassigned double-byte code: one '?'
        {"ab\xB0", "ab?"},   // lead byte cut off at the end
        {Gbk("中") + "\xFF\xFF" + Gbk("文"), "中??文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(wdx::GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(wdx::GbkToUtf16(c.gbk), U16(c.utf8));
    }
}

TEST(AnsiCodec, BadOrUnmappableUtf8BecomesOneQuestionMarkPerCharacter) {
    struct Case {
        std::string utf8;
        std::string gbk;
    };
    const Case cases[] = {
        {"a\xC3(b", "a?(b"},   // broken two-byte sequence
        {"ab\xE4\xB8", "ab?"}, // sequence cut off at the end
        {"\xC0\xAF", "??"},    // overlong encoding of '/'
        {"a\xF0\x9F\x98\x80"
         "b",
         "a?b"}, // emoji: valid, not in GBK
        {"\xE0\xB8\x81"
         "x",
         "?x"}, // Thai letter: valid, not in GBK
        {"\xED\xA0\x80"
         "x",
         "???x"}, // encoded surrogate is not UTF-8
        {"中\xFF文", Gbk("中") + "?" + Gbk("文")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(wdx::Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(AnsiCodec, BadUtf16BecomesQuestionMarks) {
    EXPECT_EQ(wdx::Utf16ToGbk(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b"); // lone high surrogate
    EXPECT_EQ(wdx::Utf16ToGbk(std::u16string(u"a") + char16_t(0xDC00)), "a?");         // lone low surrogate
    EXPECT_EQ(wdx::Utf16ToGbk(u"x\U0001F600y"), "x?y");                                // pair outside GBK
    EXPECT_EQ(wdx::Utf16ToGbk(u"中\u0E01文"), Gbk("中") + "?" + Gbk("文"));
}

TEST(AnsiCodec, GarbageOfEveryByteValueEnds) {
    std::string garbage;
    for (int round = 0; round < 64; ++round)
        for (int b = 0x80; b <= 0xFF; ++b)
            garbage += static_cast<char>(b);
    const std::string gbk = wdx::Utf8ToGbk(garbage);
    EXPECT_EQ(gbk, std::string(garbage.size(), '?')); // no byte 0x80..0xFF starts a valid UTF-8 sequence here
    // As GBK the same bytes are a mix of characters and faults; the result must be whole, valid UTF-8.
    const std::string utf8 = wdx::GbkToUtf8(garbage);
    EXPECT_NO_THROW(U16(utf8));
    EXPECT_NE(utf8.find('?'), std::string::npos);
    EXPECT_EQ(utf8.substr(utf8.size() - 1), "?"); // the final 0xFF
    EXPECT_EQ(wdx::GbkToUtf16(garbage), U16(utf8));
}

TEST(AnsiCodec, LongTextWithAFaultInTheMiddle) {
    // Longer than any internal buffer, so the conversion must resume after filling it.
    std::string utf8;
    for (int i = 0; i < 5000; ++i)
        utf8 += "中文啊丄";
    const std::string half = utf8.substr(0, utf8.size() / 2);
    const std::string gbkHalf = Gbk(half);
    const std::string gbk = gbkHalf + "\xFF" + gbkHalf;
    EXPECT_EQ(wdx::GbkToUtf8(gbk), half + "?" + half);
    EXPECT_EQ(wdx::Utf8ToGbk(half + "\xFF" + half), gbk.substr(0, gbkHalf.size()) + "?" + gbkHalf);
    EXPECT_EQ(wdx::Utf16ToGbk(wdx::GbkToUtf16(gbk)), gbkHalf + "?" + gbkHalf);
}

TEST(AnsiLowerCase, LowersAsciiLettersOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string trail = Gbk(kTrailLetters);
    const Case cases[] = {
        {"", ""},
        {"ABC xyz 123 <P>", "abc xyz 123 <p>"},
        {trail, trail}, // 'A' trail bytes stay
        {trail + "AZ" + Gbk("中文") + "Q", trail + "az" + Gbk("中文") + "q"},
        {"A" + Gbk("侫") + "A", "a" + Gbk("侫") + "a"},
        {"A\x81", "a\x81"}, // lead byte at the very end
        {"\x81\x7F"
         "A",
         "\x81\x7F"
         "a"}, // 0x7F is no trail: 'A' is a letter of its own
        // Runs of eight single-byte characters and more, with the neighbours of 'A' and 'Z' and a trail 'A'
        // right after such a run.
        {"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[`az{\x7F", "@abcdefghijklmnopqrstuvwxyz[`az{\x7F"},
        {"ABCDEFGH\x81"
         "ABCDEFGHI" +
             trail + "ABCDEFGHIJ",
         "abcdefgh\x81"
         "Abcdefghi" +
             trail + "abcdefghij"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::AnsiLowerCase(c.in), c.out) << c.in;
}

TEST(AnsiPos, NeverMatchesOnATrailByte) {
    const size_t none = std::string::npos;
    const std::string shang = Gbk("丄"); // 81 41
    struct Case {
        std::string haystack;
        std::string needle;
        size_t from;
        size_t expected;
    };
    const Case cases[] = {
        {shang, "A", 0, none},
        {shang + "A", "A", 0, 2},
        {shang + "A" + shang + "A", "A", 1, 2}, // start inside a character
        {shang + "A" + shang + "A", "A", 3, 5},
        {Gbk("乤"), "a", 0, none},
        {Gbk("中文"), Gbk("形"), 0, none}, // D6 D0 CE C4 holds D0 CE across two characters
        {Gbk("中文形"), Gbk("形"), 0, 4},
        {Gbk("乗") + "\\x", "\\", 0, 2}, // 0x5C as trail and as a real backslash
        {"abc", "", 0, none},
        {"abc", "c", 3, none},
        {"abc", "c", 99, none},
        {"abcabc", "bc", 2, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wdx::AnsiPos(c.haystack, c.needle, c.from), c.expected)
            << "needle " << c.needle << " from " << c.from;
}

TEST(AnsiPos, FindsEveryOccurrenceInALongText) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += Gbk("丄") + "A";
    size_t count = 0;
    for (size_t pos = wdx::AnsiPos(text, "A"); pos != std::string::npos;
         pos = wdx::AnsiPos(text, "A", pos + 1)) {
        EXPECT_EQ(pos % 3, 2u);
        ++count;
    }
    EXPECT_EQ(count, 1000u);
}

} // namespace
