#include "book/ContentServer.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

ProcessResult Wdx(std::vector<std::string> args) {
    args.insert(args.begin(), WDX_TOOL_PATH);
    return RunProcess(args);
}

// A small Chinese site in GBK: two pages (one in a sub-folder with a Chinese name), a style sheet and an
// image.
void MakeSite(const TempDir& dir) {
    dir.Write("site/index.htm",
              Utf8ToGbk("<html><head><title>第一章 开始</title></head><body>正文内容</body></html>"));
    dir.Write("site/" + std::string("章节") + "/two.html", Utf8ToGbk("<html><body>第二页</body></html>"));
    dir.Write("site/css/style.css", "body { color: red }");
    dir.Write("site/img/a.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13));
}

std::string Field(const std::string& info, const std::string& name) {
    const size_t at = info.find(name + ": ");
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + name.size() + 2;
    return info.substr(start, info.find('\n', start) - start);
}

} // namespace

TEST(WdxTool, PackInfoCatRoundTripWithPasswordAndPermissions) {
    TempDir dir;
    MakeSite(dir);
    const std::string book = dir.File("book.wdx");
    auto r = Wdx({"pack", dir.File("site"), book, "--title", "测试书", "--author", "作者", "--maker", "制作",
                  "--remark", "备注 remark", "--password", "秘密", "--no-copy", "--no-print", "--no-modify",
                  "--time", "1262304000"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = Wdx({"info", book, "--password", "秘密"});
    ASSERT_EQ(r.status, 0) << r.err;
    TWDXManage reader(book);
    reader.Open([](TWDXManage&, std::string& p) { p = Utf8ToGbk("秘密"); });
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%08X", reader.Header.Checksum);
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
    EXPECT_NE(r.out.find(Utf8ToGbk("value=\"第一章 开始\"")), std::string::npos);
    EXPECT_NE(r.out.find(Utf8ToGbk("value=\"章节\\two.html\"")), std::string::npos);
    EXPECT_NE(r.out.find("<res value=\"img\\a.gif\""), std::string::npos);

    // Every record comes back byte for byte.
    r = Wdx({"records", book, "--password", "秘密"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), reader.Header.EntryCount);
    EXPECT_EQ(r.out.find("unreadable"), std::string::npos) << r.out;
    bool sawPage = false;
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
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--password", "pw"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"info", book}, 1, "密码错误, 请输入正确的密码\n"},
        {{"info", book, "--password", "nope"}, 1, "密码错误, 请输入正确的密码\n"},
        {{"info", dir.File("none.wdx")}, 1, "文件不存在\n"},
        {{"info", dir.File("site/css/style.css")}, 1, "读取文件版本信息失败\n"},
        {{"cat", book}, 2, ""},
        {{"cat", book, "x1", "--password", "pw"}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{}, 2, ""},
        {{"info", book, "--password"}, 2, ""},
    };
    for (const auto& c : cases) {
        const auto r = Wdx(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size();
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage"), std::string::npos);
        }
    }
    const auto missing = Wdx({"cat", book, "-1", "--password", "pw"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("record -1"), std::string::npos);
}

TEST(WdxTool, ReadyContentsDescriptionGetsTheRecordNumbers) {
    TempDir dir;
    MakeSite(dir);
    const std::string contents = dir.Write(
        "toc.txt", "<ul>\n<li><param name=\"name\" value=\"首页\" id=\"0\">\n<param name=\"local\" "
                   "value=\"INDEX.htm\">\n"
                   "<li><param name=\"name\" value=\"Folder\" id=\"-1\">\n<param name=\"local\" value=\"\">\n"
                   "<res value=\"img\\a.gif\" id=\"0\">\n</ul>\nend\n");
    const std::string book = dir.File("c.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--contents", contents}).status, 0);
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

TEST(WdxTool, ContentsCommands) {
    TempDir dir;
    MakeSite(dir);
    dir.Write("site/z.htm", Utf8ToGbk("<title>Zeta</title><p>Hello 正文内容 again</p>"));
    const std::string book = dir.File("s.wdx");
    ASSERT_EQ(Wdx({"pack", dir.File("site"), book, "--password", "pw"}).status, 0);
    // Root files first (index.htm 2, z.htm 3), then css (4), img (5), 章节 (6).
    auto r = Wdx({"ls", book, "--password", "pw"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "第一章 开始\t2\tindex.htm\n"
                     "Zeta\t3\tz.htm\n"
                     "章节\t-\t\n"
                     "  two\t6\t章节\\two.html\n");
    r = Wdx({"index", book, "--password", "pw"});
    EXPECT_EQ(r.out, "two\t6\t章节\\two.html\nZeta\t3\tz.htm\n第一章 开始\t2\tindex.htm\n");
    r = Wdx({"res", book, "--password", "pw"});
    EXPECT_EQ(r.out, "css\\style.css\t4\nimg\\a.gif\t5\n");
    r = Wdx({"get", book, "wdx://reader/Z.htm", "--password", "pw"});
    EXPECT_EQ(r.out, Utf8ToGbk("<HTML><title>Zeta</title><p>Hello 正文内容 again</p>"));
    r = Wdx({"get", book, "wdx://reader/%E7%AB%A0%E8%8A%82/two.html", "--password", "pw"});
    EXPECT_EQ(r.out, Utf8ToGbk("<HTML><html><body>第二页</body></html>"));
    r = Wdx({"get", book, "wdx://reader/none.htm", "--password", "pw"});
    EXPECT_EQ(r.out, "<HTML><HEAD></HEAD><BODY><!--NODOC--></BODY><HTML>");
    // Full-text search: raw record bytes, case-insensitive, one line per record, only records with a node.
    r = Wdx({"search", book, " 正文内容 ", "--password", "pw"});
    EXPECT_EQ(r.out, "2\t第一章 开始\n3\tZeta\n");
    r = Wdx({"search", book, "HELLO", "--password", "pw"});
    EXPECT_EQ(r.out, "3\tZeta\n");
    r = Wdx({"search", book, "color: red", "--password", "pw"});
    EXPECT_EQ(r.out, ""); // only the style sheet holds it, and it has no contents node
    EXPECT_EQ(Wdx({"ls", book}).status, 1);
}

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
    EXPECT_EQ(r.out, "统一码页\t2\ta.htm\n国标页\t3\tb.htm\n");
}

TEST(WdxTool, SearchListsWhatTheSequentialWalkFindsInRecordOrder) {
    TempDir dir;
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
        auto reader = std::make_unique<TWDXManage>(book);
        reader->Open();
        std::string contents;
        reader->ReadDataByString(1, contents);
        Tdm_wdxServer server(nullptr);
        server.SetBook(std::move(reader));
        TContentsModel model;
        server.LoadContents(contents, model);
        std::string key = AnsiLowerCase(Utf8ToGbk(typed));
        key.erase(0, key.find_first_not_of(' '));
        key.erase(key.find_last_not_of(' ') + 1);
        std::string out;
        server.Book()->EnumRecords([&](TWDXManage&, bool&, const std::string& data, int32_t n) {
            TContentItem* found = nullptr;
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
    EXPECT_EQ(std::count(every.begin(), every.end(), '\n'), 400); // every page has a contents entry
}
