#pragma once
// The book both search benchmarks use, and the inflate times they compare the search with.
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace wdx::bench {

inline const std::string kEvery = Utf8ToGbk("正文");
inline const std::string kRare = Utf8ToGbk("稀有词");

// About 1 KB of GBK HTML: a title, the common key, pseudo-random GB2312 characters; the rare key once.
inline std::string SearchPage(int n, int rareAt) {
    std::string s = "<html><head><title>" + Utf8ToGbk("第") + std::to_string(n) + Utf8ToGbk("页") +
                    "</title></head><body><p>" + kEvery;
    if (n == rareAt) s += kRare;
    uint32_t x = 2463534242u + static_cast<uint32_t>(n);
    while (s.size() < 1000) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s += static_cast<char>(0xB0 + x % 40);        // common GB2312 rows
        s += static_cast<char>(0xA1 + (x >> 8) % 94); // any cell of the row
        if (x % 23 == 0) s += "</p><p>";
    }
    return s + "</p></body></html>";
}

// Reads and inflates records 2 .. EntryCount-1 the way the reader serves a page, one after the other.
inline double InflateOneCore(TWDXManage& book) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string data;
    for (int32_t n = 2; n < book.Header.EntryCount; ++n)
        book.ReadDataByString(n, data);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same on every core, records claimed one at a time: what the machine itself allows. cpu receives the
// process's CPU time, which over the wall time tells how many cores really worked.
inline double InflateAllCores(TWDXManage& book, double& cpu) {
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<int32_t> next{2};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        threads.emplace_back([&] {
            std::string data;
            for (int32_t n = next++; n < book.Header.EntryCount; n = next++)
                book.ReadDataByString(n, data);
        });
    for (auto& t : threads)
        t.join();
    cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace wdx::bench
