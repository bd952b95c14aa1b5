/*
 * Tests that ReadBookRecord takes the title, author, password flag, stamp and checksum from a
 * small written book, gives the reader's message for a non-book or missing file, and which paths
 * count as books by their extension.
 */
#include "library/BookFile.h"

#include "library/LibraryBooks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wdx::test {
namespace {

TEST(BookFile, HeaderOfABookWithAndWithoutPassword) {
    TempDir dir;
    std::string error;
    // Title and author come back as GBK bytes, and the stamp's size is the file's size on disk.
    const auto open = ReadBookRecord(WriteSmallBook(dir.File("a.wdx"), "红楼梦", "曹雪芹"), error);
    ASSERT_TRUE(open) << error;
    EXPECT_EQ(open->Title, Utf8ToGbk("红楼梦"));
    EXPECT_EQ(open->Author, Utf8ToGbk("曹雪芹"));
    EXPECT_FALSE(open->Password);
    EXPECT_EQ(open->Stamp, StampOf(dir.File("a.wdx")));
    EXPECT_EQ(open->Stamp.Size, static_cast<int64_t>(std::filesystem::file_size(dir.File("a.wdx"))));

    const auto locked = ReadBookRecord(WriteSmallBook(dir.File("p.wdx"), "密", "者", "secret"), error);
    ASSERT_TRUE(locked) << error;
    EXPECT_EQ(locked->Title, Utf8ToGbk("密"));
    EXPECT_TRUE(locked->Password);
    // Two books with different fields and a password give different checksums.
    EXPECT_NE(locked->Checksum, open->Checksum);
}

TEST(BookFile, WhatIsNoBookGivesTheReadersMessage) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(ReadBookRecord(dir.Write("text.wdx", "just some text, not a book at all"), error));
    EXPECT_EQ(error, "读取文件版本信息失败");
    EXPECT_FALSE(ReadBookRecord(dir.File("gone.wdx"), error));
    EXPECT_EQ(error, "文件不存在");
    // A missing path and a folder both get size -1 in their stamp.
    EXPECT_EQ(StampOf(dir.File("gone.wdx")).Size, -1);
    EXPECT_EQ(StampOf(dir.Path().string()).Size, -1); // a folder is no file
}

TEST(BookFile, BookExtensionInAnyCase) {
    // Only the last extension counts, in any letter case; a name that is only the extension is no
    // book.
    const std::pair<const char*, bool> cases[] = {
        {"/a/b.wdx", true}, {"/a/B.WDX", true}, {"c.WdX", true},   {"/a/b.wdx.txt", false},
        {"/a/b.wd", false}, {"/a/.wdx", false}, {"/a/wdx", false}, {"/a.wdx/b", false},
        // CHM and EPUB books open as the books converted from them.
        {"/a/b.chm", true}, {"/a/B.EPUB", true}, {"/a/.chm", false}, {"/a/b.epub.txt", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(HasBookExtension(path), expected) << path;
}

} // namespace
} // namespace wdx::test
