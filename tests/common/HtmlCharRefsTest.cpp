#include "common/HtmlCharRefs.h"
#include "tests/common/RawIconv.h"

#include <gtest/gtest.h>

using wdx::test::Gbk;

namespace {

// Text in, text out, written in UTF-8; the GBK form gets and gives the same text in GBK where GBK can
// hold it, `gbk` otherwise.
struct Case {
    std::string in, utf8, gbk;
};

const Case kCases[] = {
    {"About these documents &#8212; Python 3.11.2", "About these documents — Python 3.11.2", ""},
    {"a &#x2014; b &#X2014; c &#8212 d", "a — b — c — d", ""}, // hex either case; ";" may be left out
    {"&mdash;&ndash;&hellip;&lsquo;x&rsquo;&ldquo;y&rdquo;", "—–…‘x’“y”", ""},
    {"&amp;lt; &lt;b&gt; &quot;q&quot; &apos;", "&lt; <b> \"q\" '", ""}, // decoded once only
    {"&middot;&times;&divide;&deg;&plusmn;&sect;", "·×÷°±§", ""},
    {"&Eacute;cole &eacute;t&eacute; &Uuml;ber &szlig; &yuml;", "École été Über ß ÿ", "?cole été ?ber ? ?"},
    {"&Alpha;&omega;&sigmaf;&Sigma;", "ΑωςΣ", "Αω?Σ"},
    {"&copy;&reg;&trade;&euro;&pound;&yen;&cent;&laquo;&raquo;&bull;&para;&nbsp;", "©®™€£¥¢«»•¶\u00A0",
     "???\u20AC??????? "}, // a non-breaking space becomes a space in GBK
    {"&#150;&#151;&#146;&#128;", "–—’€", ""}, // 128..159 as Windows-1252
    {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD", "????"},
    {"&#x1F600;", "\U0001F600", "?"},
    {"中文&mdash;标题", "中文—标题", ""},
    // Not references: kept byte for byte.
    {"AT&T &amp &unknown; &EACUTE; &#; &#x; &; & x &#xZ", "AT&T &amp &unknown; &EACUTE; &#; &#x; &; & x &#xZ",
     ""},
};

TEST(HtmlCharRefs, DecodesIntoUtf8AndIntoGbk) {
    for (const Case& c : kCases) {
        EXPECT_EQ(wdx::DecodeCharRefsUtf8(c.in), c.utf8) << c.in;
        const std::string expectedGbk = c.gbk.empty() ? Gbk(c.utf8) : Gbk(c.gbk);
        EXPECT_EQ(wdx::DecodeCharRefsGbk(Gbk(c.in)), expectedGbk) << c.in;
    }
}

TEST(HtmlCharRefs, GbkBytesAroundAReferenceStayAsTheyAre) {
    // 丂 is 81 40 and its trail byte is '@'; a stray lead byte before "&" and one at the end are kept.
    const std::string text = "\x81\x40&amp;\x81&lt;\x81";
    EXPECT_EQ(wdx::DecodeCharRefsGbk(text), "\x81\x40&\x81<\x81");
}

} // namespace
