// `wdx search BOOK KEY --index DIR` against `wdx search BOOK KEY` (every record read) on one book of
// 100,000 pages, both as whole processes taking turns in one run: the time of each, the ratio pair by pair,
// and whether their output is the same (MISMATCH when not). The book's contents nest 100 sections in each
// chapter, a chapter shares its record with its first section, titles are GBK, and a few resource lines
// follow the tree, as a converted site has them.
//   bench_tool_index [PAGES [ROUNDS [--keep]]]   --keep leaves the books and the index in
//                                                 $TMPDIR/wdx-bench-tool
#include "bench/support/GeneratedLibrary.h"
#include "bench/support/SearchBook.h"
#include "bench/support/ToolRun.h"
#include "book/BookWriter.h"
#include "common/AnsiCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace wdx;
using namespace wdx::bench;
namespace fs = std::filesystem;

namespace {

// The book of bench_search's pages, in chapters of 100.
void MakeBook(const std::string& path, int pages, int rareAt) {
    TBookWriter w(TBookFields{});
    const std::string chapter = Utf8ToGbk("第"), part = Utf8ToGbk("章"), section = Utf8ToGbk("节");
    for (int i = 0; i < pages; ++i) {
        const int32_t record = w.AddRecord(SearchPage(i, rareAt));
        const std::string c = std::to_string(i / 100), p = std::to_string(i % 100);
        if (i % 100 == 0) w.Contents().push_back({chapter + c + part, "c" + c + "\\index.htm", record, {}});
        w.Contents().back().Children.push_back(
            {chapter + c + part + " " + p + section, "c" + c + "\\s" + p + ".htm", record, {}});
    }
    w.Resources().push_back({"style.css", w.AddRecord("body { margin: 0 }")});
    for (int i = 0; i < 20; ++i)
        w.Resources().push_back({"img\\" + std::to_string(i) + ".gif", w.AddRecord("GIF89a")});
    w.WriteFile(path);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

} // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path dir = fs::temp_directory_path() / "wdx-bench-tool";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string book = (dir / "large.wdx").string(), index = (dir / "index").string();
    const auto tb = Clock::now();
    MakeBook(book, pages, pages * 7 / 9);
    // A second, smaller book for the search of several books.
    const TGeneratedLibrary shelf = MakeLibrary(dir / "shelf", 1, 3000);
    std::printf("book: %d pages, %.1f MB on disk, made in %.1f s; load average %.2f\n", pages,
                fs::file_size(book) / 1e6, Since(tb), LoadAverage());
    const std::string rare = GbkToUtf8(kRare);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"rare", {book, rare}},
        {"rare --context 30", {book, rare, "--context", "30"}},
        {"rare --fold-script", {book, rare, "--fold-script"}},
        {"rare, two books", {shelf.Paths[0], book, rare}},
        {"no such key", {book, "无此之词"}},
    };
    std::printf("%-20s %5s %11s %11s %9s %9s %9s\n", "search", "lines", "full [s]", "index [s]", "full/idx",
                "cpu full", "cpu idx");
    for (const Case& c : cases) {
        std::vector<std::string> full = {"search"};
        full.insert(full.end(), c.args.begin(), c.args.end());
        std::vector<std::string> indexed = full;
        indexed.insert(indexed.end(), {"--index", index});
        RunToolTimed(indexed); // builds the indexes the first time, and warms the page cache
        std::vector<double> fullWall, indexWall, ratio, fullCpu, indexCpu;
        std::string out;
        for (int round = 0; round < rounds; ++round) {
            const TToolRun a = RunToolTimed(full);
            const TToolRun b = RunToolTimed(indexed);
            if (a.Status != 0 || b.Status != 0) std::printf("MISMATCH: %s: wdx failed\n", c.name);
            if (a.Out != b.Out) std::printf("MISMATCH: %s\n", c.name);
            out = a.Out;
            fullWall.push_back(a.Wall);
            indexWall.push_back(b.Wall);
            ratio.push_back(a.Wall / b.Wall);
            fullCpu.push_back(a.Cpu);
            indexCpu.push_back(b.Cpu);
        }
        std::printf("%-20s %5zu %11.4f %11.4f %9.1f %9.3f %9.3f\n", c.name,
                    static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), Median(fullWall),
                    Median(indexWall), Median(ratio), Median(fullCpu), Median(indexCpu));
    }
    std::printf(
        "(medians of %d pairs; the ratio is the median of the pairs' ratios; load average now %.2f)\n",
        rounds, LoadAverage());
    if (argc > 3 && std::string(argv[3]) == "--keep")
        std::printf("kept %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
