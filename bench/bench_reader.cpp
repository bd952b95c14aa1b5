// Reading every record through the book reader against plain zlib inflation of the same streams,
// and the time to open a book of 100,000 entries. Prints ratios measured side by side in one run.
#include "book/BookWriter.h"
#include "book/WDXManage.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

using namespace wdx;
using Clock = std::chrono::steady_clock;

namespace {

// Wall-clock seconds from a to b as a double, taken from the steady clock so that a change of the
// system clock cannot skew it.
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// About 20 KB of varied HTML per record, like a chapter of a book.
std::string Page(int n) {
    std::string s = "<html><head><title>Chapter " + std::to_string(n) + "</title></head><body>\n";
    // The seed differs for each n, so each page gets its own word sequence; the loop below steps
    // it with the 13, 17, 5 xorshift.
    uint32_t x = 2463534242u + static_cast<uint32_t>(n);
    static const char* const words[] = {"reader",   "book",   "page",   "chapter", "index",
                                        "contents", "search", "light",  "river",   "mountain",
                                        "letter",   "window", "garden", "stone"};
    // Paragraphs of 40 words are added until the text reaches 20,000 characters, so a page ends a
    // little over that size.
    while (s.size() < 20000) {
        s += "<p>";
        for (int w = 0; w < 40; ++w) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            s += words[x % 14];
            // Bit 8 of the state picks a comma or a plain blank, which varies the text beyond the
            // 14 words.
            s += (x & 0x100) ? ", " : " ";
        }
        s += std::to_string(x) + "</p>\n";
    }
    return s + "</body></html>\n";
}

} // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "wdx-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.wdx").string();
    const int records = 5000;
    size_t total = 0;
    {
        TBookWriter w(TBookFields{});
        for (int i = 0; i < records; ++i) {
            const std::string p = Page(i);
            total += p.size();
            w.Contents().push_back(
                {"Chapter " + std::to_string(i), "c" + std::to_string(i) + ".htm", w.AddRecord(p), {}});
        }
        w.WriteFile(path);
    }
    std::printf("book: %d records, %.1f MB of HTML, %.1f MB on disk\n", records, total / 1e6,
                std::filesystem::file_size(path) / 1e6);

    TWDXManage book(path);
    book.Open();
    // The same stored streams, kept in memory for the raw inflate.
    std::vector<std::string> streams;
    std::vector<size_t> sizes;
    // Page i was added as a record and is read back here as entry i + 2, which is why the expected
    // size comes from Page(n - 2).
    for (int n = 2; n <= records + 1; ++n) {
        TRecordEntry e{};
        book.IORead(TWDXManage::EntryOffset(n), &e, sizeof e);
        std::string stored(static_cast<size_t>(e.StoredSize), '\0');
        book.IORead(e.DataOffset, stored.data(), e.StoredSize);
        sizes.push_back(static_cast<size_t>(Page(n - 2).size()));
        streams.push_back(stored);
    }
    // Undo the cipher on the copies so that zlib sees the plain streams.
    for (auto& s : streams) {
        // Only the first 64 bytes of each copy are XORed, with the three key bytes taken in turn;
        // the rest of the copy is left as read.
        for (size_t i = 0; i < s.size() && i < 64; ++i)
            s[i] ^= "kqz"[i % 3];
    }

    double reader = 0, raw = 0;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        size_t got = 0;
        std::string s;
        for (int n = 2; n <= records + 1; ++n) {
            book.ReadDataByString(n, s);
            got += s.size();
        }
        auto t1 = Clock::now();
        size_t got2 = 0;
        std::string out;
        for (size_t i = 0; i < streams.size(); ++i) {
            // uncompress takes the output buffer's capacity in len and writes back the number of
            // bytes it produced; the known plain size of the page serves as that capacity.
            uLongf len = static_cast<uLongf>(sizes[i]);
            out.resize(len);
            uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                       reinterpret_cast<const Bytef*>(streams[i].data() + 4),
                       static_cast<uLong>(streams[i].size() - 4));
            got2 += len;
        }
        auto t2 = Clock::now();
        // Both loops should produce the same total, so that both did equal work; a mismatch is
        // printed, but the times are still added.
        if (got != got2) std::printf("mismatch: %zu vs %zu\n", got, got2);
        reader += Seconds(t0, t1);
        raw += Seconds(t1, t2);
    }
    std::printf("read all records: reader %.3f s, raw inflate %.3f s, ratio reader/raw = %.2f\n", reader / 3,
                raw / 3, reader / raw);

    // Opening reads and checksums only the table: 100,000 entries.
    const std::string big = (dir / "entries.wdx").string();
    {
        TBookWriter w(TBookFields{});
        // Records start at entry 2, so these 99,998 records make up the 100,000 entries that the
        // open is timed on.
        for (int i = 0; i < 99998; ++i)
            w.AddRecord("x");
        w.WriteFile(big);
    }
    auto t0 = Clock::now();
    const int opens = 20;
    for (int i = 0; i < opens; ++i) {
        // Each pass builds and opens a fresh manager, which is destroyed at the end of the pass,
        // so all 20 opens are measured; the total is divided by 20 and turned into milliseconds.
        TWDXManage b(big);
        b.Open();
    }
    auto t1 = Clock::now();
    std::printf("open a book of 100,000 entries: %.2f ms\n", Seconds(t0, t1) / opens * 1000);
    std::filesystem::remove_all(dir);
    return 0;
}
