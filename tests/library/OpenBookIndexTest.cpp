// The window's background index of the open book: found or built off the caller's thread, given up for a
// book with a password, dropped when the book changes, stopped at once.
#include "library/OpenBookIndex.h"
#include "library/IndexedBook.h"

#include <filesystem>
#include <thread>

using namespace wdx;
using namespace wdx::test;
namespace fs = std::filesystem;

namespace {

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

size_t FileCount(const fs::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

} // namespace

TEST(OpenBookIndex, BuildsInTheBackgroundThenProposesAndTheSearchStaysExact) {
    TempDir cache;
    Book b(IndexPages());
    TOpenBookIndex open(cache.Path().string());
    TRecordCandidates candidates;
    const TSearchKey rare = SearchKeyOf(Utf8ToGbk("稀有词"));
    open.Follow(b.Reader());
    ASSERT_TRUE(WaitFor([&] { return open.Idle(); }));
    ASSERT_TRUE(open.Ready());
    EXPECT_EQ(FileCount(cache.Path()), 1u);
    ASSERT_TRUE(open.Candidates(rare, candidates));
    EXPECT_EQ(candidates.Candidates, (std::vector<int32_t>{152, 203}));
    for (const std::string& key : std::vector<std::string>{Utf8ToGbk("稀有词"), "haystackNee", "h"}) {
        TFullTextSearch s(b.Reader(), *b.server.Items());
        open.Attach(s);
        ASSERT_TRUE(s.Start(key));
        s.Wait();
        EXPECT_EQ(s.Results().size(), SearchToEnd(b, key, nullptr).Lines.size());
    }
    // Found at once the next time, without a build; forgotten with the book.
    TOpenBookIndex again(cache.Path().string());
    again.Follow(b.Reader());
    ASSERT_TRUE(WaitFor([&] { return again.Idle(); }));
    EXPECT_TRUE(again.Ready());
    again.Forget();
    EXPECT_FALSE(again.Ready());
    EXPECT_FALSE(again.Candidates(rare, candidates));
}

TEST(OpenBookIndex, APasswordBookOrAChangedFileIsNotIndexed) {
    TempDir cache, books;
    TOpenBookIndex open(cache.Path().string());
    Book secret(IndexPages(), "pw");
    open.Follow(secret.Reader());
    EXPECT_TRUE(open.Idle()); // nothing to do, nothing looked at
    EXPECT_FALSE(open.Ready());
    EXPECT_EQ(FileCount(cache.Path()), 0u);
    // The file is replaced by another book between the window's open and the indexer's.
    const std::string path = books.File("b.wdx");
    Book first(IndexPages(), "", path);
    auto other = IndexPages();
    other[3].Body += "changed";
    {
        TOpenBookIndex late(cache.Path().string());
        Book second(other, "", path);
        late.Follow(first.Reader());
        ASSERT_TRUE(WaitFor([&] { return late.Idle(); }));
        EXPECT_FALSE(late.Ready());
    }
    EXPECT_EQ(FileCount(cache.Path()), 0u);
}

TEST(OpenBookIndex, AnotherBookOrTheEndStopsTheBuildInProgress) {
    TempDir cache;
    std::vector<Page> pages(20000);
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].Body = "<html><body>page " + std::to_string(i * 7919) + " HayStack</body></html>";
    Book big(pages), small({{"<html><body>small book</body></html>"}});
    {
        TOpenBookIndex open(cache.Path().string());
        open.Follow(big.Reader());
        ASSERT_TRUE(WaitFor([&] { return FileCount(cache.Path()) > 0; })); // its build has begun
        open.Follow(small.Reader());
        ASSERT_TRUE(WaitFor([&] { return open.Idle(); }));
        EXPECT_TRUE(open.Ready());
        // Only the small book's index: the big one's part file went with its stopped build.
        EXPECT_EQ(FileCount(cache.Path()), 1u);
        EXPECT_TRUE(fs::exists(IndexFileFor(cache.Path().string(), small.Reader().FileName())));
        open.Follow(big.Reader());
        ASSERT_TRUE(WaitFor([&] { return FileCount(cache.Path()) > 1; }));
    } // destroyed during the build: it stops and leaves no part file
    EXPECT_EQ(FileCount(cache.Path()), 1u);
}
