// A CHM or EPUB book is converted once into the cache folder, again when the file changes or the converted
// book is damaged, and never when the file cannot be read.
#include "library/EbookCache.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "library/BookFile.h"
#include "support/CrashAsCrash.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::string kData = std::string(WDX_TEST_DATA_DIR) + "/ebooks/";

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> Converted(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(EbookCache, ConvertsOnceAgainWhenTheFileChangesAndNeverTrustsADamagedBook) {
    SetConverterProgram(WDX_TOOL_PATH);
    TempDir dir;
    const std::string folder = dir.File("converted");
    const std::string source = dir.Write("books/site.chm", ReadFile(kData + "site.chm"));
    std::string error;
    const std::string book = ConvertedBook(source, folder, error);
    ASSERT_FALSE(book.empty()) << error;
    TWDXManage opened(book);
    opened.Open();
    EXPECT_EQ(ShortStr(opened.VersionInfo.Title), Utf8ToGbk("测试帮助"));

    // Asked again: the same book, not written again.
    const ino_t first = InodeOf(book);
    EXPECT_EQ(ConvertedBook(source, folder, error), book);
    EXPECT_EQ(InodeOf(book), first);

    // Damaged: made again, whole.
    dir.Write("converted/" + std::filesystem::path(book).filename().string(), "not a book any more");
    EXPECT_EQ(ConvertedBook(source, folder, error), book);
    TWDXManage remade(book);
    EXPECT_NO_THROW(remade.Open());

    // The file changed (another book under the same name): a new converted book, the stale one gone.
    dir.Write("books/site.chm", ReadFile(kData + "book3.epub")); // the format is read from the bytes
    struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), later, 0), 0);
    const std::string changed = ConvertedBook(source, folder, error);
    ASSERT_FALSE(changed.empty()) << error;
    EXPECT_NE(changed, book);
    EXPECT_EQ(Converted(folder),
              std::vector<std::string>{std::filesystem::path(changed).filename().string()});

    // A file that cannot be read leaves nothing behind.
    const std::string broken = dir.Write("books/broken.epub", ReadFile(kData + "book3.epub").substr(0, 3000));
    EXPECT_EQ(ConvertedBook(broken, folder, error), "");
    EXPECT_NE(error.find("文件已损坏"), std::string::npos) << error;
    EXPECT_EQ(Converted(folder).size(), 1u);
}

// The CHM library crashes on this file (a byte of site.chm changed by the fuzzer): the conversion runs in
// a process of its own, so the crash is a damaged book's message and nothing is left behind.
TEST(EbookCache, AConverterThatCrashesIsADamagedBook) {
    wdx::test::ChildCrashesAsCrashes();
    SetConverterProgram(WDX_TOOL_PATH);
    TempDir dir;
    const std::string folder = dir.File("converted");
    const std::string source = dir.Write("books/x.chm", ReadFile(kData + "crashes-chmlib.chm"));
    std::string error;
    EXPECT_EQ(ConvertedBook(source, folder, error), "");
    EXPECT_EQ(error, "文件已损坏: 转换程序意外终止");
    EXPECT_TRUE(Converted(folder).empty());
    // A converter that cannot be started says which.
    SetConverterProgram(dir.File("no-such-tool"));
    EXPECT_EQ(ConvertedBook(dir.Write("books/y.chm", ReadFile(kData + "site.chm")), folder, error), "");
    EXPECT_NE(error.find("找不到转换程序"), std::string::npos) << error;
    SetConverterProgram(WDX_TOOL_PATH);
}

// The library lists a CHM or EPUB book by what its converted book says, under the file's own name.
TEST(EbookCache, TheLibraryReadsABookFileThroughItsConvertedBook) {
    SetConverterProgram(WDX_TOOL_PATH);
    TempDir dir;
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string epub = dir.Write("books/山路.epub", ReadFile(kData + "book2.epub"));
    std::string error;
    const auto record = ReadBookRecord(epub, error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->Path, epub);
    EXPECT_EQ(record->Title, Utf8ToGbk("山路小记"));
    EXPECT_EQ(record->Author, Utf8ToGbk("张三、李四"));
    EXPECT_EQ(record->Stamp, StampOf(epub));
    EXPECT_EQ(Converted(dir.File("cache/WDXReader3/converted")).size(), 1u);
    EXPECT_FALSE(ReadBookRecord(dir.Write("books/bad.chm", "junk"), error));
    if (before) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}
