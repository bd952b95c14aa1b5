// The generated home page and properties page: exact texts, row placement and order, shortening,
// escaped values, and how the real engine lays the home page out.
#include "window/HomePage.h"

#include "book/BookWriter.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/TextUtils.h"
#include "webview/WebDocument.h"
#include "webview/WebTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wdx::test {
namespace {

// Puts "\r\n" between lines but not after the last one, so {"a","b"} gives "a\r\nb" and an empty
// list gives "". This matches the page's own line breaks.
std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// The exact opening markup of each history table, including its double space. HistoryTable finds
// the book and web tables by this string.
const std::string kTableStart = "<br><table width=\"100%\"  style=\"font-size:13px;\" border=0>";

// Content of the book table (column 0) or the web table (column 1) of a home page.
std::string HistoryTable(const std::string& page, int column) {
    // The first match is the book table. Column 1 searches again from at + 1 so the same match is
    // not found twice, and any other column value reads the first table.
    size_t at = page.find(kTableStart);
    if (column == 1 && at != std::string::npos) at = page.find(kTableStart, at + 1);
    // "<missing>" can never equal an expected "" or a found link, so a page without the table
    // fails its check instead of passing as empty.
    if (at == std::string::npos) return "<missing>";
    at += kTableStart.size();
    // If no "</table>" follows, find gives npos and the length wraps to a huge number, so substr
    // returns the rest of the page.
    return page.substr(at, page.find("</table>", at) - at);
}

// The addresses of the "open://|...|" links in a piece of page, in order.
std::vector<std::string> OpenLinks(const std::string& html) {
    // Only the uppercase "HREF" of the open links matches. The lowercase "href" of the commnet
    // links is left out, so a book row yields just its path.
    std::vector<std::string> links;
    const std::string marker = "HREF=\"open://|";
    for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at)) {
        at += marker.size();
        links.push_back(html.substr(at, html.find("|\"", at) - at));
    }
    return links;
}

// The book is given first and the URL second, yet each lands in its own column. The names and
// links are written in UTF-8 here and converted to GBK for the call.
TEST(HomePageHtmlTest, SmallHistoryGivesTheExactPage) {
    THomePageLinks links;
    links.ResourceUrl = "http://res.test/more";
    links.HomeUrl = "http://home.test";
    links.MakerName = Gbk("书友");
    const std::string book = Gbk("/home/user/书/小说.wdx");
    const std::string page = HomePageHtml({book, "http://www.example.com/a"}, links);

    const std::string expected = JoinCrLf({
        "<html><head><title>首页</title>",
        "</head><body style=\"margin-top:0px; font-size:13px;background:;BORDER: #CEDBFF 1px "
        "solid;LINE-HEIGHT:120%;\">",
        "<table border=0 width=\"100%\" align=\"center\">",
        "<tr><td valign=\"top\">",
        "<table width=\"100%\" border=0 style=\"font-size:11px;\"><tr><td align=\"left\">",
        "<A href=\"http://res.test/more\" style=\"font-size:14px\">更多资源</a>&nbsp;&nbsp;",
        "<A href=\"http://home.test\" style=\"font-size:14px\">书友主页</a></td>",
        "<td align=\"right\"><A href=\"open:(help)\">帮助</a></td>",
        "</tr></table></td> </tr> <tr><td><BR><BR>",
        "<table width=\"80%\" style=\"font-size:12px;\" align=\"center\" border=0>",
        "<tr><td valign=\"top\" align=\"Left\"><a href=\"open:(wdx)\" "
        "title=\"单击这里，打开WDX文件\"><b>打开文档<b>"
        "</a><BR><BR></td></tr>",
        "<tr><td valign=\"top\" align=\"Left\"><b>WDX文件历史记录：",
        "<a href=\"clear:(wdx)\" title=\"清空文件历史记录\">清空</a>",
        "<br><table width=\"100%\"  style=\"font-size:13px;\" border=0>"
        "<tr><td><A  HREF=\"open://|/home/user/书/小说.wdx|\" title=\"/home/user/书/小说.wdx\">小说.wdx </a> "
        "&nbsp;&nbsp;&nbsp;&nbsp;<a href=\"commnet://|/home/user/书/小说.wdx|\" "
        "title=\"对[小说.wdx]文档的评论\">"
        "评论</a></td> </tr></table></td>",
        "<td valign=\"top\" align=\"Left\"><b>浏览器历史记录：<b>  ",
        "<a href=\"clear:(url)\" title=\"清空浏览器历史记录\">清空</a>",
        "<br><table width=\"100%\"  style=\"font-size:13px;\" border=0>"
        "<tr><td><A  HREF=\"open://|http://www.example.com/a|\" title=\"http://www.example.com/a\">"
        "http://www.example.com/a </a></td> </tr></table> </td> </tr>",
        "</td></tr></table></td> </tr>",
        "</table></body></html>",
    });
    // Converting the page back to UTF-8 lets the expected text be written readably. The next line
    // checks that the raw bytes themselves are GBK.
    EXPECT_EQ(GbkToUtf8(page), expected);
    EXPECT_EQ(page, Utf8ToGbk(expected)); // GBK bytes, not UTF-8
}

