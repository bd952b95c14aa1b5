// Parsing a contents description of 100,000 entries: time, and heap bytes per entry.
#include "book/BookWriter.h"
#include "book/ContentServer.h"

#include <chrono>
#include <cstdio>
#include <malloc.h>

using namespace wdx;

int main() {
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
    return 0;
}
