// `wdx pack BOOK.chm|BOOK.epub OUT.wdx`: books made by real tools (scripts/make-ebook-fixtures.sh) become
// WDX books whose every file reads back byte for byte, with the tree, index, order, title and author of
// the original; protected and damaged books are refused with a message and write nothing.
#include "common/AnsiCodec.h"
#include "support/TempDir.h"
#include "tool/WdxRun.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::string kData = std::string(WDX_TEST_DATA_DIR) + "/ebooks/";

// What the reader is served for a file of the book: pages come after the "<HTML>" the server puts first.
std::string Served(const std::string& book, const std::string& path) {
    const auto r = Wdx({"get", book, "wdx://reader/" + path});
    EXPECT_EQ(r.status, 0) << path << "\n" << r.err;
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    return ext == ".htm" || ext == ".html" ? r.out.substr(std::min<size_t>(6, r.out.size())) : r.out;
}

// Every regular file below folder, as paths relative to it with "/" between folders.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), folder).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Pack(const TempDir& dir, const std::string& source) {
    const std::string book = dir.File("out.wdx");
    const auto r = Wdx({"pack", kData + source, book});
    EXPECT_EQ(r.status, 0) << r.err;
    return book;
}

} // namespace

TEST(Ebook, ChmFromARealCompilerKeepsEveryFileItsContentsIndexAndTitle) {
    TempDir dir;
    const std::string book = Pack(dir, "site.chm");
    // The compiler's sources are the files the help holds (its project file aside).
    for (const auto& file : FilesBelow(kData + "chm-site")) {
        if (file == "book.hhp") continue;
        EXPECT_EQ(Served(book, file), ReadFile(kData + "chm-site/" + file)) << file;
    }
    const std::string info = Wdx({"info", book}).out;
    EXPECT_EQ(Field(info, "Title"), "测试帮助");
    // The tree is the .hhc's, nesting and anchors kept, a heading without a page a group; the .hhk's
    // keywords stand in the index group at its end.
    EXPECT_EQ(Wdx({"ls", book}).out, "帮助首页\t7\tindex.htm\n"
                                     "第一章 开始\t3\tch1\\start.htm\n"
                                     "  安装\t3\tch1\\start.htm#install\n"
                                     "  第二节 深入\t2\tch1\\more.htm\n"
                                     "附录\t-\t\n"
                                     "  附录 A\t4\textra.htm\n"
                                     "索引\t-\t\n"
                                     "  安装\t3\tch1\\start.htm#install\n"
                                     "  深入\t2\tch1\\more.htm\n"
                                     "  欢迎\t7\tindex.htm\n"
                                     "  Appendix\t4\textra.htm\n");
    const std::string index = Wdx({"index", book}).out;
    for (const char* line : {"深入\t2\tch1\\more.htm\n", "欢迎\t7\tindex.htm\n", "Appendix\t4\textra.htm\n"})
        EXPECT_NE(index.find(line), std::string::npos) << line << index;
    // A GBK help stays GBK: its pages are served as they were compiled, and its titles are GBK in the book.
    EXPECT_NE(Wdx({"cat", book, "1"}).out.find(Utf8ToGbk("value=\"第二节 深入\"")), std::string::npos);
}

TEST(Ebook, EpubsFromARealToolKeepTheirFilesSpineNavigationTitleAndAuthor) {
    // EPUB 3 has a navigation document, EPUB 2 an NCX; pandoc made both from the same text.
    for (const std::string name : {"book3", "book2"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string book = Pack(dir, name + ".epub");
        for (const auto& file : FilesBelow(kData + name + "-files"))
            EXPECT_EQ(Served(book, file), ReadFile(kData + name + "-files/" + file)) << file;
        const std::string info = Wdx({"info", book}).out;
        EXPECT_EQ(Field(info, "Title"), "山路小记");
        EXPECT_EQ(Field(info, "Author"), "张三、李四");
        // The spine's pages are the first records, in reading order.
        const char* spine[] = {"title_page.xhtml", "ch001.xhtml", "ch002.xhtml", "ch003.xhtml"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Wdx({"cat", book, std::to_string(i + 2)}).out,
                      ReadFile(kData + name + "-files/EPUB/text/" + spine[i]))
                << spine[i];
        // The navigation's tree, after the first page of the reading order.
        EXPECT_EQ(Wdx({"ls", book}).out, "山路小记\t2\tepub\\text\\title_page.xhtml\n"
                                         "第一章 出发\t3\tepub\\text\\ch001.xhtml#第一章-出发\n"
                                         "  第一节 准备\t3\tepub\\text\\ch001.xhtml#第一节-准备\n"
                                         "  第二节 上路\t3\tepub\\text\\ch001.xhtml#第二节-上路\n"
                                         "第二章 到达\t4\tepub\\text\\ch002.xhtml#第二章-到达\n"
                                         "附录 Notes\t5\tepub\\text\\ch003.xhtml#附录-notes\n");
    }
}

TEST(Ebook, ProtectedAndDamagedBooksAreRefusedAndWriteNothing) {
    TempDir dir;
    const std::string chm = ReadFile(kData + "site.chm");
    const std::string epub = ReadFile(kData + "book3.epub");
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"drm.epub", ReadFile(kData + "drm.epub"), "此 EPUB 电子书受数字版权保护 (DRM), 无法打开"},
        {"half.chm", chm.substr(0, chm.size() / 2), "文件已损坏"},
        {"header.chm", chm.substr(0, 200), "文件已损坏"},
        {"half.epub", epub.substr(0, epub.size() / 2), "文件已损坏"},
        {"empty.epub", "", "文件已损坏"},
        {"text.chm", "not a help file at all", "文件已损坏"},
    };
    const std::string out = dir.Write("out.wdx", "the previous book");
    for (const auto& c : cases) {
        const auto r = Wdx({"pack", dir.Write(c.name, c.bytes), out});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(ReadFile(out), "the previous book") << c.name;
    }
    // A converted book takes no contents of the author's: its own is the book's.
    const auto r = Wdx({"pack", kData + "site.chm", dir.File("c.wdx"), "--contents", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("c.wdx")));
}
