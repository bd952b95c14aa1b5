// The window's background index of the open book: found or built off the caller's thread, given up for a
// book with a password, dropped when the book changes, stopped at once.
#include "library/OpenBookIndex.h"
#include "library/BookIndexBuilder.h"
#include "library/IndexCache.h"
#include "library/IndexedBook.h"

#include <filesystem>
#include <fstream>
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
    Book big(pages), other(IndexPages());
    {
        TOpenBookIndex open(cache.Path().string());
        open.Follow(big.Reader());
        ASSERT_TRUE(WaitFor([&] { return FileCount(cache.Path()) > 0; })); // its build has begun
        open.Follow(other.Reader());
        ASSERT_TRUE(WaitFor([&] { return open.Idle(); }));
        EXPECT_TRUE(open.Ready());
        // Only the other book's index: the big one's part file went with its stopped build.
        EXPECT_EQ(FileCount(cache.Path()), 1u);
        EXPECT_TRUE(fs::exists(IndexFileFor(cache.Path().string(), other.Reader().FileName())));
        open.Follow(big.Reader());
        ASSERT_TRUE(WaitFor([&] { return FileCount(cache.Path()) > 1; }));
    } // destroyed during the build: it stops and leaves no part file
    EXPECT_EQ(FileCount(cache.Path()), 1u);
}

// The library's books are indexed once the window has been left alone: not before the idle time, the open
// book first, a book with a password never, and a new book opened meanwhile goes first again.
TEST(OpenBookIndex, TheLibrarysBooksAreIndexedWhenTheWindowIsLeftAlone) {
    TempDir cache, shelf;
    const std::string folder = cache.Path().string();
    Book a(IndexPages(), "", shelf.File("a.wdx")), b(IndexPages(), "", shelf.File("b.wdx")),
        secret(IndexPages(), "pw", shelf.File("secret.wdx")), open(IndexPages(), "", shelf.File("open.wdx"));
    const std::vector<std::string> library = {a.Reader().FileName(), secret.Reader().FileName(),
                                              b.Reader().FileName(), shelf.File("gone.wdx")};
    {
        TOpenBookIndex busy(folder, std::chrono::hours(1));
        busy.Follow(open.Reader());
        busy.IndexLater(library);
        ASSERT_TRUE(WaitFor([&] { return busy.Idle() && busy.Ready(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(busy.LibraryDone());
        EXPECT_EQ(FileCount(cache.Path()), 1u); // the open book's only
    }
    TOpenBookIndex idle(folder, std::chrono::milliseconds(0));
    idle.IndexLater(library);
    ASSERT_TRUE(WaitFor([&] { return idle.LibraryDone(); }));
    for (Book* book : {&a, &b, &open})
        EXPECT_TRUE(fs::exists(IndexFileFor(folder, book->Reader().FileName())));
    EXPECT_FALSE(fs::exists(IndexFileFor(folder, secret.Reader().FileName())));
    EXPECT_EQ(FileCount(cache.Path()), 3u);
    // Each is a sound index of its book: the search through it is exact.
    for (Book* book : {&a, &b}) {
        auto index = TBookIndex::Open(folder, book->Reader());
        ASSERT_NE(index, nullptr);
        const std::string key = Utf8ToGbk("稀有词");
        EXPECT_EQ(SearchToEnd(*book, key, index.get()).Lines, SearchToEnd(*book, key, nullptr).Lines);
    }
}

// A book read whole as fast as its index is consulted gets none; once the library's list is done, the
// indexes of books outside the library go (and a small book's old one), other files stay.
TEST(OpenBookIndex, SmallBooksGoWithoutAnIndexAndIndexesOfBooksGoneFromTheLibraryGo) {
    TempDir cache, shelf;
    const std::string folder = cache.Path().string();
    Book small({{"<html><body>small book HayStack</body></html>"}}, "", shelf.File("small.wdx"));
    Book kept(IndexPages(), "", shelf.File("kept.wdx")), left(IndexPages(), "", shelf.File("left.wdx"));
    ASSERT_FALSE(NeedsIndex(small.Reader()));
    ASSERT_TRUE(NeedsIndex(kept.Reader()));
    {
        TOpenBookIndex open(folder);
        open.Follow(small.Reader());
        ASSERT_TRUE(WaitFor([&] { return open.Idle(); }));
        EXPECT_FALSE(open.Ready());
        EXPECT_EQ(FileCount(cache.Path()), 0u);
    }
    std::atomic<bool> stop{false};
    for (Book* book : {&small, &left})
        ASSERT_EQ(BuildBookIndex(folder, book->Reader(), stop), TIndexBuild::Built);
    const std::string notes = cache.File("notes.txt");
    std::ofstream(notes) << "not an index";
    TOpenBookIndex idle(folder, std::chrono::milliseconds(0));
    const std::string missing = shelf.File("on-a-drive-not-mounted.wdx");
    idle.IndexLater({small.Reader().FileName(), kept.Reader().FileName()},
                    std::vector<std::string>{small.Reader().FileName(), kept.Reader().FileName(), missing});
    ASSERT_TRUE(WaitFor([&] { return idle.LibraryDone(); }));
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(IndexFileFor(folder, left.Reader().FileName())); }));
    EXPECT_TRUE(fs::exists(IndexFileFor(folder, kept.Reader().FileName())));
    EXPECT_FALSE(fs::exists(IndexFileFor(folder, small.Reader().FileName())));
    EXPECT_TRUE(fs::exists(notes));
    EXPECT_EQ(FileCount(cache.Path()), 2u);
}

TEST(IndexCache, TheFolderKeepsToItsSizeTheIndexesUsedLongestAgoGoFirst) {
    TempDir cache;
    const std::string folder = cache.Path().string();
    // Four indexes of 1000 bytes, used in this order; the oldest is the followed book's.
    const std::vector<std::string> books = {"/b/followed.wdx", "/b/a.wdx", "/b/b.wdx", "/b/c.wdx"};
    const auto now = fs::file_time_type::clock::now();
    for (size_t i = 0; i < books.size(); ++i) {
        const std::string file = IndexFileFor(folder, books[i]);
        std::ofstream(file, std::ios::binary) << std::string(1000, 'x');
        fs::last_write_time(file, now - std::chrono::hours(10 - static_cast<int>(i)));
    }
    const std::string part = IndexFileFor(folder, books[1]) + ".part-1-0";
    std::ofstream(part) << std::string(5000, 'p'); // a build's, not the cache's
    LimitIndexCache(folder, 4000, books[0]);
    EXPECT_EQ(FileCount(cache.Path()), 5u); // within its size: nothing goes
    TouchIndex(folder, books[1]);           // "a" used now: "b" is now the one used longest ago
    LimitIndexCache(folder, 2500, books[0]);
    std::vector<bool> there;
    for (const std::string& book : books)
        there.push_back(fs::exists(IndexFileFor(folder, book)));
    EXPECT_EQ(there, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(fs::exists(part));
}
