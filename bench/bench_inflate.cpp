// Inflation and the full-text search with zlib alone against libdeflate where a record's size is known, on
// a book of small GBK pages and on a book of large UTF-8 pages (the Chinese Debian reference, repeated,
// when the system has it). Also, with libdeflate: the search counting every hit (for the order by
// relevance) against the plain search, a screen of snippets next to the search, and both scripts alike
// against the exact comparison. Each pair is measured alternately in one run, the best of three rounds.
//
//   bench_inflate [SMALL_RECORDS [COPIES]]   defaults: 100000 small pages, 20 copies of the reference
#include "bench/support/SearchBook.h"
#include "bench/support/ServedBook.h"
#include "bench/support/Since.h"
#include "book/BookWriter.h"
#include "book/FullTextSearch.h"
#include "book/Inflater.h"
#include "book/Snippet.h"
#include "common/AnsiCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace wdx;
using namespace wdx::bench;

namespace {

constexpr int kRounds = 3;
constexpr size_t kScreen = 30; // result lines a pane shows at once

// The best of kRounds of each, a and b taking turns.
std::pair<double, double> Pair(const std::function<double()>& a, const std::function<double()>& b) {
    // 1e9 seconds means not yet measured, so the first round always sets each best.
    double bestA = 1e9, bestB = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        // Even rounds run a first and odd rounds b first. With three rounds, a leads twice and b
        // once, so a warming cache or a slowing machine weighs on both sides.
        if (r % 2 == 0) {
            bestA = std::min(bestA, a());
            bestB = std::min(bestB, b());
        } else {
            bestB = std::min(bestB, b());
            bestA = std::min(bestA, a());
        }
    }
    return {bestA, bestB};
}

// Times one whole search, from building a fresh TFullTextSearch to Wait returning. Its setup is
// included, and found is the final result count. The optional hits copy is taken before the clock
// stops.
double Search(Served& s, const std::string& key, bool countHits, bool fold, size_t& found,
              std::vector<TSearchHit>* hits = nullptr) {
    const auto t0 = Clock::now();
    TFullTextSearch search(*s.server.Book(), *s.server.Items());
    search.CountHits = countHits;
    search.Start(key, fold);
    search.Wait();
    found = search.Results().size();
    if (hits) *hits = search.Results();
    return Since(t0);
}

// UseZlibOnly switches the inflater for everything after it. Resetting to false whatever was asked
// leaves later measurements on libdeflate.
double WithZlib(bool zlib, const std::function<double()>& f) {
    TInflater::UseZlibOnly(zlib);
    const double t = f();
    TInflater::UseZlibOnly(false);
    return t;
}

// The ratio is the first time over the second. For example, 0.9 s against 0.3 s prints 3.00.
void Report(const char* what, double zlibOrPlain, double other, const char* ratioName) {
    std::printf("  %-44s %8.3f s %8.3f s   %s %.2f\n", what, zlibOrPlain, other, ratioName,
                zlibOrPlain / other);
}

void Measure(const std::string& path, const std::string& rare, const std::string& common,
             const std::string& foldKey) {
    Served s(path);
    TWDXManage& book = *s.server.Book();
    // An untimed pass first, so no timed round pays for reading the file from disk.
    InflateOneCore(book); // the page cache
    // Each side wraps the same one-core inflation in WithZlib, so the pair differs only in the
    // inflater.
    const auto [inflZ, inflD] = Pair([&] { return WithZlib(true, [&] { return InflateOneCore(book); }); },
                                     [&] { return WithZlib(false, [&] { return InflateOneCore(book); }); });
    std::printf("  %-44s %10s %10s\n", "", "zlib", "libdeflate");
    Report("inflate every record, one core", inflZ, inflD, "zlib/libdeflate");
    // Shared by every search below. Each overwrites it, and only the last value is printed.
    size_t found = 0;
    const auto [rareZ, rareD] =
        Pair([&] { return WithZlib(true, [&] { return Search(s, rare, false, false, found); }); },
             [&] { return WithZlib(false, [&] { return Search(s, rare, false, false, found); }); });
    Report("search, rare key, every core", rareZ, rareD, "zlib/libdeflate");
    // WithZlib always restores false, so the pairs from here on inflate with libdeflate.
    std::printf("  (libdeflate from here on)  %10s %10s\n", "plain", "other");
    const auto [plain, counted] = Pair([&] { return Search(s, common, false, false, found); },
                                       [&] { return Search(s, common, true, false, found); });
    Report("search, common key: plain / counting hits", plain, counted, "plain/counting");
    std::vector<TSearchHit> hits;
    // One more counting search, to keep its hits and time for the snippet comparison.
    const double searched = Search(s, common, true, false, found, &hits);
    const TSearchKey key = SearchKeyOf(FullSearchKey(common));
    const auto t0 = Clock::now();
    std::string page;
    // At most one screen of snippets, fewer when the search found less. A record that fails to
    // read gets no snippet.
    for (size_t i = 0; i < std::min(kScreen, hits.size()); ++i)
        if (book.ReadDataByString(hits[i].RecordNo, page)) MakeSnippet(page, key);
    const double snippets = Since(t0);
    // For example, a 0.2 s search with 0.01 s of snippets prints 1.050.
    std::printf("  %-44s %8.3f s %8.3f s   (search+screen)/search %.3f   (%zu hits)\n",
                "search, common key / a screen of snippets", searched, snippets,
                (searched + snippets) / searched, found);
    // The same key both times; only the fold flag differs.
    const auto [exact, folded] = Pair([&] { return Search(s, foldKey, false, false, found); },
                                      [&] { return Search(s, foldKey, false, true, found); });
    Report("search, Chinese key: exact / both scripts", exact, folded, "exact/folded");
}

