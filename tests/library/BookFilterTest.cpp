#include "library/BookFilter.h"

#include "common/AnsiCodec.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TBookEntry ShelfEntry(const std::string& path, const std::string& title, const std::string& author,
                      int64_t size, int64_t lastRead) {
    TBookEntry e;
    e.Book.Path = path;
    e.Book.Title = Utf8ToGbk(title);
    e.Book.Author = Utf8ToGbk(author);
    e.Book.Stamp.Size = size;
    e.LastRead = lastRead;
    e.MatchKey = BookMatchKey(e.Book);
    return e;
}

const std::vector<TBookEntry>& Books() {
    static const std::vector<TBookEntry> books = {
        ShelfEntry("/lib/hongloumeng.wdx", "紅樓夢", "曹雪芹", 300, 30), // traditional title
        ShelfEntry("/lib/xiyouji.wdx", "西游记", "吴承恩", 100, 10),
        ShelfEntry("/lib/Sanguo.WDX", "三国演义", "罗贯中", 200, 0),
        ShelfEntry("/lib/deep/Manual.wdx", "User Manual", "ACME Docs", 200, 20),
        ShelfEntry("/lib/aiguo.wdx", "爱国", "", 50, 40),
    };
    return books;
}

std::vector<std::string> Names(const std::vector<int>& rows) {
    std::vector<std::string> names;
    for (int row : rows) {
        const std::string& path = Books()[static_cast<size_t>(row)].Book.Path;
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
}

std::vector<std::string> Filter(const std::u16string& query) {
    return Names(FilterBooks(Books(), SortBooks(Books(), TBookColumn::FileName, false), query));
}

TEST(BookFilter, MatchesTitleAuthorAndFileNameInEitherScriptAndCase) {
    const std::vector<std::pair<std::u16string, std::vector<std::string>>> table = {
        {u"红楼", {"hongloumeng.wdx"}},  // simplified query, traditional title
        {u"紅樓", {"hongloumeng.wdx"}},  // the title as written
        {u"愛國", {"aiguo.wdx"}},        // traditional query, simplified title
        {u"雪芹", {"hongloumeng.wdx"}},  // author
        {u"acme", {"Manual.wdx"}},       // author, other case
        {u"MANUAL", {"Manual.wdx"}},     // title and file name
        {u"sanguo.wdx", {"Sanguo.WDX"}}, // file name, other case
        {u"deep", {}},                   // a folder of the path is not the file name
        {u"user docs", {"Manual.wdx"}},  // every piece, in any field
        {u"user 曹", {}},
        {u"  ", {"aiguo.wdx", "hongloumeng.wdx", "Manual.wdx", "Sanguo.WDX", "xiyouji.wdx"}},
        {u"梦曹", {}}, // a match never spans two fields
        {u"wdx", {"aiguo.wdx", "hongloumeng.wdx", "Manual.wdx", "Sanguo.WDX", "xiyouji.wdx"}},
    };
    for (const auto& [query, expected] : table)
        EXPECT_EQ(Filter(query), expected) << GbkToUtf8(Utf16ToGbk(query));
}

TEST(BookFilter, SortsByEveryColumnBothWays) {
    const std::vector<std::pair<TBookColumn, std::vector<std::string>>> table = {
        // GBK order of the titles: pinyin for these (ai, hong, san, xi), Latin first.
        {TBookColumn::Title, {"Manual.wdx", "aiguo.wdx", "hongloumeng.wdx", "Sanguo.WDX", "xiyouji.wdx"}},
        // Empty author first; cao, luo, wu; Latin before them.
        {TBookColumn::Author, {"aiguo.wdx", "Manual.wdx", "hongloumeng.wdx", "Sanguo.WDX", "xiyouji.wdx"}},
        // Equal sizes keep the order of their file names.
        {TBookColumn::Size, {"aiguo.wdx", "xiyouji.wdx", "Manual.wdx", "Sanguo.WDX", "hongloumeng.wdx"}},
        {TBookColumn::FileName, {"aiguo.wdx", "hongloumeng.wdx", "Manual.wdx", "Sanguo.WDX", "xiyouji.wdx"}},
        // By folder, the books of one folder by their file names.
        {TBookColumn::Folder, {"aiguo.wdx", "hongloumeng.wdx", "Sanguo.WDX", "xiyouji.wdx", "Manual.wdx"}},
    };
    for (const auto& [column, expected] : table) {
        EXPECT_EQ(Names(SortBooks(Books(), column, false)), expected) << static_cast<int>(column);
        std::vector<std::string> reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(Names(SortBooks(Books(), column, true)), reversed) << static_cast<int>(column);
    }
}

TEST(BookFilter, BooksNeverReadComeLastInBothDirections) {
    EXPECT_EQ(Names(SortBooks(Books(), TBookColumn::LastRead, false)),
              (std::vector<std::string>{"xiyouji.wdx", "Manual.wdx", "hongloumeng.wdx", "aiguo.wdx",
                                        "Sanguo.WDX"}));
    EXPECT_EQ(Names(SortBooks(Books(), TBookColumn::LastRead, true)),
              (std::vector<std::string>{"aiguo.wdx", "hongloumeng.wdx", "Manual.wdx", "xiyouji.wdx",
                                        "Sanguo.WDX"}));
    // Several never read: among themselves by file name, still after every read one.
    std::vector<TBookEntry> books = Books();
    books.push_back(ShelfEntry("/lib/b.wdx", "乙", "", 1, 0));
    books.push_back(ShelfEntry("/lib/a.wdx", "甲", "", 1, 0));
    for (bool descending : {false, true}) {
        const std::vector<int> order = SortBooks(books, TBookColumn::LastRead, descending);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(books[static_cast<size_t>(order[i])].LastRead == 0, i >= 4) << i << " " << descending;
    }
}

TEST(BookFilter, NumbersInTitlesSortAsNumbers) {
    std::vector<TBookEntry> books;
    for (const char* title :
         {"第132部", "第80部", "第4部", "第０９部", "第10部 上", "第10部", "第 5 部", "第007部"})
        books.push_back(
            ShelfEntry(std::string("/lib/") + std::to_string(books.size()) + ".wdx", title, "", 1, 0));
    std::vector<std::string> titles;
    for (int row : SortBooks(books, TBookColumn::Title, false))
        titles.push_back(GbkToUtf8(books[static_cast<size_t>(row)].Book.Title));
    // Full-width digits count as digits; a blank is a character of its own (it sorts first).
    EXPECT_EQ(titles, (std::vector<std::string>{"第 5 部", "第4部", "第007部", "第０９部", "第10部",
                                                "第10部 上", "第80部", "第132部"}));

    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"a2", "a10", -1},
        {"a10", "a2", 1},
        {"A2", "a2", 0},
        {"x", "x1", -1},
        {"v1.10", "v1.9", 1},
        {"abc", "abd", -1},
        {"00", "0", 0},
        {"", "", 0},
        {"99999999999999999999", "100000000000000000000", -1}, // longer than any integer type
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNatural(Utf8ToGbk(c.a), Utf8ToGbk(c.b)), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(CompareNatural(c.a, c.b, false), c.expected) << c.a << " " << c.b;
    }
    // A GBK trail byte is never taken for a letter: 0x41 ("A") and 0x61 ("a") after a lead byte are two
    // different characters.
    EXPECT_EQ(CompareNatural("\x81\x41", "\x81\x61"), -1);
    // In a UTF-8 file name a digit after a Chinese character is still a number.
    EXPECT_EQ(CompareNatural("卷9.wdx", "卷10.wdx", false), -1);
}

TEST(BookFilter, FoldingKeepsLengthAndFoldsOnlyLettersAndScript) {
    EXPECT_EQ(FoldForMatch(u"AbC 紅樓夢 ÄÖ 123"), u"abc 红楼梦 ÄÖ 123");
    EXPECT_EQ(FoldForMatch(u""), u"");
}

} // namespace
} // namespace wdx::test
