#include "library/RecordFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TEST(RecordFile, AnyBytesRoundTripThroughALine) {
    const std::vector<TFields> cases = {
        {""},
        {"", ""},
        {"plain", "two words", "\xD6\xD0\xCE\xC4"},      // GBK bytes stay as they are
        {"tab\there", "cr\rlf\n", "back\\slash", "\\t"}, // escapes and what looks like one
        {std::string("nul\0byte", 8), "\\", "end\\"},
    };
    for (const TFields& fields : cases) {
        const std::string line = JoinFields(fields);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(SplitFields(line), fields) << line;
    }
    // A hand-edited line: an unknown escape keeps its character, a dangling "\" goes.
    EXPECT_EQ(SplitFields("a\\qb\tc\\"), (TFields{"aqb", "c"}));
}

TEST(RecordFile, FileKeepsRecordsAndRefusesAnotherKind) {
    TempDir dir;
    const std::string file = dir.File("x.dat");
    std::vector<TFields> records = {{"x"}};
    ASSERT_TRUE(ReadRecordFile(file, "kind 1", records)); // missing: empty
    EXPECT_TRUE(records.empty());

    const std::vector<TFields> written = {{"a", "1"}, {"b\nc", "2"}};
    ASSERT_TRUE(WriteRecordFile(file, "kind 1", written));
    ASSERT_TRUE(ReadRecordFile(file, "kind 1", records));
    EXPECT_EQ(records, written);
    EXPECT_FALSE(ReadRecordFile(file, "kind 2", records));
    EXPECT_TRUE(records.empty());
    // CR LF line ends (an edit on another system) read the same.
    dir.Write("crlf.dat", "kind 1\r\na\t1\r\n\r\nb\t2\r\n");
    ASSERT_TRUE(ReadRecordFile(dir.File("crlf.dat"), "kind 1", records));
    EXPECT_EQ(records, (std::vector<TFields>{{"a", "1"}, {"b", "2"}}));
    EXPECT_FALSE(ReadRecordFile(dir.Path().string(), "kind 1", records)); // a folder
}

TEST(RecordFile, NumbersAreWholeOrFallBack) {
    EXPECT_EQ(FieldNumber("42"), 42);
    EXPECT_EQ(FieldNumber("-7"), -7);
    EXPECT_EQ(FieldNumber("", 5), 5);
    EXPECT_EQ(FieldNumber("12x", 5), 5);
    EXPECT_EQ(FieldNumber("99999999999999999999", 5), 5);
}

} // namespace
} // namespace wdx::test
