/*
 * Runs the wdx command-line tool end to end as a child process and checks its stdout, stderr and
 * exit status. Each test builds a small site in a TempDir, packs it with `pack`, then reads the
 * book back with `info`, `cat`, `records`, `ls`, `index`, `res`, `get` or `search`. Exit status 0
 * means success, 1 a failure at run time, and 2 a usage error whose stderr holds "usage". Some
 * tests check the tool's output against the in-process library (TWDXManage, Tdm_wdxServer,
 * FullSearchRecord) reading the same book. Others patch book bytes, plant links and fifos, or
 * measure peak memory through a helper program.
 */
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "support/RawBook.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "tool/WdxRun.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace wdx;
using namespace wdx::test;

namespace {

// The tool's run and its peak resident memory in KiB, as the system counted it.
std::pair<ProcessResult, long> WdxPeakMemory(std::vector<std::string> args) {
    // The TempDir lives only for this call, so the figure file is read before the function returns
    // and removes it.
    TempDir tmp;
    const std::string figure = tmp.File("peak");
    // The helper goes first, then the file it writes the figure to, then the tool, so the helper
    // runs the tool with the caller's arguments unchanged.
    args.insert(args.begin(), {WDX_PEAK_RSS_PATH, figure, WDX_TOOL_PATH});
    ProcessResult r = RunProcess(args);
    const std::string text = ReadFile(figure);
    // An empty figure file becomes -1, which the callers' EXPECT_GT(peakKb, 0) then rejects; text
    // that is not a number makes std::stol throw.
    return {std::move(r), text.empty() ? -1 : std::stol(text)};
}

} // namespace

