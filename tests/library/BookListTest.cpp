/*
 * Tests of TBookList as a table of rows keyed by path. Put returns the row of a book, reusing the
 * row when the path is already there, and Find maps a path back to its row or -1. Remove and
 * RemoveFolder delete rows, and the rows after them move up so that Find keeps matching Books().
 * Save and Load carry folders and books through a file, and Load replaces whatever the list held
 * before.
 */
#include "library/BookList.h"

#include "common/AnsiCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

// Author, stamp {size, 77} and checksum 9 are fixed, so a round trip can check every field against
// known values.
TBookRecord BookRecord(const std::string& path, const std::string& title, int64_t size = 100) {
    TBookRecord b;
    b.Path = path;
    b.Title = Utf8ToGbk(title);
    b.Author = Utf8ToGbk("作者");
    b.Stamp = {size, 77};
    b.Checksum = 9;
    return b;
}

TEST(BookList, ARowAFileUpdatedInPlaceAndRemoved) {
    TBookList list;
    EXPECT_EQ(list.Put(BookRecord("/a.wdx", "甲")), 0);
    EXPECT_EQ(list.Put(BookRecord("/b.wdx", "乙")), 1);
    EXPECT_EQ(list.Put(BookRecord("/c.wdx", "丙")), 2);
    // The read time and the missing flag are set before the same path is put again, showing that
    // Put keeps the first and clears the second.
    list.SetLastRead("/b.wdx", 1700000000);
    list.SetMissing("/b.wdx", true);
    // The file read again: same row, new fields, present again, last read kept.
    EXPECT_EQ(list.Put(BookRecord("/b.wdx", "乙二", 200)), 1);
    const TBookEntry& b = list.Books()[1];
    EXPECT_EQ(b.Book.Title, Utf8ToGbk("乙二"));
    EXPECT_EQ(b.Book.Stamp.Size, 200);
    EXPECT_FALSE(b.Missing);
    EXPECT_EQ(b.LastRead, 1700000000);
    EXPECT_NE(b.MatchKey.find(u"乙二"), std::u16string::npos);

    // Removing row 0 moves /b.wdx from 1 to 0 and /c.wdx from 2 to 1.
    EXPECT_TRUE(list.Remove("/a.wdx"));
    EXPECT_FALSE(list.Remove("/a.wdx"));
    EXPECT_EQ(list.Find("/a.wdx"), -1);
    EXPECT_EQ(list.Find("/b.wdx"), 0);
    EXPECT_EQ(list.Find("/c.wdx"), 1);
    EXPECT_EQ(list.Books()[1].Book.Path, "/c.wdx");
}

TEST(BookList, RemovingAFolderTakesItsUnreadBooksOnly) {
    TBookList list;
    ASSERT_TRUE(list.AddFolder("/books"));
    ASSERT_TRUE(list.AddFolder("/books2"));
    list.Put(BookRecord("/books/a.wdx", "甲"));
    list.Put(BookRecord("/books/deep/b.wdx", "乙"));
    list.Put(BookRecord("/books/read.wdx", "读过"));
    list.Put(BookRecord("/books2/c.wdx", "丙")); // a folder whose name starts like the removed one
    list.Put(BookRecord("/other/d.wdx", "丁"));
    // Only this book under /books has a read time, so it is the one that survives removing the
    // folder.
    list.SetLastRead("/books/read.wdx", 1700000000);

    EXPECT_TRUE(list.RemoveFolder("/books"));
    EXPECT_FALSE(list.RemoveFolder("/books"));
    EXPECT_EQ(list.Folders(), (std::vector<std::string>{"/books2"}));
    std::vector<std::string> paths;
    for (const TBookEntry& e : list.Books())
        paths.push_back(e.Book.Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/books/read.wdx", "/books2/c.wdx", "/other/d.wdx"}));
    // The rows are found where they are now.
    for (size_t row = 0; row < paths.size(); ++row)
        EXPECT_EQ(list.Find(paths[row]), static_cast<int>(row));
    EXPECT_EQ(list.Find("/books/a.wdx"), -1);
}

TEST(BookList, FoldersAndBooksSurviveSaveAndLoad) {
    TempDir dir;
    TBookList list;
    EXPECT_TRUE(list.AddFolder("/home/u/书"));
    EXPECT_FALSE(list.AddFolder("/home/u/书"));
    EXPECT_FALSE(list.AddFolder(""));
    // Tab, newline and backslash in the path and title must come back unchanged after Save and
    // Load.
    TBookRecord odd = BookRecord("/odd\tname\n.wdx", "标题\\with\ttab");
    odd.Password = true;
    list.Put(odd);
    list.Put(BookRecord("/b.wdx", "乙"));
    list.SetLastRead("/b.wdx", 1700000001);
    list.SetMissing("/odd\tname\n.wdx", true);
    ASSERT_TRUE(list.Save(dir.File("lib.dat")));

    TBookList loaded;
    // This stale folder must be gone after Load, which proves that Load replaces the list rather
    // than merging into it.
    loaded.AddFolder("/stale");
    ASSERT_TRUE(loaded.Load(dir.File("lib.dat")));
    EXPECT_EQ(loaded.Folders(), std::vector<std::string>{"/home/u/书"});
    ASSERT_EQ(loaded.Books().size(), 2u);
    const TBookEntry& a = loaded.Books()[0];
    EXPECT_EQ(a.Book.Path, odd.Path);
    EXPECT_EQ(a.Book.Title, odd.Title);
    EXPECT_EQ(a.Book.Author, odd.Author);
    EXPECT_EQ(a.Book.Stamp, odd.Stamp);
    EXPECT_EQ(a.Book.Checksum, 9u);
    EXPECT_TRUE(a.Book.Password);
    EXPECT_TRUE(a.Missing);
    // The match key after loading equals the one built by Put on the original record.
    EXPECT_EQ(a.MatchKey, list.Books()[0].MatchKey);
    EXPECT_EQ(loaded.Books()[1].LastRead, 1700000001);
    EXPECT_FALSE(loaded.Books()[1].Missing);

    // A file of another kind is refused and leaves nothing behind.
    EXPECT_FALSE(loaded.Load(dir.Write("other.dat", "something else\nB\t/x.wdx\n")));
    EXPECT_TRUE(loaded.Books().empty());
    EXPECT_TRUE(loaded.Folders().empty());
}

} // namespace
} // namespace wdx::test
