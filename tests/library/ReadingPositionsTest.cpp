/*
 * Tests TReadingPositions, which keeps one position per book ordered by recent use and forgets the
 * least recent once it passes its capacity. It saves to and loads from a record file in that
 * order. While loading it skips damaged records and clamps bad scroll values, and it refuses a
 * file of another kind.
 */
#include "library/ReadingPositions.h"

#include "library/RecordFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TBookPosition PositionAt(const std::string& book, const std::string& page, int y) {
    TBookPosition p;
    p.Book = book;
    // SameFile compares the Stamp and Checksum set here.
    p.Stamp = {1234, 5678};
    p.Checksum = 0xDEADBEEF;
    p.Page = page;
    p.ScrollX = 3;
    p.ScrollY = y;
    return p;
}

TEST(ReadingPositions, OneABookTheLeastRecentForgottenFirst) {
    // Capacity 3.
    TReadingPositions positions(3);
    positions.Remember(PositionAt("/a.wdx", "one.htm", 10));
    positions.Remember(PositionAt("/b.wdx", "one.htm", 20));
    positions.Remember(PositionAt("/c.wdx", "one.htm", 30));
    // Reading a again makes it the most recent: b is now the oldest.
    positions.Remember(PositionAt("/a.wdx", "three.htm", 40));
    EXPECT_EQ(positions.Size(), 3u);
    positions.Remember(PositionAt("/d.wdx", "one.htm", 50));
    EXPECT_EQ(positions.Size(), 3u);
    EXPECT_EQ(positions.Find("/b.wdx"), nullptr);
    ASSERT_NE(positions.Find("/a.wdx"), nullptr);
    EXPECT_EQ(positions.Find("/a.wdx")->Page, "three.htm");
    EXPECT_EQ(positions.Find("/a.wdx")->ScrollY, 40);
    positions.Forget("/a.wdx");
    EXPECT_EQ(positions.Find("/a.wdx"), nullptr);
    EXPECT_EQ(positions.Size(), 2u);
}

TEST(ReadingPositions, ThousandBooksKeptAcrossSaveAndLoadInTheirOrder) {
    TempDir dir;
    const std::string file = dir.File("positions.dat");
    // With no capacity given, 1001 books leave 1000, and book 0 goes first.
    TReadingPositions positions;
    for (int i = 0; i < 1001; ++i)
        positions.Remember(PositionAt("/books/" + std::to_string(i) + ".wdx", "p\t\xB5\xDA.htm", i));
    EXPECT_EQ(positions.Size(), 1000u);
    EXPECT_EQ(positions.Find("/books/0.wdx"), nullptr);
    ASSERT_TRUE(positions.Save(file));

    TReadingPositions loaded;
    ASSERT_TRUE(loaded.Load(file));
    ASSERT_EQ(loaded.Size(), 1000u);
    const TBookPosition* p = loaded.Find("/books/1000.wdx");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Page, "p\t\xB5\xDA.htm");
    EXPECT_EQ(p->ScrollX, 3);
    EXPECT_EQ(p->ScrollY, 1000);
    EXPECT_TRUE(p->SameFile({1234, 5678}, 0xDEADBEEF));
    EXPECT_FALSE(p->SameFile({1234, 5679}, 0xDEADBEEF));
    EXPECT_FALSE(p->SameFile({1235, 5678}, 0xDEADBEEF));
    EXPECT_FALSE(p->SameFile({1234, 5678}, 0xDEADBEEE));
    // The order came back too: one more book pushes out the oldest kept, book 1.
    loaded.Remember(PositionAt("/new.wdx", "x.htm", 0));
    EXPECT_EQ(loaded.Find("/books/1.wdx"), nullptr);
    EXPECT_NE(loaded.Find("/books/2.wdx"), nullptr);
}

TEST(ReadingPositions, DamagedRecordsAreSkippedNotTrusted) {
    TempDir dir;
    // "/short.wdx" has too few fields and the line with an empty book name is dropped. "/neg.wdx"
    // is kept, with its negative and out-of-range scroll values read as 0.
    const std::string file =
        dir.Write("positions.dat", std::string(TReadingPositions::kFileKind) +
                                       "\n/short.wdx\t1\n/neg.wdx\t1\t2\t3\tp.htm\t-5\t99999999999\n"
                                       "\t1\t2\t3\tp.htm\t0\t0\n/ok.wdx\t1\t2\t3\tp.htm\t4\t5\n");
    TReadingPositions positions;
    ASSERT_TRUE(positions.Load(file));
    EXPECT_EQ(positions.Size(), 2u);
    EXPECT_EQ(positions.Find("/short.wdx"), nullptr);
    ASSERT_NE(positions.Find("/neg.wdx"), nullptr);
    EXPECT_EQ(positions.Find("/neg.wdx")->ScrollX, 0);
    EXPECT_EQ(positions.Find("/neg.wdx")->ScrollY, 0);
    EXPECT_EQ(positions.Find("/ok.wdx")->ScrollY, 5);
    // Another file under that name is no positions file.
    dir.Write("other.dat", "[URLs]\nCount=0\n");
    // A file with the wrong header fails to load and also empties the positions already held.
    EXPECT_FALSE(positions.Load(dir.File("other.dat")));
    EXPECT_EQ(positions.Size(), 0u);
}

} // namespace
} // namespace wdx::test