// Packs with every metadata option and a fixed --time, then checks that `info`, `cat` and
// `records` give back what went in when the same password is given.
TEST(WdxTool, PackInfoCatRoundTripWithPasswordAndPermissions) {
    TempDir dir;
    MakeSite(dir);
    const std::string book = dir.File("book.wdx");
    // Metadata is passed in UTF-8; the checks below expect the stored contents in GBK and the
    // `info` output in UTF-8.
    auto r = Wdx({"pack", dir.File("site"), book, "--title", "测试书", "--author", "作者", "--maker", "制作",
                  "--remark", "备注 remark", "--password", "秘密", "--no-copy", "--no-print", "--no-modify",
                  "--time", "1262304000"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = Wdx({"info", book, "--password", "秘密"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Opens the same book in this process to learn the checksum and entry count the tool should
    // print; the password callback hands over the password in GBK.
    TWDXManage reader(book);
    reader.Open([](TWDXManage&, std::string& p) { p = Utf8ToGbk("秘密"); });
    char checksum[16];
    // %08X gives eight upper-case hex digits with leading zeros, and the 16-byte buffer leaves
    // room for the terminating NUL.
    std::snprintf(checksum, sizeof checksum, "%08X", reader.Header.Checksum);
    // CreateTime is copied from the tool's own output because its rendering follows the local time
    // zone; only its year and month are checked below.
    const std::string expected =
        std::string("Title: 测试书\nAuthor: 作者\nMaker: 制作\nRemark: 备注 remark\n") +
        "Version: 20090626\nCreateTime: " + Field(r.out, "CreateTime") + "\nChecksum: " + checksum +
        "\nCanModify: False\nCanPrint: False\nCanCopy: False\nEntryCount: " +
        std::to_string(reader.Header.EntryCount) + "\nPassword: yes\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(Field(r.out, "CreateTime").substr(0, 7), "2010-01"); // local time of 2010-01-01 00:00 UTC

    // Record 1 is the contents: the page titles are there in GBK, nested by folder.
    r = Wdx({"cat", book, "1", "--password", "秘密"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The contents record is searched for GBK bytes, so the expected text is converted first.
    // Folder paths use a backslash, as in 章节\two.html.
    EXPECT_NE(r.out.find(Utf8ToGbk("value=\"第一章 开始\"")), std::string::npos);
    EXPECT_NE(r.out.find(Utf8ToGbk("value=\"章节\\two.html\"")), std::string::npos);
    EXPECT_NE(r.out.find("<res value=\"img\\a.gif\""), std::string::npos);

    // Every record comes back byte for byte.
    r = Wdx({"records", book, "--password", "秘密"});
    ASSERT_EQ(r.status, 0) << r.err;
    // `records` prints one line per entry, so the newline count must equal the header's
    // EntryCount.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), reader.Header.EntryCount);
    EXPECT_EQ(r.out.find("unreadable"), std::string::npos) << r.out;
    bool sawPage = false;
    // Record 1 is the contents, so pages start at 2; the loop stops before EntryCount. sawPage
    // ends true if any of these records matches the first chapter byte for byte.
    for (int n = 2; n < reader.Header.EntryCount; ++n) {
        r = Wdx({"cat", book, std::to_string(n), "--password", "秘密"});
        ASSERT_EQ(r.status, 0);
        sawPage |=
            r.out == Utf8ToGbk("<html><head><title>第一章 开始</title></head><body>正文内容</body></html>");
    }
    EXPECT_TRUE(sawPage);
}

TEST(WdxTool, FailuresAndUsage) {
    TempDir dir;
    MakeSite(dir);
    const std::string book = dir.File("p.wdx");
    // Packing with a password makes the no-password and wrong-password cases below fail at open
    // time.
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--password", "pw"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"info", book}, 1, "此书有密码，请用 --password 给出\n"},
        {{"info", book, "--password", "nope"}, 1, "密码错误, 请输入正确的密码\n"},
        {{"info", dir.File("none.wdx")}, 1, "文件不存在\n"},
        {{"info", dir.File("site")},
         1,
         "打开文件失败: " + dir.File("site") + " 是一个文件夹，不是 WDX 文件\n"},
        {{"info", dir.File("site/css/style.css")}, 1, "读取文件版本信息失败\n"},
        {{"cat", book}, 2, ""},
        {{"cat", book, "x1", "--password", "pw"}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{}, 2, ""},
        {{"info", book, "--password"}, 2, ""},
    };
    // Status 1 cases compare stderr exactly, and those messages are in Chinese. Status 2 cases
    // only need "usage" somewhere in stderr.
    for (const auto& c : cases) {
        const auto r = Wdx(c.args);
        // Streaming the argument count tells which case failed, since several cases share a
        // status.
        EXPECT_EQ(r.status, c.status) << c.args.size();
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage"), std::string::npos);
        }
    }
    // "-1" is taken as a record number, not an option: the run fails with status 1, prints nothing
    // on stdout, and names the record in stderr.
    const auto missing = Wdx({"cat", book, "-1", "--password", "pw"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("record -1"), std::string::npos);
}

// A contents description supplied with --contents keeps its own order. The packer replaces page
// and resource ids with the record numbers it assigns, and leaves -1 on folders.
TEST(WdxTool, ReadyContentsDescriptionGetsTheRecordNumbers) {
    TempDir dir;
    MakeSite(dir);
    // The description refers to INDEX.htm while the site file is index.htm, so this lookup ignores
    // letter case. Every id is 0 here; the assertions below expect them rewritten to 2 and 4.
    const std::string contents = dir.Write(
        "toc.txt", "<ul>\n<li><param name=\"name\" value=\"首页\" id=\"0\">\n<param name=\"local\" "
                   "value=\"INDEX.htm\">\n"
                   "<li><param name=\"name\" value=\"Folder\" id=\"-1\">\n<param name=\"local\" value=\"\">\n"
                   "<res value=\"img\\a.gif\" id=\"0\">\n</ul>\nend\n");
    const std::string book = dir.File("c.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--contents", contents}).status, 0);
    // The book was packed without a password, so `cat` needs none.
    const auto toc = Wdx({"cat", book, "1"});
    ASSERT_EQ(toc.status, 0);
    EXPECT_NE(toc.out.find(Utf8ToGbk("value=\"首页\"")), std::string::npos); // stored as GBK
    EXPECT_NE(toc.out.find("id=\"-1\""), std::string::npos);
    // A folder's files are packed before its sub-folders: index.htm (2), css/style.css (3), img/a.gif (4), …
    const auto page = Wdx({"cat", book, "2"});
    EXPECT_EQ(page.out.substr(0, 6), "<html>");
    EXPECT_NE(toc.out.find(Utf8ToGbk("id=\"2\">\n<param name=\"local\" value=\"INDEX.htm\">")),
              std::string::npos)
        << toc.out;
    EXPECT_NE(toc.out.find("<res value=\"img\\a.gif\" id=\"4\">"), std::string::npos);
}

// Covers the read-side commands on one password-protected book. The expected record numbers follow
// the order in the comment below.
TEST(WdxTool, ContentsCommands) {
    TempDir dir;
    MakeSite(dir);
    dir.Write("site/z.htm", Utf8ToGbk("<title>Zeta</title><p>Hello 正文内容 again</p>"));
    const std::string book = dir.File("s.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--password", "pw"}).status, 0);
    // Root files first (index.htm 2, z.htm 3), then css (4), img (5), 章节 (6).
    auto r = Wdx({"ls", book, "--password", "pw"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A line holds title, record number and stored path, separated by tabs. A folder shows "-" and
    // an empty path, and its children are indented two spaces per level.
    EXPECT_EQ(r.out, "第一章 开始\t2\tindex.htm\n"
                     "Zeta\t3\tz.htm\n"
                     "章节\t-\t\n"
                     "  two\t6\t章节\\two.html\n");
    r = Wdx({"index", book, "--password", "pw"});
    // `index` lists the same pages sorted by title. "two" comes before "Zeta", so the order
    // ignores letter case, and the Chinese title comes last.
    EXPECT_EQ(r.out, "two\t6\t章节\\two.html\nZeta\t3\tz.htm\n第一章 开始\t2\tindex.htm\n");
    r = Wdx({"res", book, "--password", "pw"});
    EXPECT_EQ(r.out, "css\\style.css\t4\nimg\\a.gif\t5\n");
    // The address asks for Z.htm while the stored file is z.htm, so lookup ignores case. The
    // served body is led by "<HTML>".
    r = Wdx({"get", book, "wdx://reader/Z.htm", "--password", "pw"});
    EXPECT_EQ(r.out, Utf8ToGbk("<HTML><title>Zeta</title><p>Hello 正文内容 again</p>"));
    // A percent-encoded UTF-8 folder name in the address reaches the GBK-named folder 章节.
    r = Wdx({"get", book, "wdx://reader/%E7%AB%A0%E8%8A%82/two.html", "--password", "pw"});
    EXPECT_EQ(r.out, Utf8ToGbk("<HTML><html><body>第二页</body></html>"));
    r = Wdx({"get", book, "wdx://reader/none.htm", "--password", "pw"});
    // An unknown address is answered with a fixed placeholder page, here with status 0.
    EXPECT_EQ(r.out, "<HTML><HEAD></HEAD><BODY><!--NODOC--></BODY><HTML>");
    // Full-text search: raw record bytes, case-insensitive, one line per record, only records with a node.
    r = Wdx({"search", book, " 正文内容 ", "--password", "pw"});
    // The key's surrounding spaces are trimmed. Each record appears once, however many times it
    // matches.
    EXPECT_EQ(r.out, "2\t第一章 开始\n3\tZeta\n");
    r = Wdx({"search", book, "HELLO", "--password", "pw"});
    EXPECT_EQ(r.out, "3\tZeta\n");
    r = Wdx({"search", book, "color: red", "--password", "pw"});
    EXPECT_EQ(r.out, ""); // only the style sheet holds it, and it has no contents node
    // Without the password the same book does not open, so `ls` fails.
    EXPECT_EQ(Wdx({"ls", book}).status, 1);
}

// A small book may nest its contents thousands of levels deep: the listing indents at most as deep as the
// window shows levels, so its size follows the book's instead of the square of its depth.
TEST(WdxTool, ListingIndentsNoDeeperThanTheShownLevels) {
    // 3000 nested folders, each holding only the next one, so every listed line is a folder line
    // with "-" and an empty path.
    TempDir dir;
    MakeSite(dir);
    const int levels = 3000;
    std::string toc;
    for (int i = 0; i < levels; ++i)
        toc += "<ul>\n<li><param name=\"name\" value=\"L" + std::to_string(i) +
               "\" id=\"-1\">\n<param name=\"local\" value=\"\">\n";
    toc += "end\n";
    const std::string book = dir.File("deep.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--contents", dir.Write("toc.txt", toc)}).status, 0);
    const auto r = Wdx({"ls", book});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(levels));
    const size_t shown = TContentsModel::kShownLevels;
    // Depths on both sides of kShownLevels, plus the deepest line. Depth shown + 1 is indented 2 *
    // shown spaces, the same as depth shown, so 3000 lines stay linear in size.
    for (const size_t depth : {size_t{0}, size_t{1}, shown - 1, shown, shown + 1, size_t{levels - 1}})
        EXPECT_EQ(lines[depth],
                  std::string(2 * std::min(depth, shown), ' ') + "L" + std::to_string(depth) + "\t-\t")
            << depth;
}

