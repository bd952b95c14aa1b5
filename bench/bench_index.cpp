// The persistent full-text index against reading every record, measured side by side in one run:
//  1. the book of 100,000 small GBK pages of bench_search: a rare and a common key, indexed and not; the
//     index's build time against one full search; its size against the book's uncompressed text;
//  2. a library of generated books (200 by default, over 500 MB of text) searched for a rare key through
//     `wdx search --index` (its indexes built by a first run), against `wdx search` reading every record;
//  3. the Python manual of Debian's python3.11-doc, when installed, packed with `wdx pack`: a few keys.
// Every indexed result is compared with the full read's; a difference prints MISMATCH.
//
//   bench_index [PAGES [BOOKS [PAGES_PER_BOOK [--keep]]]]   --keep leaves the library and its indexes
#include "bench/support/GeneratedLibrary.h"
#include "bench/support/SearchBook.h"
#include "bench/support/ServedBook.h"
#include "bench/support/Since.h"
#include "bench/support/ToolRun.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/FullTextSearch.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"
#include "library/BookSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace wdx;
using namespace wdx::bench;
namespace fs = std::filesystem;

namespace {

// The time of one search to its end, and its hits.
double TimedSearch(Served& s, const std::string& key, TBookIndex* index, std::vector<int32_t>& hits) {
    const auto t0 = Clock::now();
    const auto found = SearchBook(*s.server.Book(), *s.server.Items(), key, index);
    const double seconds = Since(t0);
    hits.clear();
    for (const auto& h : found)
        hits.push_back(h.RecordNo);
    return seconds;
}

double TimedTool(const std::vector<std::string>& args, std::string& out, int rounds = 3) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = Clock::now();
        if (RunTool(args, out) != 0) std::printf("MISMATCH: wdx failed\n");
        best = std::min(best, Since(t0));
    }
    return best;
}

int64_t FolderBytes(const fs::path& folder) {
    int64_t total = 0;
    for (const auto& e : fs::directory_iterator(folder))
        total += static_cast<int64_t>(e.file_size());
    return total;
}

void OneLargeBook(const fs::path& dir, int pages) {
    const std::string path = (dir / ("index-" + std::to_string(pages) + ".wdx")).string();
    const int rareAt = pages * 7 / 9;
    int64_t text = 0;
    {
        TBookWriter w(TBookFields{});
        for (int i = 0; i < pages; ++i) {
            const std::string p = SearchPage(i, rareAt);
            text += static_cast<int64_t>(p.size());
            w.Contents().push_back(
                {"Page " + std::to_string(i), "p" + std::to_string(i) + ".htm", w.AddRecord(p), {}});
        }
        w.WriteFile(path);
    }
    Served s(path);
    TWDXManage& book = *s.server.Book();
    InflateOneCore(book); // the page cache
    const fs::path folder = dir / "index-large";
    fs::remove_all(folder);
    std::vector<int32_t> linearHits, indexedHits;
    double linearBefore = 1e9;
    for (int round = 0; round < 3; ++round)
        linearBefore = std::min(linearBefore, TimedSearch(s, kRare, nullptr, linearHits));
    const std::atomic<bool> stop{false};
    const std::clock_t c0 = std::clock();
    const auto t0 = Clock::now();
    const TIndexBuild built = BuildBookIndex(folder.string(), book, stop);
    const double build = Since(t0);
    const double buildCpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    if (built != TIndexBuild::Built) std::printf("MISMATCH: the index was not built\n");
    const auto t1 = Clock::now();
    auto index = TBookIndex::Open(folder.string(), book);
    const double open = Since(t1);
    const int64_t size = FolderBytes(folder);
    std::printf("book: %d pages, %.1f MB of GBK text, %.1f MB on disk, %u cores\n", pages, text / 1e6,
                fs::file_size(path) / 1e6, std::thread::hardware_concurrency());
    std::printf("index: built in %.3f s (%.2f s CPU) = %.2fx one full search (%.3f s); opened in %.4f s\n",
                build, buildCpu, build / linearBefore, linearBefore, open);
    std::printf("index: %.1f MB = %.2fx the uncompressed text\n", size / 1e6,
                static_cast<double>(size) / text);
    std::printf("%-7s %7s %12s %12s %9s\n", "key", "found", "full [s]", "indexed [s]", "full/idx");
    for (const auto& [name, key] : {std::pair<const char*, std::string>{"rare", kRare}, {"common", kEvery}}) {
        // Best of five, the two searches taking turns: a machine that slows down slows both.
        double linear = 1e9, indexed = 1e9;
        for (int round = 0; round < 5; ++round) {
            linear = std::min(linear, TimedSearch(s, key, nullptr, linearHits));
            indexed = std::min(indexed, TimedSearch(s, key, index.get(), indexedHits));
            if (linearHits != indexedHits) std::printf("MISMATCH: %s\n", name);
        }
        const auto tq = Clock::now();
        TRecordCandidates candidates;
        const bool narrowed = index->Candidates(SearchKeyOf(FullSearchKey(key)), candidates);
        std::printf("%-7s %7zu %12.4f %12.4f %9.2f   (the index answers in %.4f s: %s)\n", name,
                    linearHits.size(), linear, indexed, linear / indexed, Since(tq),
                    narrowed ? "candidates" : "read every record");
    }
    fs::remove_all(folder);
    fs::remove(path);
}

