/*
 * Tests the library scan. A TLibraryScan is built around a batch callback and given jobs through
 * Queue, each job being a list of known files and a list of folders. It answers in TScanBatch
 * batches of found books and of missing, present and rejected paths, and marks each job's last
 * batch with JobDone. A Collector merges every batch under a mutex and lets the test thread wait
 * on a condition variable until enough jobs have ended. The tests cover a nested walk, rereading
 * known files, batching by count, and a scan destroyed while jobs are still queued.
 */
#include "library/LibraryScan.h"

#include "common/DebugLog.h"
#include "library/LibraryBooks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace wdx::test {
namespace {

namespace fs = std::filesystem;

// Every batch of a scan, collected until its job is done.
class Collector {
public:
    // The callback may run on a thread other than the test's, so every merge happens under the
    // mutex. Each batch then wakes any waiter so that WaitJobs checks its count again.
    TLibraryScan::TBatchEvent Event() {
        return [this](TScanBatch batch) {
            std::lock_guard lock(mutex_);
            ++batches;
            // Moves the elements of the batch, which is taken by value, onto the end of the
            // running totals, so paths stay in the order the batches arrived.
            auto append = [](auto& to, auto& from) {
                std::move(from.begin(), from.end(), std::back_inserter(to));
            };
            append(all.Books, batch.Books);
            append(all.Missing, batch.Missing);
            append(all.Present, batch.Present);
            append(all.Rejected, batch.Rejected);
            if (batch.JobDone) ++jobsDone;
            done_.notify_all();
        };
    }
    // Counts are cumulative across jobs: WaitJobs(2) returns once two JobDone batches have come in
    // since the Collector was made. The predicate also covers a count already reached before the
    // wait began.
    void WaitJobs(int n) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return jobsDone >= n; });
    }
    // Sorted, because batches may arrive in any order and the tests compare sets of paths.
    std::vector<std::string> BookPaths() {
        std::vector<std::string> paths;
        for (const auto& b : all.Books)
            paths.push_back(b.Path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Left public for the test's checks, which read them without the lock only after WaitJobs has
    // returned or the scan has been destroyed.
    TScanBatch all;
    int batches = 0;
    int jobsDone = 0;

private:
    std::mutex mutex_;
    std::condition_variable done_;
};

TEST(LibraryScan, NestedFoldersGiveTheBooksAndLogWhatIsNoBook) {
    TempDir dir;
    const std::string root = dir.File("lib");
    const std::string a = WriteSmallBook(root + "/a.wdx", "甲", "作者甲");
    const std::string b = WriteSmallBook(root + "/x/b.WDX", "乙", "作者乙");
    const std::string c = WriteSmallBook(root + "/x/y/z/c.wdx", "丙", "作者丙");
    const std::string locked = WriteSmallBook(root + "/x/locked.wdx", "锁", "密者", "pw");
    dir.Write("lib/x/y/fake.wdx", "this is no book");
    dir.Write("lib/notes.txt", "not named like a book");
    fs::create_directories(root + "/folder.wdx");         // a folder named like a book
    fs::create_directory_symlink(root, root + "/x/loop"); // not followed: no endless walk, no duplicates
    std::vector<std::string> log;
    std::mutex logMutex;
    // Keeps only messages tagged TLibraryScan. The sink may be called from the scan's thread,
    // hence the mutex.
    SetDebugLogSink([&](std::string_view tag, std::string_view message) {
        std::lock_guard lock(logMutex);
        if (tag == "TLibraryScan") log.emplace_back(message);
    });

    Collector found;
    {
        TLibraryScan scan(found.Event());
        scan.Queue({{}, {root}});
        found.WaitJobs(1);
    }
    SetDebugLogSink(nullptr);
    std::vector<std::string> expected = {a, b, c, locked};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found.BookPaths(), expected);
    EXPECT_EQ(found.all.Rejected, std::vector<std::string>{root + "/x/y/fake.wdx"});
    // Exactly one line: the fake book. Neither notes.txt nor the folder named like a book is
    // logged.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("fake.wdx"), std::string::npos) << log[0];
    const auto lockedBook = std::find_if(found.all.Books.begin(), found.all.Books.end(),
                                         [&](const TBookRecord& r) { return r.Path == locked; });
    EXPECT_EQ(lockedBook->Title, Utf8ToGbk("锁"));
    EXPECT_EQ(lockedBook->Author, Utf8ToGbk("密者"));
    // A book with a password is still listed, with its title and author read and its Password flag
    // set.
    EXPECT_TRUE(lockedBook->Password);
}

