// Parsing a contents description of 100,000 entries: time, and heap bytes per entry; then the walk that
// finds the entries of a few records only (a search through an index), against it. Then the hostile
// shapes: many entries with one path, and entries nested level in level.
//   bench_contents                 all of it
//   bench_contents dup|deep N      one hostile shape of N entries
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/RecordItems.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

using namespace wdx;

namespace {

std::string Entry(const std::string& title, const std::string& path) {
    return "<li><param name=\"name\" value=\"" + title + "\" id=\"2\">\n<param name=\"local\" value=\"" +
           path + "\">\n";
}

// N entries with the same path, or N entries each one list deeper than the one before.
void Hostile(const std::string& kind, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += kind == "deep" ? "<ul>\n" + Entry("L" + std::to_string(i), "d" + std::to_string(i) + ".htm")
                               : Entry("Same " + std::to_string(i), "same.htm");
    text += "end\n";
    Tdm_wdxServer server(nullptr);
    server.NewItems();
    auto model = std::make_unique<TContentsModel>();
    const auto t0 = std::chrono::steady_clock::now();
    server.LoadContents(text, *model);
    const auto t1 = std::chrono::steady_clock::now();
    model.reset();
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("%-4s %7d entries: LoadContents %9.1f ms, freeing the tree %7.1f ms\n", kind.c_str(), n,
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count());
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3) {
        Hostile(argv[1], std::atoi(argv[2]));
        return 0;
    }
    const int entries = 100000;
    std::vector<TContentsEntry> chapters;
    for (int c = 0; c < entries / 100; ++c) {
        TContentsEntry ch{"Chapter " + std::to_string(c), "c" + std::to_string(c) + "\\index.htm", 2, {}};
        for (int p = 0; p < 99; ++p)
            ch.Children.push_back({"Section " + std::to_string(c) + "." + std::to_string(p),
                                   "c" + std::to_string(c) + "\\s" + std::to_string(p) + ".htm#top",
                                   3 + p,
                                   {}});
        chapters.push_back(std::move(ch));
    }
    const std::string text = TBookWriter::MakeContentsText(chapters, {});
    std::printf("contents: %d entries, %.1f MB of text\n", entries, text.size() / 1e6);

    Tdm_wdxServer server(nullptr);
    double best = 1e9;
    size_t bytes = 0;
    for (int round = 0; round < 3; ++round) {
        server.NewItems();
        TContentsModel model;
        const size_t before = mallinfo2().uordblks;
        const auto t0 = std::chrono::steady_clock::now();
        server.LoadContents(text, model);
        const auto t1 = std::chrono::steady_clock::now();
        bytes = mallinfo2().uordblks - before;
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        if (model.Index.size() != static_cast<size_t>(entries)) std::printf("unexpected index size\n");
    }
    std::printf("LoadContents: %.1f ms for %d entries (%.2f us per entry), %.0f heap bytes per entry "
                "(tree node, item, index line, aliases; the 200,000-bucket map included)\n",
                best * 1000, entries, best * 1e6 / entries, static_cast<double>(bytes) / entries);
    // What a search through an index walks instead: the entries of one record and of a thousand.
    for (size_t wanted : {size_t{1}, size_t{1000}}) {
        std::vector<int32_t> records;
        for (size_t r = 0; r < wanted; ++r)
            records.push_back(static_cast<int32_t>(2 + r % 100));
        double walk = 1e9;
        size_t found = 0;
        for (int round = 0; round < 3; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            TRecordItems items(text, records);
            walk =
                std::min(walk, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            found = items.Items().NodeCount();
        }
        std::printf("TRecordItems for %zu records (%zu found): %.1f ms = %.2fx LoadContents\n", wanted, found,
                    walk * 1000, walk / best);
    }
    for (int n : {5000, 20000})
        Hostile("dup", n);
    for (int n : {20000, 100000})
        Hostile("deep", n);
    return 0;
}