TEST(HomePageHtmlTest, DefaultLinksNameTheMaker) {
    // With no links argument the page falls back to its default resource address, home address and
    // maker name.
    const std::string page = GbkToUtf8(HomePageHtml({}));
    EXPECT_NE(page.find("<A href=\"http://www.wdxreader.example/res\" style=\"font-size:14px\">更多资源</a>"
                        "&nbsp;&nbsp;\r\n<A href=\"http://www.wdxreader.example\" style=\"font-size:14px\">"
                        "WDXReader主页</a></td>\r\n"),
              std::string::npos)
        << page;
}

TEST(HomePageHtmlTest, EmptyHistoryKeepsBothHeadingsWithEmptyTables) {
    const std::string page = HomePageHtml({});
    const std::string utf8 = GbkToUtf8(page);
    EXPECT_NE(utf8.find("WDX文件历史记录："), std::string::npos);
    EXPECT_NE(utf8.find("浏览器历史记录："), std::string::npos);
    // Both tables are still emitted with nothing between their start and "</table>", so "" here is
    // distinct from "<missing>".
    EXPECT_EQ(HistoryTable(page, 0), "");
    EXPECT_EQ(HistoryTable(page, 1), "");
    // 19 lines, no line break after the last.
    size_t breaks = 0;
    // Each search resumes two bytes after the last "\r\n" found, so every break is counted once.
    for (size_t at = page.find("\r\n"); at != std::string::npos; at = page.find("\r\n", at + 2))
        ++breaks;
    EXPECT_EQ(breaks, 18u);
    // The page must end exactly at "</html>", with no trailing break.
    EXPECT_EQ(page.substr(page.size() - 7), "</html>");
}

// The book column takes names ending in ".wdx" in any letter case. "x.wdx.html" ends in ".html",
// so it goes to the web column. Within each column, input order is reversed.
TEST(HomePageHtmlTest, RowsGoToTheirColumnNewestFirst) {
    const std::vector<std::string> items = {"/books/A.wdx",  "http://one.test", "about:blank",
                                            "About:Blank",   "/books/B.WDX",    "http://two.test/x.wdx.html",
                                            "C:\\old\\C.Wdx"};
    const std::string page = HomePageHtml(items);
    EXPECT_EQ(OpenLinks(HistoryTable(page, 0)),
              (std::vector<std::string>{"C:\\old\\C.Wdx", "/books/B.WDX", "/books/A.wdx"}));
    EXPECT_EQ(OpenLinks(HistoryTable(page, 1)),
              (std::vector<std::string>{"http://two.test/x.wdx.html", "About:Blank", "http://one.test"}));
    // Only the exact lowercase "about:blank" is dropped; "About:Blank" stays as a web row.
    EXPECT_EQ(page.find("|about:blank|"), std::string::npos);
    // The book rows name the file, not the folder.
    EXPECT_NE(page.find("title=\"" + Gbk("对[C.Wdx]文档的评论") + "\""), std::string::npos);
    EXPECT_NE(page.find(">B.WDX </a>"), std::string::npos);
}