// The title's encoding follows only the meta charset declaration in the page head; text in the
// body that names another charset does not change it.
TEST(WdxTool, PageTitleFollowsTheDeclaredCharsetOnly) {
    TempDir dir;
    dir.Write("site/a.htm",
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
              "<title>统一码页</title></head><body></body></html>");
    // A GBK page may mention the other charset in its text; its title must stay as it is.
    dir.Write("site/b.htm", Utf8ToGbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                      "charset=gb2312\"><title>国标页</title></head>"
                                      "<body>用 charset=utf-8 声明的页面</body></html>"));
    const std::string book = dir.File("t.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);
    const auto r = Wdx({"ls", book});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both titles are listed in UTF-8, whichever encoding the page used.
    EXPECT_EQ(r.out, "统一码页\t2\ta.htm\n国标页\t3\tb.htm\n");
}

// Titles are decoded from named and numeric character references into GBK, and `ls` shows them in
// UTF-8. The cases cover characters GBK lacks, non-breaking spaces, &quot; becoming a single
// quote, unknown references kept as written, and a newline becoming a space.
TEST(WdxTool, PageTitlesDecodeCharacterReferencesIntoGbk) {
    const std::string utf8Head = "<html><head><meta charset=\"utf-8\" /><title>";
    const std::string gbkHead = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                "charset=gb2312\"><title>";
    struct Case {
        bool utf8;          // the page declares UTF-8, else it is GBK
        std::string title;  // as written in the page, UTF-8 here
        std::string listed; // as `wdx ls` shows it
    } cases[] = {
        {true, "About these documents &#8212; Python 3.11.2 documentation",
         "About these documents — Python 3.11.2 documentation"},
        {true, "荷塘 &amp; 月色 &copy;&#x1F600;", "荷塘 & 月色 ??"}, // characters GBK lacks become "?"
        {true, "&laquo;&hellip;&raquo; &lsquo;x&rsquo; caf&eacute;", "?…? ‘x’ café"},
        {true, "A&nbsp;B\u00A0C", "A B C"}, // GBK has no non-breaking space
        {false, "第一章&nbsp;&ldquo;开始&rdquo;&#x4E2D;&#25991;", "第一章 “开始”中文"},
        {false, "say &quot;hi&quot; &lt;b&gt; &mdash; &unknown;", "say 'hi' <b> — &unknown;"},
        {false, "two&#10;lines", "two lines"},
    };
    TempDir dir;
    std::string expected;
    // Each case becomes its own page, so a single `ls` run checks every case at once.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string page = (c.utf8 ? utf8Head : gbkHead) + c.title + "</title></head></html>";
        // The pages are named a.htm, b.htm, … in case order, so record i + 2 belongs to case i,
        // since record 1 is the contents.
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".htm";
        // The table is written in UTF-8, so a GBK case is converted before it is written.
        dir.Write("site/" + name, c.utf8 ? page : Utf8ToGbk(page));
        expected += c.listed + "\t" + std::to_string(i + 2) + "\t" + name + "\n";
    }
    const std::string book = dir.File("t.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);
    const auto r = Wdx({"ls", book});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

namespace {

// The contents as `wdx ls` shows them: titles (here the file names without extension), indented by level.
std::string ListedTitles(const std::string& book) {
    // Text before the first tab of each line, joined by spaces with the indentation kept. A folder
    // "sub" holding "index" gives "sub   index ": one joining space plus two spaces of indent.
    std::string titles;
    std::istringstream in(Wdx({"ls", book}).out);
    for (std::string line; std::getline(in, line);)
        titles += line.substr(0, line.find('\t')) + " ";
    return titles;
}

} // namespace

// Decides which top-level page the packer lists first. In the first case, index.htm wins over
// INDEX.HTML and Default.html, and the remaining three follow in their usual order.
TEST(WdxTool, PackPutsTheHomePageFirst) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> options;
        std::string titles;
    } cases[] = {
        // Index before default, .htm before .html, letter case aside; the rest keep their order.
        {{"a.htm", "Default.html", "INDEX.HTML", "index.htm"}, {}, "index Default INDEX a "},
        {{"about.htm", "default.html", "default.htm"}, {}, "default about default "},
        {{"B.htm", "DEFAULT.HTML", "a.htm"}, {}, "DEFAULT B a "},
        // Only the folder's top level counts, and only pages of those names.
        {{"z.htm", "a.htm", "sub/index.htm", "index.txt"}, {}, "a z sub   index "},
        {{"z.htm", "a.htm"}, {}, "a z "},
        // --home chooses: a page from a sub-folder moves to the top, and its emptied folder goes.
        {{"index.htm", "about.htm"}, {"--home", "./about.htm"}, "about index "},
        {{"index.htm", "sub/Page.htm", "sub/x.htm"}, {"--home", "sub/page.htm"}, "Page index sub   x "},
        {{"index.htm", "only/Page.htm"}, {"--home", "only/Page.htm"}, "Page index "},
    };
    // A fresh TempDir per case, so every case starts from an empty site.
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& f : c.files)
            dir.Write("site/" + f, "<p>x</p>");
        const std::string book = dir.File("h.wdx");
        std::vector<std::string> args = {"pack", dir.File("site"), book};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = Wdx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The first file name identifies the failing case.
        EXPECT_EQ(ListedTitles(book), c.titles) << c.files[0];
    }
}

