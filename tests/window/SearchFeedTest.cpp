// The hand-over of the full-text search's reports from the engine's thread: order kept, one request per
// batch, nothing of a cleared search delivered.
#include "window/SearchFeed.h"

#include <gtest/gtest.h>

#include <thread>

namespace wdx::test {
namespace {

TSearchReport Hit(int32_t record) {
    return {TSearchReport::TKind::Hit, {record, nullptr}, {}, 0};
}

TEST(SearchFeedTest, OneRequestPerBatchAndReportsInOrder) {
    int asked = 0;
    TSearchFeed feed([&] { ++asked; });
    feed.Push(Hit(2));
    feed.Push(Hit(3));
    feed.Push({TSearchReport::TKind::End, {}, {}, 2});
    EXPECT_EQ(asked, 1);
    const auto reports = feed.Take();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].Hit.RecordNo, 2);
    EXPECT_EQ(reports[1].Hit.RecordNo, 3);
    EXPECT_EQ(reports[2].Kind, TSearchReport::TKind::End);
    EXPECT_TRUE(feed.Take().empty());
    feed.Push(Hit(4));
    EXPECT_EQ(asked, 2);
}

TEST(SearchFeedTest, ClearedReportsAreNeverTaken) {
    int asked = 0;
    TSearchFeed feed([&] { ++asked; });
    feed.Push(Hit(2));
    feed.Clear();
    feed.Push(Hit(7)); // the request of the first report is still on its way and takes this one
    EXPECT_EQ(asked, 1);
    const auto reports = feed.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Hit.RecordNo, 7);
}

TEST(SearchFeedTest, ReportsFromAnotherThreadArriveWholeAndInOrder) {
    TSearchFeed feed([] {});
    constexpr int kReports = 20000;
    std::thread reporter([&] {
        for (int i = 0; i < kReports; ++i)
            feed.Push(Hit(i));
    });
    std::vector<int32_t> seen;
    while (seen.size() < kReports) {
        for (const auto& r : feed.Take())
            seen.push_back(r.Hit.RecordNo);
        std::this_thread::yield();
    }
    reporter.join();
    for (int i = 0; i < kReports; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], i);
}

} // namespace
} // namespace wdx::test
