// `wdx pack --contents FILE`: a contents file the reader would read wrong is refused with its line; one
// that still gives a working book packs with a warning that names the line.
#include "common/AnsiCodec.h"
#include "support/TempDir.h"
#include "tool/WdxRun.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

// Every file of MakeSite's site, so that a case shows only its own problem.
const std::string kAllFiles = "<res value=\"index.htm\" id=\"0\">\n"
                              "<res value=\"章节\\two.html\" id=\"0\">\n"
                              "<res value=\"css\\style.css\" id=\"0\">\n"
                              "<res value=\"img\\a.gif\" id=\"0\">\n";

std::string ContentsEntry(const std::string& title, const std::string& id, const std::string& page) {
    return "<li><param name=\"name\" value=\"" + title + "\" id=\"" + id +
           "\">\n<param name=\"local\" value=\"" + page + "\">\n";
}

} // namespace

TEST(ContentsFile, BrokenFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected; // ":LINE: error: …" as the tool prints it, after the file name
    } cases[] = {
        {"entry without id",
         "<ul>\n<li><param name=\"name\" value=\"首页\">\n<param name=\"local\" "
         "value=\"index.htm\">\n</ul>\n" +
             kAllFiles + "end\n",
         ":2: error: the entry \"首页\" has no id=\"…\": write id=\"0\""},
        {"group that swallows a list",
         "<ul>\n<li><param name=\"name\" value=\"章节\" id=\"-1\">\n<ul>\n" +
             ContentsEntry("二", "0", "章节\\two.html") + "</ul>\n</ul>\n" + kAllFiles + "end\n",
         ":3: error: this line is read as the page line of the entry on line 2, so its <ul> is lost"},
        {"entry without a page", "<ul>\n" + ContentsEntry("空", "0", "") + "</ul>\n" + kAllFiles + "end\n",
         ":3: error: the entry \"空\" names no page; a group without a page has id=\"-1\""},
        {"page that does not exist",
         "<ul>\n" + ContentsEntry("缺", "0", "missing.htm") + "</ul>\n" + kAllFiles + "end\n",
         ":3: error: the entry \"缺\" names \"missing.htm\", which is not a file of the folder"},
        {"id outside the book",
         "<ul>\n" + ContentsEntry("远", "99", "gone.htm") + "</ul>\n" + kAllFiles + "end\n",
         ":3: error: the entry \"远\" names \"gone.htm\", which is not a file of the folder, and its id 99 "
         "is "
         "outside the book"},
        {"folders written with slashes",
         "<ul>\n" + ContentsEntry("二", "0", "章节/two.html") + "</ul>\n" + kAllFiles + "end\n",
         ":3: error: the entry \"二\" names \"章节/two.html\", which is not a file of the folder (book paths "
         "use "
         "\"\\\" between folders)"},
        {"resource that does not exist",
         "<ul>\n" + ContentsEntry("首页", "0", "index.htm") + "</ul>\n" + kAllFiles +
             "<res value=\"img\\b.gif\" id=\"0\">\nend\n",
         ":9: error: the resource names \"img\\b.gif\", which is not a file of the folder"},
        {"list closed twice",
         "<ul>\n" + ContentsEntry("首页", "0", "index.htm") + "</ul>\n</ul>\n" + kAllFiles + "end\n",
         ":5: error: </ul> closes a list that was never opened"},
        {"name line without <li>",
         "<ul>\n<param name=\"name\" value=\"孤\" id=\"0\">\n<param name=\"local\" "
         "value=\"index.htm\">\n</ul>\n" +
             kAllFiles + "end\n",
         ":2: error: the entry \"孤\" has no <li> before it"},
        {"entry swallowed by the one before",
         "<ul>\n<li><param name=\"name\" value=\"甲\" id=\"-1\">\n" + ContentsEntry("乙", "0", "index.htm") +
             "</ul>\n" + kAllFiles + "end\n",
         ":3: error: this line is read as the page line of the entry on line 2, so its entry is lost"},
        {"no entry at all", kAllFiles + "end\n", ": error: no entry: the book would open on nothing"},
    };
    // Each case gets a fresh folder and site, so that neither a book nor a contents file from an
    // earlier case can change the outcome of the next.
    for (const auto& c : cases) {
        TempDir dir;
        MakeSite(dir);
        const std::string toc = dir.Write("toc.txt", c.text);
        const std::string book = dir.File("out.wdx");
        const auto r = Wdx({"pack", dir.File("site"), book, "--contents", toc});
        // A refusal must exit with status 2 and print "wdx: " followed by the contents file's path
        // and the case's message. It must also leave no book file behind.
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("wdx: " + toc + c.expected), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_FALSE(std::filesystem::exists(book)) << c.name;
    }
}