// Every refused --home is a usage error (status 2), and no book file is left behind.
TEST(WdxTool, PackRefusesAnUnknownHomePage) {
    TempDir dir;
    MakeSite(dir);
    dir.Write("outside.htm", "<p>x</p>");
    // Cases: a page that does not exist, a file that is not a page, a path that leaves the site, a
    // folder, and an empty name.
    for (const std::string home : {"none.htm", "css/style.css", "../outside.htm", "章节", ""}) {
        const std::string book = dir.File("u.wdx");
        const auto r = Wdx({"pack", dir.File("site"), book, "--home", home});
        EXPECT_EQ(r.status, 2) << home;
        EXPECT_NE(r.err.find("--home " + home + ": no such page in "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(book)) << home;
    }
    // A ready contents description has its own order.
    const auto r = Wdx({"pack", dir.File("site"), dir.File("c.wdx"), "--home", "index.htm", "--contents",
                        dir.Write("toc.txt", "<ul>\n</ul>\nend\n")});
    // --home together with --contents is also refused, with a message that names --contents.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--contents"), std::string::npos) << r.err;
}

namespace {

// Deterministic bytes that deflate cannot shrink.
std::string Noise(size_t size, uint32_t seed) {
    // Each byte is bits 24 to 31 of a 32-bit linear congruential state, advanced once per byte.
    // Unsigned arithmetic wraps mod 2^32, and the same seed gives the same bytes.
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    // std::getline does not yield an empty last line after a trailing newline, so "a\nb\n" gives
    // two lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// A 2.1 MB file whose second record announces 2,000,000,000 bytes. The check is that `records`
// reports it unreadable without a peak memory anywhere near that size.
TEST(WdxTool, RecordAnnouncingGigabytesCostsOnlyWhatItHolds) {
    TempDir dir;
    // 2.1 MB of stored data may, by deflate's best ratio, inflate to the announced 2 GB; these bytes inflate
    // to only 2.1 MB, so the record fails, and reading it must not have taken the announced size first.
    const std::string z = TBookWriter::MakePlainRecord(Noise(2100000, 1)).substr(4);
    const std::string book =
        dir.Write("big.wdx", RawBook({TBookWriter::MakePlainRecord("contents"), WithSize(2000000000, z)}));
    // Confirms the book holds about the noise and nothing large, so any big peak could only come
    // from the announced size.
    ASSERT_LT(ReadFile(book).size(), 2200000u);
    const auto [r, peakKb] = WdxPeakMemory({"records", book});
    ASSERT_EQ(r.status, 0) << r.err;
    // Record 1 is listed with its size, record 2 as unreadable, and the run still exits 0.
    EXPECT_EQ(r.out, "1\t" + std::to_string(TBookWriter::MakePlainRecord("contents").size()) +
                         "\t8\n2\tunreadable\n");
    RecordProperty("peak_rss_kb", std::to_string(peakKb));
    EXPECT_GT(peakKb, 0);
    // Against the same listing of a book of one small record: the tool's own libraries and the sanitizers
    // cost what they cost; the record may add its 2 MB of bytes and the inflater's buffers, never gigabytes.
    const std::string small = dir.Write(
        "small.wdx", RawBook({TBookWriter::MakePlainRecord("contents"), TBookWriter::MakePlainRecord("x")}));
    const auto [baseRun, baseKb] = WdxPeakMemory({"records", small});
    ASSERT_EQ(baseRun.status, 0) << baseRun.err;
    // Up to 20 × 1024 KiB (20 MiB) over a one-small-record book are allowed, enough for the
    // record's 2.1 MB and the inflater but far below the announced 2 GB.
    EXPECT_LT(peakKb, baseKb + 20 * 1024) << "peak memory in KiB, against " << baseKb;
}

TEST(WdxTool, RecordNumbersOutsideTheBookAndEmptyBooks) {
    TempDir dir;
    MakeSite(dir);
    const std::string book = dir.File("b.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);
    TWDXManage reader(book);
    ASSERT_TRUE(reader.Open());
    const int32_t count = reader.Header.EntryCount;
    // Just past the end, large negatives, and both 32-bit extremes. Each one must fail with status
    // 1 and name the number as written.
    for (const std::string& n :
         std::vector<std::string>{"-2", "-3", std::to_string(count + 1), "2147483647", "-2147483648"}) {
        const auto r = Wdx({"cat", book, n});
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_TRUE(r.out.empty()) << n;
        EXPECT_NE(r.err.find("record " + n + " cannot be read"), std::string::npos) << r.err;
    }
    // The record numbered EntryCount is still inside the book.
    EXPECT_EQ(Wdx({"cat", book, std::to_string(count)}).status, 0);

    // The same book counting no entry: nothing can be read or served, whatever follows the header.
    std::string bytes = ReadFile(book);
    const int32_t zero = 0;
    std::memcpy(bytes.data() + 495 + 7, &zero, 4);
    const std::string empty = dir.Write("empty.wdx", bytes);
    // With no entries, records 0 and 1 both fail, `ls` fails because there is no contents, and
    // `records` prints nothing.
    EXPECT_EQ(Wdx({"cat", empty, "1"}).status, 1);
    EXPECT_EQ(Wdx({"cat", empty, "0"}).status, 1);
    EXPECT_EQ(Wdx({"ls", empty}).status, 1);
    EXPECT_EQ(Wdx({"records", empty}).out, "");
}

TEST(WdxTool, OnlyRegularFilesOpenAsBooks) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.wdx");
    // Opening a fifo for reading with no writer blocks, so this test only ends if the tool turns
    // it away before reading it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.Path().string(), std::string("/dev/zero")}) {
        for (const char* cmd : {"info", "ls", "records"}) {
            const auto r = Wdx({cmd, path});
            EXPECT_EQ(r.status, 1) << cmd << " " << path;
            // rfind with position 0 checks that stderr starts with the open-failure prefix.
            EXPECT_EQ(r.err.rfind("打开文件失败: ", 0), 0u) << r.err;
        }
    }
}

// `get` exits 1 when the address names no stored file, and 0 for a stored file, even an empty one.
// Empty pages still get the "<HTML>" prefix, and other files get nothing.
TEST(WdxTool, GetFailsWhenTheAddressServesNothing) {
    TempDir dir;
    MakeSite(dir);
    dir.Write("site/empty.htm", "");
    dir.Write("site/img/empty.gif", "");
    const std::string book = dir.File("g.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);
    const std::string notFound = "<HTML><HEAD></HEAD><BODY><!--NODOC--></BODY><HTML>";
    struct Case {
        std::string address;
        int status;
        std::string out;
    } cases[] = {
        {"wdx://reader/css/style.css", 0, "body { color: red }"},
        {"wdx://reader/none.htm", 1, notFound},
        {"wdx://reader/img/none.gif", 1, notFound},
        // Empty files read back empty: they have no record, and the address answers with nothing.
        {"wdx://reader/empty.htm", 0, "<HTML>"},
        {"wdx://reader/img/empty.gif", 0, ""},
    };
    for (const auto& c : cases) {
        const auto r = Wdx({"get", book, c.address});
        EXPECT_EQ(r.status, c.status) << c.address;
        EXPECT_EQ(r.out, c.out) << c.address;
        // stderr stays empty exactly when the run succeeds.
        EXPECT_EQ(r.err.empty(), c.status == 0) << c.address << ": " << r.err;
    }
    EXPECT_NE(Wdx({"get", book, "wdx://reader/none.htm"}).err.find("none.htm"), std::string::npos);
    // An empty page has a contents node but no record, hence "-". An empty resource is listed with
    // -1.
    EXPECT_NE(Wdx({"ls", book}).out.find("empty\t-\t\n"), std::string::npos); // a node without a record
    EXPECT_NE(Wdx({"res", book}).out.find("img\\empty.gif\t-1\n"), std::string::npos);

    // A record that cannot be read: the page prefix still goes out, and the status says it failed.
    std::string bytes = ReadFile(book);
    TWDXManage reader(book);
    ASSERT_TRUE(reader.Open());
    const std::string before = Wdx({"get", book, "wdx://reader/index.htm"}).out;
    ASSERT_GT(before.size(), 6u);
    // Copies record 2's entry out of the raw bytes and flips bit 0x40 of a byte in its stored
    // data, so reading it fails its checksum.
    TRecordEntry e{};
    std::memcpy(&e, bytes.data() + TWDXManage::EntryOffset(2), sizeof e);
    bytes[e.DataOffset + 5] ^= 0x40; // under the checksum
    const std::string damaged = dir.Write("d.wdx", bytes);
    const auto r = Wdx({"get", damaged, "wdx://reader/index.htm"});
    EXPECT_EQ(r.status, 1);
    // The prefix is written before the record is read, so a failed read still leaves "<HTML>" on
    // stdout.
    EXPECT_EQ(r.out, "<HTML>");
    EXPECT_FALSE(r.err.empty());
}

// Packs a site holding links that leave it, link cycles, a folder link to its own parent, a fifo
// and a book inside the packed folder. Only a link whose target is inside the site is packed.
TEST(WdxTool, PackKeepsToTheFolderAndEndsOnLinkCycles) {
    TempDir dir;
    MakeSite(dir);
    const std::string secret = dir.Write("outside/secret.txt", "outside the site");
    namespace fs = std::filesystem;
    const fs::path site = dir.Path() / "site";
    fs::create_symlink(secret, site / "leak.txt");
    fs::create_symlink(dir.Path() / "outside", site / "leakdir");
    fs::create_symlink("b.lnk", site / "a.lnk"); // two links naming each other
    fs::create_symlink("a.lnk", site / "b.lnk");
    fs::create_symlink("..", site / "css" / "up");          // a folder that contains itself
    fs::create_symlink("css/style.css", site / "same.css"); // inside the site: packed like a file
    ASSERT_EQ(::mkfifo((site / "fifo.htm").c_str(), 0600), 0);
    // An older file already sits at the book's own path inside the site, so the packer must leave
    // it out of its own book.
    const std::string book = (site / "book.wdx").string(); // the book lies inside the folder it packs
    dir.Write("site/book.wdx", "an older book");

    // The second round meets the book written by the first round inside the site, and it must be
    // skipped again.
    for (int round = 0; round < 2; ++round) {
        const auto r = Wdx({"pack", site.string(), book, "--time", "0"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* skipped : {"leak.txt", "leakdir", "a.lnk", "b.lnk", "css/up", "fifo.htm"})
            EXPECT_NE(r.err.find(skipped), std::string::npos) << skipped << "\n" << r.err;
        // Only leak.txt counts: --follow-links would pack it, never a folder outside.
        EXPECT_NE(r.err.find("wdx: 1 link skipped; --follow-links packs their targets\n"), std::string::npos)
            << r.err;
    }
    const auto res = Wdx({"res", book});
    // same.css is a root file, so it gets record 3 after index.htm.
    EXPECT_EQ(res.out, "same.css\t3\ncss\\style.css\t4\nimg\\a.gif\t5\n");
    EXPECT_EQ(Wdx({"get", book, "wdx://reader/same.css"}).out, "body { color: red }");
    EXPECT_EQ(Wdx({"search", book, "outside the site"}).out, "");
    const auto all = Wdx({"records", book});
    // Seven lines in all: the contents, five files and a closing entry.
    EXPECT_EQ(Lines(all.out).size(), 7u) << all.out; // contents, 5 files, closing entry
}

// Without --follow-links, links to files outside the site are skipped and counted. With the
// option, their targets are packed, while a folder, a non-regular file and a link cycle are still
// skipped and named.
TEST(WdxTool, FollowLinksPacksFilesOutsideTheFolderButNeverFolders) {
    namespace fs = std::filesystem;
    TempDir dir;
    MakeSite(dir);
    std::string script;
    for (int i = 0; i < 300; ++i)
        script += "/* line " + std::to_string(i) + " of a shared script */\n";
    const std::string jquery = dir.Write("shared/javascript/jquery.js", script);
    const std::string sheet = dir.Write("shared/base.css", "p { margin: 0 }");
    dir.Write("shared/folder/inner.txt", "in a folder outside");
    const fs::path site = dir.Path() / "site";
    fs::create_directories(site / "_static");
    fs::create_symlink(jquery, site / "_static" / "jquery.js");
    fs::create_symlink("../../shared/base.css", site / "_static" / "base.css"); // relative
    fs::create_symlink(dir.Path() / "shared" / "folder", site / "folder");
    fs::create_symlink("/dev/zero", site / "zero.bin"); // a file outside that is no regular file
    fs::create_symlink("loop2", site / "loop1");
    fs::create_symlink("loop1", site / "loop2");

    const std::string plain = dir.File("plain.wdx"), followed = dir.File("followed.wdx");
    auto r = Wdx({"pack", site.string(), plain});
    ASSERT_EQ(r.status, 0) << r.err;
    // The two skipped links counted are jquery.js (absolute target) and base.css (relative
    // target).
    EXPECT_NE(r.err.find("wdx: 2 links skipped; --follow-links packs their targets\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(Wdx({"get", plain, "wdx://reader/_static/jquery.js"}).status, 1);

    r = Wdx({"pack", site.string(), followed, "--follow-links"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Once the option is given, the summary line about skipped links does not appear.
    EXPECT_EQ(r.err.find("links skipped"), std::string::npos) << r.err;
    for (const char* skipped : {"folder", "zero.bin", "loop1", "loop2"})
        EXPECT_NE(r.err.find(skipped), std::string::npos) << skipped << "\n" << r.err;
    EXPECT_EQ(Wdx({"get", followed, "wdx://reader/_static/jquery.js"}).out, script);
    EXPECT_EQ(Wdx({"get", followed, "wdx://reader/_static/base.css"}).out, "p { margin: 0 }");
    // The folder link is not followed, so its inner file is not in the book.
    EXPECT_EQ(Wdx({"get", followed, "wdx://reader/folder/inner.txt"}).status, 1);
    const auto res = Wdx({"res", followed}).out;
    EXPECT_EQ(res.find("zero.bin"), std::string::npos) << res;
    EXPECT_EQ(res.find("loop"), std::string::npos) << res;
    EXPECT_EQ(res.find("inner"), std::string::npos) << res;
}

TEST(WdxTool, PackRefusesNamesTheBookCannotKeepApart) {
    // Names that would collide or cannot be stored make pack fail with status 1 and leave no book.
    // The cases cover a letter-case collision between files and between folders, a backslash, a
    // line break, a double quote, invalid UTF-8, a character GBK lacks, and an over-long path.
    struct Case {
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {{"Index.htm", "index.htm"}, "letter case"},
        {{"IMG/a.gif", "img/b.gif"}, "letter case"},
        {{"a\\b.htm"}, "\"\\\""},
        {{"line\nbreak.htm"}, "line break"},
        {{"quote\".htm"}, "'\"'"},
        {{"bad\xFF.htm"}, "UTF-8"},
        {{"emoji\xF0\x9F\x98\x80.htm"}, "GBK"},
        {{std::string(300, 'x').substr(0, 200) + "/" + std::string(100, 'y') + ".htm"}, "longer"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& f : c.files)
            dir.Write("site/" + f, "<p>x</p>");
        const std::string book = dir.File("book.wdx");
        const auto r = Wdx({"pack", dir.File("site"), book});
        EXPECT_EQ(r.status, 1) << c.files[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(book)) << c.files[0];
    }
}

TEST(WdxTool, PackUsageAndWriteErrors) {
    TempDir dir;
    MakeSite(dir);
    // Text, trailing junk, empty text, and a number too large for the time all count as usage
    // errors.
    for (const char* time : {"abc", "12x", "", "99999999999999999999"}) {
        const auto r = Wdx({"pack", dir.File("site"), dir.File("t.wdx"), "--time", time});
        EXPECT_EQ(r.status, 2) << time;
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
    // None of the refused runs created the book.
    EXPECT_FALSE(std::filesystem::exists(dir.File("t.wdx")));
    const auto r = Wdx({"pack", dir.File("site"), dir.File("no/such/folder/t.wdx")});
    EXPECT_EQ(r.status, 1);
    // A missing output folder is a runtime failure, and the system's error text is passed through.
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST(WdxTool, KilledPackLeavesThePreviousBook) {
    TempDir dir;
    MakeSite(dir);
    const std::string book = dir.File("out/book.wdx");
    std::filesystem::create_directories(dir.File("out"));
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--title", "old"}).status, 0);
    const std::string old = ReadFile(book);
    dir.Write("site/new.htm", "<title>new</title>");
    ::setenv("WDX_PACK_KILL_BEFORE_RENAME", "1", 1);
    const auto killed = Wdx({"pack", dir.File("site"), book, "--title", "new"});
    ::unsetenv("WDX_PACK_KILL_BEFORE_RENAME");
    ASSERT_EQ(killed.signal, SIGKILL);
    // The new book is written aside and renamed over the old one, so a kill before the rename
    // leaves the old bytes.
    EXPECT_EQ(ReadFile(book), old);
    EXPECT_EQ(Field(Wdx({"info", book}).out, "Title"), "old");
    // The next pack replaces the book.
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--title", "new"}).status, 0);
    EXPECT_EQ(Field(Wdx({"info", book}).out, "Title"), "new");
}

TEST(WdxTool, PackStreamsLargeFiles) {
    TempDir dir;
    // A sparse file: 300 MB that take no disk.
    const std::string big = dir.File("site/big.bin");
    std::filesystem::create_directories(dir.File("site"));
    { std::ofstream(big, std::ios::binary).put('x'); }
    // 300u << 20 is 314,572,800 bytes; only the first byte is written, and the rest is a hole that
    // reads as zeros.
    std::filesystem::resize_file(big, 300u << 20);
    const auto [r, peakKb] = WdxPeakMemory({"pack", dir.File("site"), dir.File("big.wdx")});
    ASSERT_EQ(r.status, 0) << r.err;
    RecordProperty("peak_rss_kb", std::to_string(peakKb));
    EXPECT_GT(peakKb, 0);
    // Below 100 MiB of peak memory for a 300 MiB input, so pack cannot have held the whole file in
    // memory.
    EXPECT_LT(peakKb, 100 * 1024) << "peak memory in KiB";
    // Zeros deflate to about a thousandth; the record's content is checked on smaller files elsewhere.
    TWDXManage reader(dir.File("big.wdx"));
    ASSERT_TRUE(reader.Open());
    TRecordEntry e{};
    ASSERT_TRUE(reader.IORead(TWDXManage::EntryOffset(2), &e, sizeof e));
    // 300 MiB of zeros at about a thousandth gives roughly 315 KB, which lies between the two
    // bounds.
    EXPECT_GT(e.StoredSize, 100000);
    EXPECT_LT(e.StoredSize, 1000000);
}

// Keys typed in UTF-8 are found in both UTF-8 and GBK pages. Matches ignore Latin letter case, and
// a key may run from Chinese punctuation into English words.
TEST(WdxTool, SearchFindsChineseAndWordsInUtf8Pages) {
    TempDir dir;
    dir.Write("site/a.html", "<html><head><meta charset=\"utf-8\"><title>荷塘月色</title></head>"
                             "<body>曲曲折折的荷塘上面。Lotus leaves</body></html>");
    dir.Write("site/b.htm", Utf8ToGbk("<html><head><title>国标页</title></head><body>荷塘</body></html>"));
    const std::string book = dir.File("u.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);
    struct Case {
        std::string key, out;
    } cases[] = {
        {"荷塘", "2\t荷塘月色\n3\t国标页\n"},
        {"LOTUS", "2\t荷塘月色\n"},
        {"上面。lotus leaves", "2\t荷塘月色\n"},
    };
    for (const Case& c : cases) {
        const auto r = Wdx({"search", book, c.key});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.key;
    }
}

// Without --fold-script, traditional and simplified characters differ. --context N shows up to N
// characters on each side of the first match, marks it with 【】, and counts the matches with "等 N
// 处".
TEST(WdxTool, SearchShowsContextAndFindsBothScriptsOnlyWhenAsked) {
    TempDir dir;
    dir.Write("site/a.html", "<html><head><meta charset=\"utf-8\"><title>甲</title></head>"
                             "<body>西湖<b>龍井</b>產於杭州，龍井茶。</body></html>");
    dir.Write("site/b.htm", Utf8ToGbk("<html><head><title>乙</title></head><body><p>龙井</p></body></html>"));
    const std::string book = dir.File("t.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // Without the new options the lines are those of the exact comparison, as before.
        {{"龙井"}, "3\t乙\n"},
        {{"龍井"}, "2\t甲\n"},
        {{"龙井", "--fold-script"}, "2\t甲\n3\t乙\n"},
        {{"龍井", "--fold-script", "--context", "4"},
         "2\t甲\t西湖【龍井】產於杭州… 等 2 处\n3\t乙\t【龙井】\n"},
        {{"龍井", "--context", "0"}, "2\t甲\t…【龍井】… 等 2 处\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"search", book};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Wdx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    // A non-numeric or negative context is a usage error, and so is --fold-script given to a
    // command other than search.
    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{"search", book, "k", "--context", "x"},
          {"search", book, "k", "--context", "-1"},
          {"info", book, "--fold-script"}})
        EXPECT_EQ(Wdx(usage).status, 2) << usage.back();
}

TEST(WdxTool, SearchListsWhatTheSequentialWalkFindsInRecordOrder) {
    TempDir dir;
    // 400 pages spread over five folders. Every third holds 中文, every seventh "Common Word", and
    // only page 321 holds "<TT>Rare</TT>".
    for (int i = 0; i < 400; ++i) {
        std::string body = "<html><head><title>第" + std::to_string(i) + "节</title></head><body>";
        if (i % 3 == 0) body += "中文";
        if (i % 7 == 0) body += "Common Word";
        if (i == 321) body += "<TT>Rare</TT>";
        dir.Write("site/d" + std::to_string(i % 5) + "/p" + std::to_string(i) + ".htm",
                  Utf8ToGbk(body + "</body></html>"));
    }
    const std::string book = dir.File("many.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book}).status, 0);

    // The lines the tool printed before it searched on several threads, computed in this process.
    auto sequential = [&](const std::string& typed) {
        // The server takes ownership of the reader through SetBook, so the book is reached
        // afterwards through server.Book().
        auto reader = std::make_unique<TWDXManage>(book);
        reader->Open();
        std::string contents;
        reader->ReadDataByString(1, contents);
        Tdm_wdxServer server(nullptr);
        server.SetBook(std::move(reader));
        TContentsModel model;
        server.LoadContents(contents, model);
        // The key goes through the same steps as the tool's: GBK, lower case, then leading and
        // trailing spaces trimmed.
        std::string key = AnsiLowerCase(Utf8ToGbk(typed));
        key.erase(0, key.find_first_not_of(' '));
        key.erase(key.find_last_not_of(' ') + 1);
        std::string out;
        server.Book()->EnumRecords([&](TWDXManage&, bool&, const std::string& data, int32_t n) {
            TContentItem* found = nullptr;
            // A record counts only if it matches and has a contents node, whose title is printed
            // in UTF-8.
            if (FullSearchRecord(*server.Items(), key, n, data, &found) && found)
                out += std::to_string(n) + "\t" + GbkToUtf8(found->Node->Text) + "\n";
        });
        return out;
    };
    for (const std::string key : {"中文", " common WORD ", "<tt>", "rare", "html", "no such"}) {
        const auto r = Wdx({"search", book, key});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, sequential(key)) << key;
    }
    const std::string every = sequential("html");
    // "html" is in every page, so all 400 records must be listed.
    EXPECT_EQ(std::count(every.begin(), every.end(), '\n'), 400); // every page has a contents entry
}

namespace {

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    // The error_code overload makes a folder that does not exist give an empty list instead of
    // throwing.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// out with every line led by the book's name.
std::string Prefixed(const std::string& book, const std::string& out) {
    std::string lines;
    // Each line of out is prefixed with the book and a tab. For book "a.wdx" and out
    // "1\tx\n2\ty\n" this gives "a.wdx\t1\tx\na.wdx\t2\ty\n", and an empty out gives an empty
    // string.
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        lines += book + "\t" + out.substr(at, end - at + 1);
        at = end + 1;
    }
    return lines;
}

} // namespace

// Three books: GBK pages, UTF-8 pages, and one with a password. A search over several books must
// print, line for line, what the one-book searches print, each line led by its book, in argument
// order, with or without --index.
TEST(WdxTool, SearchOfSeveralBooksNamesTheBookOnEveryLineWithOrWithoutIndexes) {
    TempDir dir;
    for (int i = 0; i < 60; ++i) {
        dir.Write("gbk/p" + std::to_string(i) + ".htm",
                  Utf8ToGbk("<html><head><title>第" + std::to_string(i) + "页</title></head><body>" +
                            (i % 3 ? "荷塘" : "月色") + (i % 4 ? " Lotus" : "") + "</body></html>"));
        dir.Write("utf8/u" + std::to_string(i) + ".html",
                  "<html><head><meta charset=\"utf-8\"><title>页" + std::to_string(i) +
                      "</title></head><body>" + (i % 5 ? "荷塘 LOTUS leaves" : "other") + "</body></html>");
        dir.Write("secret/s" + std::to_string(i) + ".htm",
                  Utf8ToGbk("<html><body>荷塘 机密 lotus " + std::to_string(i) + "</body></html>"));
    }
    const std::string a = dir.File("a.wdx"), b = dir.File("b.wdx"), s = dir.File("s.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("gbk"), a}).status, 0);
    ASSERT_EQ(Wdx({"pack", dir.File("utf8"), b}).status, 0);
    ASSERT_EQ(Wdx({"pack", dir.File("secret"), s, "--password", "pw"}).status, 0);
    const std::string index = dir.File("index");
    for (const std::string key : {"荷塘", "lotus LEAVES", "Lotus", "月色", "无此词", "html"}) {
        SCOPED_TRACE(key);
        std::string expected;
        for (const std::string& book : {a, b, s}) {
            const auto one = Wdx({"search", book, key, "--password", "pw"});
            ASSERT_EQ(one.status, 0) << one.err;
            // An index must not change the result of a one-book search.
            EXPECT_EQ(Wdx({"search", book, key, "--password", "pw", "--index", index}).out, one.out);
            expected += Prefixed(book, one.out);
        }
        // The first round builds the index files, and the second reads them; both must give the
        // same lines.
        for (int round = 0; round < 2; ++round) { // the second round finds the indexes made by the first
            const auto all = Wdx({"search", a, b, s, key, "--index", index, "--password", "pw"});
            ASSERT_EQ(all.status, 0) << all.err;
            EXPECT_EQ(all.out, expected);
            EXPECT_EQ(Wdx({"search", a, b, s, key, "--password", "pw"}).out, expected);
        }
    }
    // One index per book without a password, and nothing else.
    auto names = FileNames(index);
    // Two index files: the password-protected book gets none.
    ASSERT_EQ(names.size(), 2u);
    for (const auto& n : names)
        EXPECT_EQ(n.substr(n.size() - 4), ".idx");
    // A book that cannot be opened is reported by name; the others are still searched.
    const auto partial = Wdx({"search", a, dir.File("none.wdx"), s, "Lotus", "--index", index});
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.err,
              dir.File("none.wdx") + ": 文件不存在\n" + s + ": 此书有密码，请用 --password 给出\n");
    EXPECT_EQ(partial.out, Prefixed(a, Wdx({"search", a, "Lotus"}).out));
    // search without a key, --index without a folder, and --index with a command other than search
    // are usage errors.
    for (const std::vector<std::string>& usage : {std::vector<std::string>{"search", a},
                                                  {"search", a, "k", "--index"},
                                                  {"info", a, "--index", index}}) {
        const auto r = Wdx(usage);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

// A real site: the Python manual of Debian's python3.11-doc (UTF-8 pages), when it is installed.
TEST(WdxTool, IndexedSearchOfARealSiteListsWhatTheFullReadLists) {
    const std::string site = "/usr/share/doc/python3.11/html";
    // The test is skipped when this folder is absent, so it only runs where that documentation is
    // installed.
    if (!std::filesystem::is_directory(site))
        GTEST_SKIP() << site << " is missing (Debian package python3.11-doc)";
    TempDir dir;
    const std::string book = dir.File("python.wdx"), index = dir.File("index");
    ASSERT_EQ(Wdx({"pack", site, book}).status, 0);
    // One character, a character UTF-8 spells in three bytes, 2- and 4-character Chinese found nowhere, words
    // in mixed case, markup, and a key found nowhere.
    const std::vector<std::string> keys = {"中",
                                           "—",
                                           "中文",
                                           "设计原则",
                                           "Py",
                                           "def",
                                           "SyntaxError",
                                           "asyncio.Gather",
                                           "<div class=\"highlight",
                                           "zzqqxxnothing"};
    // For each key, the indexed search must list exactly what a full read of every record lists.
    for (const std::string& key : keys) {
        const auto linear = Wdx({"search", book, key});
        ASSERT_EQ(linear.status, 0) << linear.err;
        const auto indexed = Wdx({"search", book, key, "--index", index});
        ASSERT_EQ(indexed.status, 0) << indexed.err;
        EXPECT_EQ(indexed.out, linear.out) << key;
    }
    // One book gives one index file, shared by every key.
    EXPECT_EQ(FileNames(index).size(), 1u);
    // The key's letter case differs from the site's "asyncio.gather", and it still matches.
    EXPECT_NE(Wdx({"search", book, "asyncio.gather"}).out, "");
}