// A library of books of generated pages; the rare key is in one page of one book.
void Library(const fs::path& dir, int books, int pagesPerBook, bool keep) {
    const fs::path shelf = dir / "library";
    const auto tg = Clock::now();
    const TGeneratedLibrary library = MakeLibrary(shelf, books, pagesPerBook);
    const std::vector<std::string>& paths = library.Paths;
    const int64_t text = library.TextBytes;
    std::printf("library: %d books, %.1f MB of GBK text, %.1f MB on disk, made in %.0f s\n", books,
                text / 1e6, library.FileBytes / 1e6, Since(tg));
    const std::string folder = (shelf / "index").string();
    const std::string rare = GbkToUtf8(kRare);
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), paths.begin(), paths.end());
    args.push_back(rare);
    std::vector<std::string> indexed = args;
    indexed.insert(indexed.end(), {"--index", folder});
    std::string linearOut, indexedOut;
    const double linear = TimedTool(args, linearOut, 2);
    const double build = TimedTool(indexed, indexedOut, 1);
    const double search = TimedTool(indexed, indexedOut, 5);
    if (linearOut != indexedOut || linearOut.empty()) std::printf("MISMATCH: library\n");
    std::printf(
        "library: wdx search (full read) %.3f s; --index: first run with the builds %.1f s, then %.3f s "
        "(%.0fx); indexes %.1f MB = %.2fx the text\n",
        linear, build, search, linear / search, FolderBytes(folder) / 1e6,
        static_cast<double>(FolderBytes(folder)) / text);
    std::printf("library: %s", indexedOut.c_str());
    if (keep)
        std::printf("kept %s\n", shelf.c_str());
    else
        fs::remove_all(shelf);
}

void PythonManual(const fs::path& dir) {
    const std::string site = "/usr/share/doc/python3.11/html";
    if (!fs::is_directory(site)) {
        std::printf("python manual: %s is missing (python3.11-doc), skipped\n", site.c_str());
        return;
    }
    const std::string book = (dir / "python.wdx").string(), folder = (dir / "python-index").string();
    fs::remove_all(folder);
    std::string out;
    if (RunTool({"pack", site, book}, out) != 0) {
        std::printf("MISMATCH: the manual was not packed\n");
        return;
    }
    const double build = TimedTool({"search", book, "zzqq", "--index", folder}, out, 1);
    std::printf("python manual: %.1f MB on disk, index %.1f MB, first indexed run %.2f s\n",
                fs::file_size(book) / 1e6, FolderBytes(folder) / 1e6, build);
    std::printf("%-16s %6s %10s %10s\n", "key", "found", "full [s]", "index [s]");
    for (const std::string key : {"asyncio.gather", "SyntaxError", "lambda", "the", "—", "中文"}) {
        std::string linearOut, indexedOut;
        const double linear = TimedTool({"search", book, key}, linearOut);
        const double indexed = TimedTool({"search", book, key, "--index", folder}, indexedOut);
        if (linearOut != indexedOut) std::printf("MISMATCH: %s\n", key.c_str());
        std::printf("%-16s %6zu %10.3f %10.3f\n", key.c_str(),
                    static_cast<size_t>(std::count(linearOut.begin(), linearOut.end(), '\n')), linear,
                    indexed);
    }
    fs::remove_all(folder);
    fs::remove(book);
}

} // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int books = argc > 2 ? std::atoi(argv[2]) : 200;
    const int perBook = argc > 3 ? std::atoi(argv[3]) : 2600;
    const fs::path dir = fs::temp_directory_path() / "wdx-bench";
    fs::create_directories(dir);
    if (pages > 0) OneLargeBook(dir, pages);
    if (books > 0) Library(dir, books, perBook, argc > 4 && std::string(argv[4]) == "--keep");
    PythonManual(dir);
    return 0;
}