TEST(LibraryScan, KnownFilesAreCheckedAndReadAgainOnlyWhenChanged) {
    TempDir dir;
    const std::string same = WriteSmallBook(dir.File("same.wdx"), "同", "");
    const std::string changed = WriteSmallBook(dir.File("changed.wdx"), "旧", "");
    const std::string back = WriteSmallBook(dir.File("back.wdx"), "回", "");
    const std::string gone = dir.File("gone.wdx");
    const std::string spoiled = WriteSmallBook(dir.File("spoiled.wdx"), "坏", "");
    // Of these entries, back is the only one with true in the third field, and it is the one
    // expected in Present. The stamp of gone belongs to no file at all.
    std::vector<TKnownFile> known = {{same, StampOf(same), false},
                                     {changed, StampOf(changed), false},
                                     {back, StampOf(back), true},
                                     {gone, {100, 1}, false},
                                     {spoiled, StampOf(spoiled), false}};
    // Rewriting the file with a longer page changes its stamp, so it must be read again. The file
    // same is untouched and is expected in no list.
    WriteSmallBook(changed, "新标题", "", {}, "<p>a longer page than before</p>");
    dir.Write("spoiled.wdx", "now this is text");

    Collector found;
    TLibraryScan scan(found.Event());
    // The folder holds the known files too: each is told of once.
    scan.Queue({known, {dir.Path().string()}});
    found.WaitJobs(1);
    ASSERT_EQ(found.BookPaths(), std::vector<std::string>{changed});
    EXPECT_EQ(found.all.Books[0].Title, Utf8ToGbk("新标题"));
    EXPECT_EQ(found.all.Missing, std::vector<std::string>{gone});
    EXPECT_EQ(found.all.Present, std::vector<std::string>{back});
    EXPECT_EQ(found.all.Rejected, std::vector<std::string>{spoiled});

    // A second job runs after the first, a missing folder finishes it at once.
    scan.Queue({{}, {dir.File("no such folder")}});
    found.WaitJobs(2);
    EXPECT_EQ(found.BookPaths(), std::vector<std::string>{changed});
}

TEST(LibraryScan, ManyBooksArriveInSeveralBatchesAndAStopEndsTheWalk) {
    TempDir dir;
    for (int i = 0; i < 30; ++i)
        WriteSmallBook(dir.File("d" + std::to_string(i % 3) + "/" + std::to_string(i) + ".wdx"), "书", "");
    Collector found;
    {
        // With 30 books and a count of 7 per batch, four full batches and a last one holding the
        // remaining 2 make 5.
        TLibraryScan scan(found.Event(), 600000, 7); // batches by count only
        scan.Queue({{}, {dir.Path().string()}});
        found.WaitJobs(1);
    }
    EXPECT_EQ(found.all.Books.size(), 30u);
    EXPECT_EQ(found.batches, 5); // 7 + 7 + 7 + 7 + the last 2 with the end of the job

    // Jobs still queued when the scan goes away never run, and its end never waits for them.
    Collector stopped;
    {
        TLibraryScan scan(stopped.Event());
        // Fifty jobs are queued, and the scope then ends at once without waiting for any of them.
        for (int i = 0; i < 50; ++i)
            scan.Queue({{}, {dir.Path().string()}});
    }
    EXPECT_LT(stopped.jobsDone, 50);
}

} // namespace
} // namespace wdx::test
