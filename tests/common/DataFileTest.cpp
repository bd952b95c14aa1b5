// Reading the reader's data files: only regular files are read, and nothing in their place makes the
// read wait (a pipe with no writer would block an ordinary open for ever).
#include "common/DataFile.h"

#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace wdx;
using namespace wdx::test;

TEST(DataFile, OnlyRegularFilesAreReadAndNothingWaits) {
    TempDir dir;
    dir.Write("file.dat", "line one\r\nline two");
    dir.Write("empty.dat", "");
    // ASSERT rather than EXPECT stops the test if the pipe cannot be made, since the pipe and
    // pipelink cases depend on it existing.
    ASSERT_EQ(::mkfifo(dir.File("pipe.dat").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.dat"));
    std::filesystem::create_symlink(dir.File("file.dat"), dir.File("link.dat"));
    std::filesystem::create_symlink(dir.File("pipe.dat"), dir.File("pipelink.dat"));
    // gone.dat is never created, so this link dangles and is expected to count as Missing, like a
    // name that does not exist at all.
    std::filesystem::create_symlink(dir.File("gone.dat"), dir.File("dangling.dat"));
    // read is the expected return value, missing the expected out flag, kind the expected
    // DataFileKind result, and bytes the expected buffer contents after the call.
    struct Case {
        const char* name;
        bool read;
        bool missing;
        TDataFileKind kind;
        const char* bytes;
    };
    const Case cases[] = {
        {"file.dat", true, false, TDataFileKind::Regular, "line one\r\nline two"},
        {"empty.dat", true, false, TDataFileKind::Regular, ""},
        {"link.dat", true, false, TDataFileKind::Regular, "line one\r\nline two"},
        {"pipe.dat", false, false, TDataFileKind::Other, ""},
        {"pipelink.dat", false, false, TDataFileKind::Other, ""},
        {"folder.dat", false, false, TDataFileKind::Other, ""},
        {"none.dat", false, true, TDataFileKind::Missing, ""},
        {"dangling.dat", false, true, TDataFileKind::Missing, ""},
        {"none/inner.dat", false, true, TDataFileKind::Missing, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start out different from the expected result, so every case proves that
        // ReadDataFile sets them itself: "left over" has to become "" when nothing is read, and
        // missing starts as the opposite of the expected flag.
        std::string bytes = "left over";
        bool missing = !c.missing;
        EXPECT_EQ(ReadDataFile(dir.File(c.name), bytes, missing), c.read) << c.name;
        EXPECT_EQ(missing, c.missing) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
        // Links are judged by their target: link.dat is expected to be Regular, pipelink.dat
        // Other, and dangling.dat Missing.
        EXPECT_EQ(DataFileKind(dir.File(c.name)), c.kind) << c.name;
    }
}
