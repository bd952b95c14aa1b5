// Replacing a file through a temporary file and a rename: the old content survives a writer that fails
// or is killed before the rename, and nothing is left beside the file.
#include "common/AtomicFile.h"

#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wdx::test {
namespace {

size_t FilesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

TEST(AtomicFileTest, ReplacesTheWholeFileAndKeepsItsMode) {
    TempDir dir;
    const std::string file = dir.Write("RURLs.dat", std::string(10000, 'x'));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(file, "short"));
    EXPECT_EQ(ReadFile(file), "short");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    // A new file, and an empty content.
    const std::string fresh = dir.File("SearchKey.dat");
    ASSERT_TRUE(ReplaceFileAtomically(fresh, ""));
    EXPECT_TRUE(std::filesystem::is_regular_file(fresh));
    EXPECT_EQ(ReadFile(fresh), "");
}

TEST(AtomicFileTest, ALinkKeepsPointingAtTheReplacedFile) {
    TempDir dir;
    const std::string target = dir.Write("real/RURLs.dat", "old");
    const std::string link = dir.File("RURLs.dat");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFileAtomically(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
}

TEST(AtomicFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    // The name is a folder: the rename over it fails after the temporary file was written.
    std::filesystem::create_directories(dir.File("busy/inside"));
    EXPECT_FALSE(ReplaceFileAtomically(dir.File("busy"), "data"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("busy/inside")));
    // A folder that does not exist.
    EXPECT_FALSE(ReplaceFileAtomically(dir.File("missing/RURLs.dat"), "data"));
    EXPECT_FALSE(ReplaceFileAtomically("", "data"));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(AtomicFileTest, AWriterKilledBeforeTheRenameLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string old = "[URLs]\r\nurl0=http://a.test\r\nCount=1\r\n";
    const std::string file = dir.Write("RURLs.dat", old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The complete new file exists under its temporary name when the process dies.
        BeforeReplaceHook() = [](const std::string&) { ::raise(SIGKILL); };
        ReplaceFileAtomically(file, std::string(100000, 'n'));
        ::_exit(0); // not reached: the hook killed the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadFile(file), old);
}

TEST(AtomicFileTest, AFullDiskLeavesTheOldFileByteForByte) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("disk"));
    TmpfsMount disk(dir.File("disk"));
    WDX_REQUIRE_MOUNT(disk);
    const std::string old = "[URLs]\r\nurl0=http://a.test\r\nCount=1\r\n";
    const std::string file = dir.Write("disk/RURLs.dat", old);
    // No byte free at all, and room for a page but not for the whole new content.
    for (const long leave : {0L, 4096L}) {
        ASSERT_TRUE(disk.Fill(leave));
        EXPECT_FALSE(ReplaceFileAtomically(file, std::string(100000, 'n'))) << leave;
        EXPECT_EQ(ReadFile(file), old) << leave;
        EXPECT_EQ(FilesIn(dir.File("disk")), 2u) << leave; // the file and the filler, no temporary file
    }
}

} // namespace
} // namespace wdx::test