// Read in binary so the page bytes reach the book unchanged.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    return body.str();
}

} // namespace

int main(int argc, char** argv) {
    // Each count may be given on the command line; 100000 pages and 20 copies otherwise.
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int copies = argc > 2 ? std::atoi(argv[2]) : 20;
    const auto dir = std::filesystem::temp_directory_path() / "wdx-bench";
    std::filesystem::create_directories(dir);

    // The page count is in the name, so runs of different sizes do not share a file.
    const std::string small = (dir / ("inflate-small-" + std::to_string(records) + ".wdx")).string();
    {
        TBookWriter w(TBookFields{});
        // Each page gets its own record. SearchPage is given records / 2 as its second argument
        // (50000 of the default 100000).
        for (int i = 0; i < records; ++i)
            w.Contents().push_back({"Page " + std::to_string(i),
                                    "p" + std::to_string(i) + ".htm",
                                    w.AddRecord(SearchPage(i, records / 2)),
                                    {}});
        w.WriteFile(small);
    }
    std::printf("book of %d small GBK pages (about 1 KB each), %.1f MB on disk\n", records,
                std::filesystem::file_size(small) / 1e6);
    // On this book the common key is also the key for the exact-versus-folded pair.
    Measure(small, kRare, kEvery, kEvery);
    std::filesystem::remove(small);

    std::vector<std::string> pages;
    // With an error code, a missing folder ends the loop empty instead of throwing.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/debian-reference", ec))
        if (e.path().string().ends_with(".zh-cn.html")) pages.push_back(ReadFile(e.path()));
    // Without those pages only the small book is measured, and the run still succeeds.
    if (pages.empty()) {
        std::printf("the Chinese Debian reference is not installed: no large pages measured\n");
        return 0;
    }
    const std::string large = (dir / "inflate-large.wdx").string();
    // Counts the uncompressed HTML of every copy, for the size line below.
    size_t total = 0;
    {
        TBookWriter w(TBookFields{});
        for (int c = 0; c < copies; ++c)
            for (size_t i = 0; i < pages.size(); ++i) {
                total += pages[i].size();
                // Copy and page number together keep entries distinct across copies. For example,
                // copy 3, page 12 becomes "Chapter 3-12" at c3-12.htm.
                const std::string n = std::to_string(c) + "-" + std::to_string(i);
                w.Contents().push_back({"Chapter " + n, "c" + n + ".htm", w.AddRecord(pages[i]), {}});
            }
        w.WriteFile(large);
    }
    std::printf(
        "book of %zu large UTF-8 pages (the Debian reference %d times), %.1f MB of HTML, %.1f MB on disk\n",
        pages.size() * copies, copies, total / 1e6, std::filesystem::file_size(large) / 1e6);
    // Keys are converted to GBK, as the small book's keys are. The first key is meant to be
    // absent. The third is the second written in the other script, so the folded search has both
    // forms to match.
    Measure(large, Utf8ToGbk("稀有词不在书中"), Utf8ToGbk("软件包"), Utf8ToGbk("軟件包"));
    std::filesystem::remove(large);
    return 0;
}