TEST(HomePageHtmlTest, LongNamesAreShortenedButLinksKeepTheFullPath) {
    const std::string name = Gbk("一本书名非常非常长的电子书，长到首页的书名栏放不下为止的那种书名.wdx");
    // The name must be longer than the 46-byte limit, or no shortening would happen.
    ASSERT_GT(name.size(), 46u);
    const std::string path = Gbk("/data/书库/") + name;
    const std::string url = "http://www.example.com/a/very/long/address/that/goes/on/and/on.html";
    const std::string page = HomePageHtml({path, url});

    // 46 bytes asked: whole characters up to one past them (24 of 2 bytes), then "..".
    const std::string shortName = Gbk("一本书名非常非常长的电子书，长到首页的书名栏放不..");
    const std::string books = HistoryTable(page, 0);
    // The `">` prefix and " </a>" suffix pin the match to the visible link text, not to a title
    // attribute.
    EXPECT_NE(books.find("\">" + shortName + " </a>"), std::string::npos);
    EXPECT_EQ(books.find(">" + name + " </a>"), std::string::npos);
    EXPECT_NE(books.find("HREF=\"open://|" + path + "|\" title=\"" + path + "\""), std::string::npos);
    EXPECT_NE(books.find("href=\"commnet://|" + path + "|\""), std::string::npos);
    // The comment title keeps the whole file name, unshortened.
    EXPECT_NE(books.find(Gbk("对[") + name + Gbk("]文档的评论")), std::string::npos);

    const std::string webs = HistoryTable(page, 1);
    EXPECT_NE(webs.find("\">http://www.example.com/a/very/long/address.. </a>"), std::string::npos);
    EXPECT_EQ(webs.find("\">" + url + " </a>"), std::string::npos);
    EXPECT_NE(webs.find("title=\"" + url + "\""), std::string::npos);
}

TEST(HomePageHtmlTest, ValuesAreTextNeverMarkup) {
    // A "%s" or "%%" inside a value is text, and markup, quotes and "&" are escaped in links and texts alike.
    const std::string page =
        HomePageHtml({"http://x.test/?q=%s%%<b>&a=1", "/b/x\"><img src=x onerror='f()'>%d.wdx"});
    // "%s" and "%%" pass through unchanged, so values are never used as format strings. Meanwhile
    // "<", ">" and "&" become entities in the href, the title and the text.
    EXPECT_NE(HistoryTable(page, 1).find("HREF=\"open://|http://x.test/?q=%s%%&lt;b&gt;&amp;a=1|\" "
                                         "title=\"http://x.test/?q=%s%%&lt;b&gt;&amp;a=1\">"
                                         "http://x.test/?q=%s%%&lt;b&gt;&amp;a=1 </a>"),
              std::string::npos)
        << page;
    // A double quote becomes &quot; and a single quote &#39;, so the value cannot close the
    // attribute it sits in.
    const std::string book = "/b/x&quot;&gt;&lt;img src=x onerror=&#39;f()&#39;&gt;%d.wdx";
    EXPECT_NE(HistoryTable(page, 0).find("HREF=\"open://|" + book + "|\" title=\"" + book + "\">"),
              std::string::npos)
        << page;
    EXPECT_NE(
        HistoryTable(page, 0).find(Utf8ToGbk("title=\"对[x&quot;&gt;&lt;img src=x onerror=&#39;f()&#39;&gt;"
                                             "%d.wdx]文档的评论\">")),
        std::string::npos)
        << page;
    // No raw "<img" may appear anywhere in the page, not just in the two tables.
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // The page still ends with its normal tail, so the hostile value did not cut the markup short.
    EXPECT_NE(page.find("</table></body></html>"), std::string::npos);
}

TEST(HomePageHtmlTest, FileNameIgnoresBackslashTrailBytes) {
    // The second byte of "誠" is 0x5C, the code of "\".
    const std::string name = Gbk("誠实.wdx");
    ASSERT_NE(name.find('\\'), std::string::npos);
    // Both separators are tried, and the split must not happen at the 0x5C trail byte inside the
    // two-byte character.
    EXPECT_EQ(PathFileName("C:\\" + name), name);
    EXPECT_EQ(PathFileName(Gbk("/书/") + name), name);
    EXPECT_EQ(PathFileName("plain.wdx"), "plain.wdx");
    // A path ending in a separator has an empty file name.
    EXPECT_EQ(PathFileName("/dir/"), "");
    const std::string page = HomePageHtml({"/x/" + name});
    EXPECT_NE(page.find(">" + name + " </a>"), std::string::npos);
}

