// `wdx pack DIR` without a contents file: the tree comes from the site's own table of contents (nested
// lists on the home page or a page it links to), pages in no list go under the page that links to them
// first (two levels at most), and what nothing links to keeps its folder, in natural order.
#include "common/AnsiCodec.h"
#include "support/TempDir.h"
#include "tool/WdxRun.h"

#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string Page(const std::string& title, const std::string& body = "") {
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

} // namespace

TEST(SiteTree, TheSitesOwnTableOfContentsGivesTheTree) {
    TempDir dir;
    // The home page links to its table of contents, a nested list in another page; the file names sort
    // otherwise than the table puts them, and a menu list of two links is no table of contents.
    dir.Write("site/index.html", Page("首页", "<ul><li><a href=\"toc.html\">目录</a></li>"
                                              "<li><a href=\"about.html\">关于</a></li></ul>"));
    dir.Write("site/toc.html", Page("目录", "<div><ul>"
                                            "<li><a href=\"pre.html\">序言</a></li>"
                                            "<li><a href=\"ch/10.html\">第1章</a><ul>"
                                            "<li><a href=\"ch/10.html#s1\">1.1 节</a></li>"
                                            "<li><a href=\"ch/2.html\">1.2 节</a></li></ul></li>"
                                            "<li><a href=\"app.html\">附录</a></li>"
                                            "</ul></div>"));
    dir.Write("site/pre.html", Page("序言"));
    dir.Write("site/ch/10.html", Page("第一章", "<a href=\"../more.html\">更多</a>"));
    dir.Write("site/ch/2.html", Page("第二节"));
    dir.Write("site/app.html", Page("附录"));
    dir.Write("site/about.html", Page("关于"));
    dir.Write("site/more.html", Page("更多", "<a href=\"deeper.html\">更深</a>"));
    dir.Write("site/deeper.html", Page("更深"));
    // Nothing links to these: they stay in their folder, 第2章 before 第10章, the same titles told apart.
    dir.Write("site/extra/第10章.html", Page("Index"));
    dir.Write("site/extra/第2章.html", Page("Index"));
    const std::string book = dir.File("b.wdx");
    const auto r = Wdx({"pack", dir.File("site"), book});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wdx: contents from the lists of toc.html: 5 entries (4 pages) where the site puts "
                         "them, 4 pages under the page that links to them first, 2 by folder"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Wdx({"ls", book}).out, "首页\t5\tindex.html\n"
                                     "  目录\t8\ttoc.html\n"
                                     "  关于\t2\tabout.html\n"
                                     "序言\t7\tpre.html\n"
                                     "第1章\t10\tch\\10.html\n"
                                     "  1.1 节\t10\tch\\10.html#s1\n"
                                     "  1.2 节\t9\tch\\2.html\n"
                                     "  更多\t6\tmore.html\n"
                                     "    更深\t4\tdeeper.html\n"
                                     "附录\t3\tapp.html\n"
                                     "extra\t-\t\n"
                                     "  Index (第2章.html)\t11\textra\\第2章.html\n"
                                     "  Index (第10章.html)\t12\textra\\第10章.html\n")
        << r.err;
    // --folders keeps the folders' tree.
    const auto folders = Wdx({"pack", dir.File("site"), dir.File("f.wdx"), "--folders"});
    ASSERT_EQ(folders.status, 0);
    EXPECT_EQ(folders.err, "");
    EXPECT_EQ(Wdx({"ls", dir.File("f.wdx")}).out.rfind("首页\t5\tindex.html\n", 0), 0u);
}

TEST(SiteTree, KeywordIndexFromTheSitesIndexPage) {
    TempDir dir;
    dir.Write("site/index.html", Page("首页"));
    dir.Write("site/a.html", Page("甲", "<p id=\"x\">x</p><p id=\"y\">y</p>"));
    dir.Write("site/b.html", Page("乙", "<p id=\"m\">m</p><p id=\"y2\">y</p>"));
    // The page's navigation leads to pages, its terms to places in them.
    dir.Write(
        "site/genindex.html",
        Page("索引页",
             "<ul><li><a href=\"index.html\">首页</a></li><li><a href=\"genindex.html\">索引</a></li></ul>"
             "<table><tr><td><ul>"
             "<li><a href=\"a.html#x\">Xylophone</a></li>"
             "<li>abc<ul><li><a href=\"b.html#m\">module</a></li></ul></li>"
             "<li><a href=\"a.html#y\">苹果</a>, <a href=\"b.html#y2\">[1]</a></li>"
             "<li><a href=\"missing.html#q\">gone</a></li>"
             "</ul></td></tr></table>"));
    const std::string book = dir.File("b.wdx");
    const auto r = Wdx({"pack", dir.File("site"), book, "--index-from", "genindex.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wdx: 4 index terms from genindex.html\n"), std::string::npos) << r.err;
    // Sorted as the reader sorts its index: letter case aside, then the GBK order.
    EXPECT_EQ(Wdx({"index", book}).out, "abc, module\t3\tb.html#m\n"
                                        "Xylophone\t2\ta.html#x\n"
                                        "甲\t2\ta.html\n"
                                        "苹果\t2\ta.html#y\n"
                                        "苹果\t3\tb.html#y2\n"
                                        "首页\t5\tindex.html\n"
                                        "索引页\t4\tgenindex.html\n"
                                        "乙\t3\tb.html\n");
    const auto missing = Wdx({"pack", dir.File("site"), dir.File("m.wdx"), "--index-from", "nope.html"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nope.html: no such page"), std::string::npos) << missing.err;
}
