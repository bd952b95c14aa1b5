// Full-text search on a book of 100,000 small GBK pages: the old sequential per-record walk against the
// search engine, for a key found in every record and for a key found in one, next to the time it takes to
// inflate every record on one core, and on all cores. Prints ratios measured in one run.
#include "bench/support/SearchBook.h"
#include "bench/support/ServedBook.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/FullTextSearch.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace wdx;
using namespace wdx::bench;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int kRareAt = 77777;

// How the tool searched before the engine: one thread, today's per-record callback with its walk over
// every item for each matching record.
double OldWalk(Served& s, const std::string& key, size_t& found) {
    const auto t0 = Clock::now();
    found = 0;
    s.server.Book()->EnumRecords([&](TWDXManage&, bool&, const std::string& data, int32_t n) {
        TContentItem* item = nullptr;
        if (FullSearchRecord(*s.server.Items(), key, n, data, &item) && item) ++found;
    });
    return Seconds(t0, Clock::now());
}

// The engine's own work done on the calling thread, without the engine: read, inflate, match.
double MatchOneCore(TWDXManage& book, const std::string& key) {
    const auto t0 = Clock::now();
    std::string data;
    const TSearchKey searchKey = SearchKeyOf(key);
    for (int32_t n = 2; n < book.Header.EntryCount; ++n)
        if (book.ReadDataByString(n, data)) LowerAndFind(data, searchKey);
    return Seconds(t0, Clock::now());
}

double Engine(Served& s, const std::string& key, size_t& found, unsigned threads = 0) {
    const auto t0 = Clock::now();
    TFullTextSearch search(*s.server.Book(), *s.server.Items(), threads);
    search.Start(key);
    search.Wait();
    found = search.Results().size();
    return Seconds(t0, Clock::now());
}

} // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    // Options after the record count: --no-old skips the slow old walk, --keep leaves the book for the tool.
    bool withOld = true, keep = false;
    for (int i = 2; i < argc; ++i) {
        withOld = withOld && std::string(argv[i]) != "--no-old";
        keep = keep || std::string(argv[i]) == "--keep";
    }
    const auto dir = std::filesystem::temp_directory_path() / "wdx-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / ("search-" + std::to_string(records) + ".wdx")).string();
    size_t total = 0;
    const auto tb = Clock::now();
    {
        TBookWriter w(TBookFields{});
        for (int i = 0; i < records; ++i) {
            const std::string p = SearchPage(i, kRareAt);
            total += p.size();
            w.Contents().push_back(
                {"Page " + std::to_string(i), "p" + std::to_string(i) + ".htm", w.AddRecord(p), {}});
        }
        w.WriteFile(path);
    }
    std::printf("book: %d records, %.1f MB of GBK HTML, %.1f MB on disk, packed in %.1f s, %u cores\n",
                records, total / 1e6, std::filesystem::file_size(path) / 1e6, Seconds(tb, Clock::now()),
                std::thread::hardware_concurrency());

    Served s(path);
    TWDXManage& book = *s.server.Book();
    InflateOneCore(book); // warm the page cache
    const double inflate1 = InflateOneCore(book);
    double cpu = 0;
    const double inflateAll = InflateAllCores(book, cpu);
    std::printf("inflate every record: one core %.3f s; all cores %.3f s (%.2fx, %.1f cores busy)\n",
                inflate1, inflateAll, inflateAll / inflate1, cpu / inflateAll);

    std::printf("%-6s %7s %9s %10s %10s %10s %11s %12s\n", "key", "found", "old [s]", "match1 [s]",
                "engine1 [s]", "engine [s]", "old/engine", "engine/infl1");
    double engineTimes[2] = {0, 0};
    int row = 0;
    for (const auto& [name, key] : {std::pair<const char*, std::string>{"every", kEvery}, {"rare", kRare}}) {
        size_t foundOld = 0, foundOne = 0, foundNew = 0;
        const double old = withOld ? OldWalk(s, key, foundOld) : 0;
        const double match1 = MatchOneCore(book, key);
        const double engine1 = Engine(s, key, foundOne, 1);
        const double engine = Engine(s, key, foundNew);
        engineTimes[row++] = engine;
        if ((withOld && foundOld != foundNew) || foundOne != foundNew)
            std::printf("MISMATCH: old %zu, one worker %zu, engine %zu\n", foundOld, foundOne, foundNew);
        std::printf("%-6s %7zu %9.3f %10.3f %10.3f %10.3f %11.2f %12.2f\n", name, foundNew, old, match1,
                    engine1, engine, withOld ? old / engine : 0.0, engine / inflate1);
    }
    std::printf("engine: every/rare %.2f\n", engineTimes[0] / engineTimes[1]);
    if (keep)
        std::printf("kept %s\n", path.c_str());
    else
        std::filesystem::remove(path);
    return 0;
}