TEST(PropertiesPageTest, ExactPageWithEscapedValues) {
    TWDXManage book("/home/user/书/<秘>.wdx"); // the file system's name, UTF-8
    SetShortStr(book.VersionInfo.Title, Gbk("<b>粗</b>主题"));
    SetShortStr(book.VersionInfo.Author, Gbk("作者甲"));
    SetShortStr(book.VersionInfo.Maker, "maker & co");
    // The "%s" in the remark must come out literally.
    SetShortStr(book.VersionInfo.Remark, Gbk("备注 100%s"));
    book.VersionInfo.Version = 20090626;
    // 2023-04-05 06:07:08
    book.VersionInfo.CreateTime = ((43u << 9 | 4u << 5 | 5u) << 16) | (6u << 11 | 7u << 5 | 4u);
    // The checksum is printed as eight uppercase hex digits with leading zeros, so 0x00ABCDEF
    // gives "00ABCDEF".
    book.Header.Checksum = 0x00ABCDEF;
    // A flag of 0 shows as "False" and any set flag shows as "True".
    book.Header.CanModify = 0;
    book.Header.CanPrint = 1;
    book.Header.CanCopy = 0;

    const std::string expected = JoinCrLf({
        "<html><head><title>&lt;秘&gt;.wdx 的属性</title></head><body bgcolor=\"#FFFFFF\" >",
        "<table width=\"80%\" align=\"center\" style=\"font-size:14px\">",
        "<tr><td style=\"color:blue\">&lt;秘&gt;.wdx 的属性</td></tr>",
        "<tr><td>文档路径：/home/user/书/&lt;秘&gt;.wdx</td></tr>",
        "<tr><td>文档主题：&lt;b&gt;粗&lt;/b&gt;主题</td></tr>",
        "<tr><td>文档版本：20090626</td></tr>",
        "<tr><td>文档校验：00ABCDEF</td></tr>",
        "<tr><td>创建日期：2023-04-05 06:07:08</td></tr>",
        "<tr><td>原版作者：作者甲</td></tr>",
        "<tr><td>制作作者：maker &amp; co</td></tr>",
        "<tr><td>可否修改：False</td></tr>",
        "<tr><td>可否打印：True</td></tr>",
        "<tr><td>可否复制：False</td></tr>",
        "<tr><td>文档备注：备注 100%s</td></tr>",
        "</table>",
        "</body></html>",
    });
    const std::string page = PropertiesPageHtml(book);
    EXPECT_EQ(GbkToUtf8(page), expected);
    EXPECT_EQ(page, Utf8ToGbk(expected));
}

// The book is written to disk and opened for real, so the page reads the fields as TWDXManage
// loads them.
TEST(PropertiesPageTest, OpenedBookShowsItsFields) {
    TempDir dir;
    TBookFields fields;
    fields.Title = Gbk("标题<script>");
    fields.Author = Gbk("作者");
    fields.Maker = Gbk("制作");
    fields.Remark = Gbk("第一行<br>第二行");
    fields.CreateTime =
        ((44u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u); // 2024-12-31 23:59:58
    fields.CanCopy = false;
    TBookWriter writer(fields);
    writer.AddRecord("<p>page</p>");
    const std::string path = dir.File("book.wdx");
    ASSERT_TRUE(writer.WriteFile(path));
    TWDXManage book(path);
    ASSERT_TRUE(book.Open());

    const std::string page = GbkToUtf8(PropertiesPageHtml(book));
    EXPECT_NE(page.find("<title>book.wdx 的属性</title>"), std::string::npos);
    EXPECT_NE(page.find("文档路径：" + path + "</td>"), std::string::npos);
    EXPECT_NE(page.find("文档主题：标题&lt;script&gt;</td>"), std::string::npos);
    EXPECT_NE(page.find("文档备注：第一行&lt;br&gt;第二行</td>"), std::string::npos);
    EXPECT_NE(page.find("创建日期：2024-12-31 23:59:58</td>"), std::string::npos);
    // Only CanCopy was cleared, so the writer's other two permissions read back as True.
    EXPECT_NE(
        page.find(
            "可否修改：True</td></tr>\r\n<tr><td>可否打印：True</td></tr>\r\n<tr><td>可否复制：False</td>"),
        std::string::npos);
    char checksum[16];
    // The checksum is whatever the writer produced. The expectation is built from the opened
    // header in the same %08X form the page uses.
    std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(book.Header.Checksum));
    EXPECT_NE(page.find(std::string("文档校验：") + checksum + "</td>"), std::string::npos);
}