// These cases use the same layout as the refusals, but the pack must succeed: status 0, the
// warning printed with its line, and no "error" anywhere on standard error.
TEST(ContentsFile, WarningsNameTheLineAndTheBookStillWorks) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"character GBK lacks",
         "<ul>\n" + ContentsEntry("咖啡☕时间", "0", "index.htm") + "</ul>\n" + kAllFiles + "end\n",
         ":2: warning: \"☕\" cannot be written in GBK, the book's character set: the book shows \"?\""},
        {"group with a page",
         "<ul>\n" + ContentsEntry("组", "-1", "index.htm") + ContentsEntry("首页", "0", "index.htm") +
             "</ul>\n" + kAllFiles + "end\n",
         ":2: warning: the entry \"组\" has id=\"-1\" and so opens nothing, although it names \"index.htm\""},
        {"list never closed", "<ul>\n" + ContentsEntry("首页", "0", "index.htm") + kAllFiles + "end\n",
         ": warning: 1 list is never closed with </ul>"},
        {"files no line names", "<ul>\n" + ContentsEntry("首页", "0", "index.htm") + "</ul>\nend\n",
         ": warning: 3 files of the folder are named by no line, so the book cannot show them: "
         "css\\style.css, "
         "img\\a.gif, 章节\\two.html"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeSite(dir);
        const std::string toc = dir.Write("toc.txt", c.text);
        const std::string book = dir.File("out.wdx");
        const auto r = Wdx({"pack", dir.File("site"), book, "--contents", toc});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("wdx: " + toc + c.expected), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find("error"), std::string::npos) << c.name << "\n" << r.err;
        // The book must still serve its home page. The body text is searched as GBK bytes, because
        // the page is looked up in that form here.
        const auto page = Wdx({"get", book, "wdx://reader/index.htm"});
        EXPECT_EQ(page.status, 0) << c.name;
        EXPECT_NE(page.out.find(Utf8ToGbk("正文内容")), std::string::npos) << c.name;
    }
    // The character GBK lacks reads "?" in the tree, as the warning said.
    TempDir dir;
    // The second half checks the book's tree, not the warning text. An ls line holds the title, a
    // number and the page, separated by tabs. The ☕ must come out as "?" there, as the warning
    // promised.
    MakeSite(dir);
    const std::string book = dir.File("out.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--contents",
                   dir.Write("toc.txt", "<ul>\n" + ContentsEntry("咖啡☕", "0", "index.htm") + "</ul>\n" +
                                            kAllFiles + "end\n")})
                  .status,
              0);
    EXPECT_EQ(Wdx({"ls", book}).out, "咖啡?\t2\tindex.htm\n");
}

// The reader reads the last line only as the page line of the entry above it: a resource written there
// must still reach the book, and so must the entries of a file without a final line break.
TEST(ContentsFile, TheLastLineStillCounts) {
    // The same contents file is packed twice, once with a final line break and once without. Its
    // last line is always the last res line of kAllFiles.
    for (const std::string end : {"\n", ""}) {
        TempDir dir;
        MakeSite(dir);
        const std::string book = dir.File("out.wdx");
        const auto r = Wdx({"pack", dir.File("site"), book, "--contents",
                            dir.Write("toc.txt", "<ul>\n" + ContentsEntry("首页", "0", "index.htm") +
                                                     ContentsEntry("二", "0", "章节\\two.html") + "</ul>\n" +
                                                     kAllFiles + end)});
        ASSERT_EQ(r.status, 0) << r.err;
        // A file without a final line break must not draw any warning.
        EXPECT_EQ(r.err, "");
        // The resource listing holds only the stylesheet and the image. The res lines for
        // index.htm and 章节\two.html name pages that entries already name, and they do not show
        // there.
        EXPECT_EQ(Wdx({"res", book}).out, "css\\style.css\t3\nimg\\a.gif\t4\n");
        // The image comes from the last line, so fetching it proves that line reached the book. It
        // is asked for with "/" between folders, and its bytes must start with the GIF signature.
        EXPECT_EQ(Wdx({"get", book, "wdx://reader/img/a.gif"}).out.substr(0, 6), "GIF89a");
    }
}

// The help of pack goes to standard output with nothing on standard error. It must mention each
// option and each piece of contents-file syntax listed below.
TEST(ContentsFile, PackHelpDescribesTheOptionsAndTheContentsFile) {
    const auto r = Wdx({"pack", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* part : {"--contents FILE", "--home PAGE", "--follow-links", "<param name=\"local\"",
                             "<res value=", "id=\"-1\"", "keyword index"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    // The general help must also show the usage line of pack.
    const auto all = Wdx({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("wdx pack DIR OUT.wdx"), std::string::npos);
}

// Characters GBK cannot hold are named wherever the pack meets them: page titles and the book's fields.
TEST(ContentsFile, CharactersGbkLacksAreReportedNotSilentlyQuestionMarks) {
    // The title of cafe.htm holds &#9749; (☕), which GBK lacks, and an &nbsp;. The reported title
    // shows the &nbsp; as a plain space and the ☕ as "?".
    TempDir dir;
    dir.Write(
        "site/cafe.htm",
        "<html><head><meta charset=\"utf-8\"><title>咖啡&#9749;&nbsp;馆</title></head><body>x</body></html>");
    // This title has only characters GBK can hold (&nbsp; and a full-width comma), so it must draw
    // no report.
    dir.Write("site/plain.htm",
              "<html><head><meta charset=\"utf-8\"><title>A&nbsp;B，正常</title></head></html>");
    // Book fields are checked as well. --title holds ☕ and must be named in a warning, while
    // --author holds only GBK characters and must not be mentioned.
    const auto r = Wdx({"pack", dir.File("site"), dir.File("c.wdx"), "--title", "书☕", "--author", "作者"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wdx: warning: --title: \"☕\" cannot be written in GBK"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("--author"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cafe.htm: the title \"咖啡? 馆\" shows \"?\" for \"☕\""), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("plain.htm"), std::string::npos) << r.err; // its space and comma GBK holds
}
