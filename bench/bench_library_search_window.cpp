// Searching every book of the library ("全部书籍") in the real window, headless: a library of generated
// books (200 of 2,600 pages by default, over 500 MB of GBK text) is added to "书架". Reported in one run:
//  - the background indexing of the library once the window is left alone: how long until every book has
//    its index, and how long a queued call waits for the window's thread meanwhile (sampled every 10 ms:
//    the worst and the 99th percentile);
//  - the search for a rare key from the click to the complete result list, through the indexes (best of
//    five), next to reading every record of every book for it (the same books, the same engine, no index).
//
//   bench_library_search_window [BOOKS [PAGES_PER_BOOK]]
#include "bench/support/EventWait.h"
#include "bench/support/GeneratedLibrary.h"
#include "bench/support/QueuedCallWaits.h"
#include "bench/support/ServedBook.h"
#include "bench/support/Since.h"
#include "book/WdxSchemeQt.h"
#include "common/AnsiCodec.h"
#include "library/BookSearch.h"
#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"
#include "window/WDXReader3.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace wdx;
using namespace wdx::bench;
namespace fs = std::filesystem;

namespace {

// Every book read without an index, one after the other, as the library search reads a book.
double ReadEveryBook(const std::vector<std::string>& paths, const std::string& key, size_t& found) {
    const auto t0 = Clock::now();
    found = 0;
    for (const std::string& path : paths) {
        Served served(path);
        found += SearchBook(*served.server.Book(), *served.server.Items(), key, nullptr).size();
    }
    return Since(t0);
}

} // namespace

int main(int argc, char** argv) {
    const int books = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int perBook = argc > 2 ? std::max(6, std::atoi(argv[2])) : 2600;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WDXREADER3_OFFLINE", "1");
    const fs::path dir = fs::temp_directory_path() / "wdx-bench-library-search";
    fs::remove_all(dir);
    for (const char* sub : {"home", "config", "data", "cache"})
        fs::create_directories(dir / sub);
    qputenv("WDXREADER3_HOME", (dir / "home").string().c_str());
    qputenv("XDG_CONFIG_HOME", (dir / "config").string().c_str());
    qputenv("XDG_DATA_HOME", (dir / "data").string().c_str());
    qputenv("XDG_CACHE_HOME", (dir / "cache").string().c_str());
    const auto tg = Clock::now();
    const TGeneratedLibrary library = MakeLibrary(dir / "shelf", books, perBook);
    std::printf("library: %d books, %.1f MB of GBK text, %.1f MB on disk, made in %.0f s\n", books,
                library.TextBytes / 1e6, library.FileBytes / 1e6, Since(tg));

    RegisterWdxUrlScheme();
    QApplication app(argc, argv);
    InstallWdxSchemeRegistry();
    Tfm_WDXReader3 w;
    w.show();
    Wait([] { return false; }, 2000); // the first page settles
    w.fm_Library->AddFolder(QString::fromStdString((dir / "shelf").string()));
    Wait(
        [&] {
            return w.fm_Library->Loaded() && w.fm_Library->PendingScans() == 0 &&
                   w.fm_Library->Model()->rowCount() == books;
        },
        600000);
    const auto ti = Clock::now();
    TQueuedCallWaits indexing(&w);
    const bool indexed = Wait([&] { return w.BookIndex().LibraryDone(); }, 3600000);
    const double indexSeconds = Since(ti);
    indexing.Stop();
    int64_t indexBytes = 0;
    for (const auto& e : fs::directory_iterator(dir / "cache" / "WDXReader3"))
        indexBytes += static_cast<int64_t>(e.file_size());
    std::printf(
        "background indexing: %s in %.1f s after the library was read (the window left alone for "
        "10 s of it), indexes %.1f MB = %.2fx the text; queued call wait: worst %.1f ms, 99%% %.1f ms "
        "(%zu samples)\n",
        indexed ? "every book" : "NOT FINISHED", indexSeconds, indexBytes / 1e6,
        static_cast<double>(indexBytes) / static_cast<double>(library.TextBytes), indexing.WorstMs(),
        indexing.PercentileMs(0.99), indexing.Samples());

    w.cbb_SearchScope->setCurrentIndex(1);
    w.lbledt_FullSearchKey->setText(QString::fromStdString(GbkToUtf8(kRare)));
    double best = 1e9, worstWait = 0;
    QString status;
    for (int round = 0; round < 5; ++round) {
        TQueuedCallWaits searching(&w);
        const auto t0 = Clock::now();
        w.btn_SearchAll->click();
        Wait([&] { return w.btn_SearchAll->property("Tag").toInt() == 0; }, 600000);
        best = std::min(best, Since(t0));
        searching.Stop();
        worstWait = std::max(worstWait, searching.WorstMs());
        status = w.stat1Panel0->text();
    }
    size_t found = 0;
    const double linear = ReadEveryBook(library.Paths, kRare, found);
    std::printf("search of every book for a rare key through the window: %.3f s (best of 5; goal 0.200 s), "
                "queued call wait worst %.1f ms; reading every record of every book %.3f s (%zu found) = "
                "%.0fx\n  %s\n",
                best, worstWait, linear, found, linear / best, status.toUtf8().constData());
    return 0;
}
