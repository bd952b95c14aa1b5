/*
 * Tests for the paired simplified and traditional character tables and the converters built on
 * them. Index i in kSimplifiedChars pairs with index i in kTraditionalChars. Where one character
 * has two counterparts, the first row wins when converting. ConvertChineseScript works on GBK
 * bytes: direction 0 goes traditional to simplified, 1 goes the other way, and other values give
 * an empty result. TraditionalToSimplified and SimplifiedToTraditional take UTF-16 and return GBK,
 * while SimplifiedChar maps one UTF-16 unit.
 */
#include "common/ChineseScript.h"
#include "common/AnsiCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace wdx {
namespace {

std::u16string Simplified() {
    return std::u16string(kSimplifiedChars);
}
std::u16string Traditional() {
    return std::u16string(kTraditionalChars);
}

TEST(ChineseScriptTable, HasItsFixedSizeAndRows) {
    const std::u16string simp = Simplified(), trad = Traditional();
    // Both strings must be exactly kScriptTableSize units long, since pairing is by index.
    ASSERT_EQ(simp.size(), kScriptTableSize);
    ASSERT_EQ(trad.size(), kScriptTableSize);
    EXPECT_EQ(simp.substr(0, 6), u"锕皑蔼碍爱嗳");
    EXPECT_EQ(trad.substr(0, 6), u"錒皚藹礙愛噯");
    EXPECT_EQ(simp.substr(kScriptTableSize - 4), u"鳙鞒鞴齄");
    EXPECT_EQ(trad.substr(kScriptTableSize - 4), u"鱅鞽韝齇");
    // 冲 twice, 沖 first; 寧 twice, for 宁 first.
    const size_t first = simp.find(u'冲');
    ASSERT_NE(first, std::u16string::npos);
    EXPECT_EQ(trad[first], u'沖');
    // The second 冲 row maps to 衝, yet converting 冲 gives 沖, so the earlier row is the one used.
    const size_t second = simp.find(u'冲', first + 1);
    ASSERT_NE(second, std::u16string::npos);
    EXPECT_EQ(trad[second], u'衝');
    const size_t ning = trad.find(u'寧');
    ASSERT_NE(ning, std::u16string::npos);
    EXPECT_EQ(simp[ning], u'宁');
    EXPECT_EQ(simp[trad.find(u'寧', ning + 1)], u'甯');
}

TEST(ChineseScriptTable, PairsAreDistinctAndAllInGbk) {
    const std::u16string simp = Simplified(), trad = Traditional();
    for (size_t i = 0; i < kScriptTableSize; ++i) {
        // No row pairs a character with itself. Each side encodes to exactly two GBK bytes that
        // decode back to the same unit.
        ASSERT_NE(simp[i], trad[i]) << i;
        for (char16_t c : {simp[i], trad[i]}) {
            const std::string gbk = Utf16ToGbk(std::u16string(1, c));
            ASSERT_EQ(gbk.size(), 2u) << i;
            ASSERT_EQ(GbkToUtf16(gbk), std::u16string(1, c)) << i;
        }
    }
}

struct ConvertCase {
    const char* input; // UTF-8 here, GBK when converted
    int direction;
    const char* expected;
};

class ConvertChineseScriptCases : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertChineseScriptCases, Converts) {
    const ConvertCase& c = GetParam();
    // The input is converted to GBK before the call and the result back to UTF-8, so the rows can
    // be written as readable UTF-8 literals.
    EXPECT_EQ(GbkToUtf8(ConvertChineseScript(Utf8ToGbk(c.input), c.direction)), c.expected);
}

// Test names are built from the row index, because the UTF-8 inputs cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConvertChineseScriptCases,
    ::testing::Values(ConvertCase{"", 0, ""}, ConvertCase{"", 1, ""}, ConvertCase{"愛ABC", 0, "爱ABC"},
                      ConvertCase{"爱ABC", 1, "愛ABC"}, ConvertCase{"冲", 1, "沖"},
                      ConvertCase{"沖衝", 0, "冲冲"}, ConvertCase{"寧", 0, "宁"},
                      ConvertCase{"宁甯", 1, "寧寧"}, ConvertCase{"齄鞴", 1, "齇韝"},
                      // Characters without a counterpart, Latin text and digits pass unchanged.
                      ConvertCase{"中文 abc 123，。", 1, "中文 abc 123，。"},
                      ConvertCase{"愛國 著作", 0, "爱国 著作"}, ConvertCase{"爱国", 2, ""},
                      ConvertCase{"爱国", -1, ""}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ConvertChineseScript, CharacterOutsideGbkBecomesQuestionMark) {
    // A Thai letter outside GBK becomes one '?'. An emoji's surrogate pair becomes two, one per
    // unit.
    EXPECT_EQ(TraditionalToSimplified(u"\u0E01愛"), "?" + Utf8ToGbk("爱"));
    EXPECT_EQ(SimplifiedToTraditional(u"\U0001F600"), "??"); // each half of the pair on its own
}

TEST(SimplifiedChar, AgreesWithTheGbkConversionAndKeepsWhatGbkLacks) {
    // Every traditional character of the table, one by one, as the GBK path converts it.
    const std::u16string trad = Traditional();
    // For every traditional unit, SimplifiedChar encoded to GBK must equal the GBK path's result,
    // so both paths agree across the whole table, including the duplicate rows.
    for (char16_t unit : trad)
        ASSERT_EQ(Utf16ToGbk(std::u16string(1, SimplifiedChar(unit))),
                  TraditionalToSimplified(std::u16string_view(&unit, 1)))
            << static_cast<int>(unit);
    // Characters without a row are returned unchanged: ASCII, already simplified ones, and those
    // outside GBK.
    EXPECT_EQ(SimplifiedChar(u'爱'), u'爱');
    EXPECT_EQ(SimplifiedChar(u'A'), u'A');
    EXPECT_EQ(SimplifiedChar(u'\u0E01'), u'\u0E01'); // no "?" for a character outside GBK
}

} // namespace
} // namespace wdx
