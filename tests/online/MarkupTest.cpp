/*
 * Tests the markup helpers. ScriptsToComments turns script elements into comment markers;
 * HtmlToText reduces a page to its visible text, with block elements on CRLF-separated lines, and
 * must survive hostile input. SerializedXml gives back only a well-formed document and must not
 * load external entities.
 */
#include "online/Markup.h"
#include "OnlineTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TEST(ScriptsToComments, MixedCaseTagsBecomeCommentMarkers) {
    // Tag names match in any case. The opening tag's name becomes "<!--" and its attributes stay,
    // and the closing tag becomes "-->", so a bare SCRIPT tag turns into "<!-->".
    EXPECT_EQ(ScriptsToComments("a<ScRiPt type=\"x\">go()</sCRIPT>b<SCRIPT>x</script>c"),
              "a<!-- type=\"x\">go()-->b<!-->x-->c");
}

TEST(HtmlToText, ScriptsAreCommentedOut) {
    EXPECT_EQ(
        HtmlToText("<body>a<ScRiPt Type=\"text/javascript\">document.write('b')</SCRIPT>c</body>", false),
        "ac");
}

TEST(HtmlToText, RootTextWithBlocksOnTheirOwnLines) {
    const std::string page =
        Gbk("<html><head><title>标题</title><style>p{}</style></head><body>"
            "<p>第一  段</p><div>two\n <b>three</b></div>x<br>y"
            "<table><tr><td>c1</td><td>c2</td></tr></table><pre>a  b\nc</pre></body></html>");
    // Trace: title and style give nothing, and runs of blanks collapse ("第一  段" keeps one space).
    // The div's newline folds into one space, br and each block start a new line, and table cells
    // of a row are joined by a space. Inside pre the double space stays and its newline becomes
    // CRLF.
    EXPECT_EQ(HtmlToText(page, false), Gbk("第一 段\r\ntwo three\r\nx\r\ny\r\nc1 c2\r\na  b\r\nc"));
}

TEST(HtmlToText, NewsDocumentCarriedAsVisibleText) {
    const std::string page = "<html><body>\n<p>&lt;!-- 1 --&gt;</p><p>[[ZareVirEve</p>"
                             "<p>[[FRESS&lt;item&gt;&lt;id&gt;1&lt;/id&gt;&lt;/item&gt;]]</p></body></html>";
    // The entities decode back into the literal comment and item tags, so the result reads as the
    // lines of a news document.
    EXPECT_EQ(HtmlToText(page, false), "<!-- 1 -->\r\n[[ZareVirEve\r\n[[FRESS<item><id>1</id></item>]]");
}

TEST(HtmlToText, AsHtmlEscapesTheText) {
    EXPECT_EQ(HtmlToText("<p>&lt;b&gt;</p>", true), "&lt;b&gt;");
}

TEST(HtmlToText, HostileInputNeverCrashes) {
    std::string nested, deep;
    for (int i = 0; i < 100; ++i)
        nested += "<div><span>";
    // At a nesting depth of 100 the text is still found.
    EXPECT_EQ(HtmlToText(nested + "end", false), "end");
    for (int i = 0; i < 100000; ++i)
        deep += "<div><span>";
    HtmlToText(deep + "end", false); // the parser gives up at its depth limit; the walk has none
    std::string noise;
    for (int i = 0; i < 70000; ++i)
        noise += static_cast<char>((i * 7919) & 0xFF);
    HtmlToText(noise, false);
    // Nine bytes, NULs included, so the string is not cut at the first NUL.
    HtmlToText(std::string("\0<p>\0</p>", 9), false);
    EXPECT_EQ(HtmlToText("", false), "");
    EXPECT_FALSE(LoadHtmlDocument(""));
}

TEST(SerializedXml, WellFormedOnly) {
    // A declaration line comes first and a newline ends the output; a missing end tag or empty
    // input gives an empty string.
    EXPECT_EQ(SerializedXml("<a><b>1</b></a>"), "<?xml version=\"1.0\"?>\n<a><b>1</b></a>\n");
    EXPECT_EQ(SerializedXml("<a><b>1</a>"), "");
    EXPECT_EQ(SerializedXml(""), "");
}

TEST(SerializedXml, ExternalEntitiesAreNotLoaded) {
    TempDir dir;
    const std::string file = dir.Write("secret.txt", "top-secret");
    const std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + file + "\">]><r>&x;</r>";
    // The file holds known text, so finding it would mean the entity was loaded.
    EXPECT_EQ(SerializedXml(xml).find("top-secret"), std::string::npos);
}

} // namespace
} // namespace wdx::test