TEST(PropertiesPageTest, DosDateTimes) {
    struct Case {
        uint32_t value;
        const char* text;
    };
    // Packs a DOS date and time. s2 is seconds halved, so s2 = 1 shows as ":02", and y - 1980 fits
    // seven bits, up to 2107.
    const auto dos = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s2) {
        return (((y - 1980) << 9 | mo << 5 | d) << 16) | (h << 11 | mi << 5 | s2);
    };
    const Case cases[] = {
        {dos(1980, 1, 1, 0, 0, 0), "1980-01-01 00:00:00"},
        {dos(2024, 2, 29, 12, 30, 1), "2024-02-29 12:30:02"},
        {dos(2107, 12, 31, 23, 59, 29), "2107-12-31 23:59:58"},
        {0, ""},                         // month and day 0: books written without a time
        {dos(2023, 2, 29, 0, 0, 0), ""}, // no such day
        {dos(2023, 13, 1, 0, 0, 0), ""}, // no such month
        {dos(2023, 1, 1, 24, 0, 0), ""}, // hour 24
        {dos(2023, 1, 1, 0, 60, 0), ""}, // minute 60
        {dos(2023, 1, 1, 0, 0, 30), ""}, // second 60
    };
    // Every invalid field yields an empty string rather than a clamped date. On failure, std::hex
    // prints the packed value.
    for (const auto& c : cases)
        EXPECT_EQ(DosDateTimeText(c.value), c.text) << std::hex << c.value;

    // A book that is constructed but never opened still gets a creation-date row, with an empty
    // value.
    TWDXManage book("/b/undated.wdx");
    EXPECT_NE(GbkToUtf8(PropertiesPageHtml(book)).find("<tr><td>创建日期：</td></tr>"), std::string::npos);
}

// The home page as the engine lays it out: books on the left, web addresses on the right.
class HomePageEngineTest : public BrowserTest {};

TEST_F(HomePageEngineTest, ColumnsAndLinksInTheEngine) {
    // Loading about:blank first gives the browser a finished document before the home page
    // replaces it.
    ASSERT_TRUE(LoadAndWait(*browser, "about:blank"));
    const std::string book = Gbk("/书库/小说.wdx");
    const std::string page = HomePageHtml({book, "http://one.test/", "about:blank", "/b/Two.wdx"});
    bool finished = false;
    PreviewWebDesignHTML(*browser, page, [&] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    // Waiting for the home page's title makes sure the queries below run against the new document,
    // not the blank one.
    ASSERT_TRUE(WaitUntil([&] { return Js("document.title").toString() == QStringLiteral("首页"); }));

    // Each history table's links as "href|text" lines.
    const QString script = QStringLiteral(R"JS(
        (function () {
            var tables = document.querySelectorAll('table[style*="font-size:13px"]');
            var out = [];
            for (var i = 0; i < tables.length; ++i) {
                var links = tables[i].querySelectorAll('a');
                var rows = [];
                for (var j = 0; j < links.length; ++j)
                    rows.push(links[j].getAttribute('href') + '|' + links[j].textContent.trim());
                out.push(rows.join('\n'));
            }
            return out.join('\n--\n');
        })())JS");
    // Two.wdx was given last and is listed first, with an open link and a commnet link on each
    // book row. "about:blank" is absent, and the "||" is the link's closing "|" followed by the
    // script's separator.
    EXPECT_EQ(Js(script).toString(), QStringLiteral("open://|/b/Two.wdx||Two.wdx\n"
                                                    "commnet://|/b/Two.wdx||评论\n"
                                                    "open://|/书库/小说.wdx||小说.wdx\n"
                                                    "commnet://|/书库/小说.wdx||评论\n"
                                                    "--\n"
                                                    "open://|http://one.test/||http://one.test/"));
    // The book table's right edge lies at or left of the web table's left edge, so the columns sit
    // side by side, with books on the left.
    EXPECT_TRUE(
        Js(QStringLiteral("(function () {"
                          "  var t = document.querySelectorAll('table[style*=\"font-size:13px\"]');"
                          "  return t[0].getBoundingClientRect().right <= t[1].getBoundingClientRect().left;"
                          "})()"))
            .toBool());
}

} // namespace
} // namespace wdx::test
