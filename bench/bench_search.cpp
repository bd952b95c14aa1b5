// Full-text search on a book of 100,000 small GBK pages: the old sequential per-record walk against the
// search engine, for a key found in every record and for a key found in one, next to the time it takes to
// inflate every record on one core. Also compares parallel reading with the whole record read under the
// reader's lock against reading only the stored bytes under it. Prints ratios measured in one run.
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
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

const std::string kEvery = Utf8ToGbk("正文");
const std::string kRare = Utf8ToGbk("稀有词");
constexpr int kRareAt = 77777;

// About 1 KB of GBK HTML: a title, the common key, and pseudo-random GB2312 characters.
std::string Page(int n) {
    std::string s = "<html><head><title>" + Utf8ToGbk("第") + std::to_string(n) + Utf8ToGbk("页") +
                    "</title></head><body><p>" + kEvery;
    if (n == kRareAt) s += kRare;
    uint32_t x = 2463534242u + static_cast<uint32_t>(n);
    while (s.size() < 1000) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s += static_cast<char>(0xB0 + x % 40);        // common GB2312 rows
        s += static_cast<char>(0xA1 + (x >> 8) % 94); // any cell of the row
        if (x % 23 == 0) s += "</p><p>";
    }
    return s + "</p></body></html>";
}

struct Served {
    Tdm_wdxServer server{nullptr};
    TContentsModel model;
    explicit Served(const std::string& path) {
        auto book = std::make_unique<TWDXManage>(path);
        book->Open();
        std::string contents;
        book->ReadDataByString(1, contents);
        server.SetBook(std::move(book));
        server.LoadContents(contents, model);
    }
};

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
    for (int32_t n = 2; n < book.Header.EntryCount; ++n)
        if (book.ReadDataByString(n, data)) LowerAndFind(data, key);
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

double InflateOneCore(TWDXManage& book) {
    const auto t0 = Clock::now();
    std::string data;
    for (int32_t n = 2; n < book.Header.EntryCount; ++n)
        book.ReadDataByString(n, data);
    return Seconds(t0, Clock::now());
}

// Every core reads and inflates records; `split` reads only the stored bytes under the reader's lock.
double InflateAllCores(TWDXManage& book, bool split, double& cpu) {
    const std::clock_t c0 = std::clock();
    const auto t0 = Clock::now();
    std::atomic<int32_t> next{2};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        threads.emplace_back([&] {
            TMemoryStream m;
            for (int32_t n = next++; n < book.Header.EntryCount; n = next++) {
                uint32_t crc = 0;
                if (split) {
                    if (book.ReadStoredRecord(n, m, crc)) book.DecodeRecord(m, crc);
                } else {
                    book.ReadDataByStream(n, m);
                }
            }
        });
    for (auto& t : threads)
        t.join();
    cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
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
            const std::string p = Page(i);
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
    double cpuLocked = 0, cpuSplit = 0;
    const double inflateLocked = InflateAllCores(book, false, cpuLocked);
    const double inflateSplit = InflateAllCores(book, true, cpuSplit);
    // CPU time over wall time tells how many cores really worked (other programs share the machine).
    std::printf("inflate every record: one core %.3f s; all cores, whole read under the lock %.3f s (%.2fx, "
                "%.1f cores busy); all cores, stored bytes under the lock %.3f s (%.2fx, %.1f cores busy)\n",
                inflate1, inflateLocked, inflateLocked / inflate1, cpuLocked / inflateLocked, inflateSplit,
                inflateSplit / inflate1, cpuSplit / inflateSplit);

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
