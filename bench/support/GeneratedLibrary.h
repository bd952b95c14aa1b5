#pragma once
// A library of books of generated pages (SearchBook.h), as the index benchmarks search it: pages differ
// from book to book, and the rare key is in one page of book 137 (or of the last book).
#include "bench/support/SearchBook.h"
#include "book/BookWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wdx::bench {

struct TGeneratedLibrary {
    std::vector<std::string> Paths;
    int64_t TextBytes = 0;
    int64_t FileBytes = 0;
};

// Writes the books into shelf (emptied first) as book<N>.wdx.
inline TGeneratedLibrary MakeLibrary(const std::filesystem::path& shelf, int books, int pagesPerBook) {
    std::filesystem::remove_all(shelf);
    std::filesystem::create_directories(shelf);
    TGeneratedLibrary library;
    for (int b = 0; b < books; ++b) {
        TBookWriter w(TBookFields{});
        for (int i = 0; i < pagesPerBook; ++i) {
            const std::string p = SearchPage(
                b * pagesPerBook + i, b == std::min(137, books - 1) && i == 5 ? b * pagesPerBook + i : -1);
            library.TextBytes += static_cast<int64_t>(p.size());
            const std::string n = std::to_string(i);
            w.Contents().push_back({"Page " + n, "p" + n + ".htm", w.AddRecord(p), {}});
        }
        library.Paths.push_back((shelf / ("book" + std::to_string(b) + ".wdx")).string());
        w.WriteFile(library.Paths.back());
        library.FileBytes += static_cast<int64_t>(std::filesystem::file_size(library.Paths.back()));
    }
    return library;
}

} // namespace wdx::bench
