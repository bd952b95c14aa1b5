// Full-text search through the window's own search code, headless: a book of N page records (100,000 by
// default, about 1 KB of GBK HTML each) is opened in the real window, and the search is started with the
// "搜索" button for a key found in every record and for one found in one record. Reported in one run:
// the time from the click to the final text, next to the time of inflating every record on one core, and
// how long a queued call waits for the window's thread while the search runs (sampled every 20 ms, the
// worst of all rounds).
//
//   bench_search_window [N [SHOT.png]]   SHOT.png: the window a quarter of a second into the first search
#include "bench/support/EventWait.h"
#include "bench/support/SearchBook.h"
#include "book/BookWriter.h"
#include "book/WDXManage.h"
#include "book/WdxSchemeQt.h"
#include "common/AnsiCodec.h"
#include "window/WDXReader3.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace wdx;
using namespace wdx::bench;
using Clock = std::chrono::steady_clock;

namespace {

struct TRun {
    double Seconds = 0;
    int Found = 0;
    double WorstWaitMs = 0;
    int Samples = 0;
    QString Status;
};

// Where to save a picture of the window in the middle of a search (second argument), or empty.
QString shotPath;

// Clicks "搜索" and waits for the end, sampling the window thread's answer to a queued call.
TRun SearchInWindow(Tfm_WDXReader3& w, const std::string& key) {
    TRun run;
    w.lbledt_FullSearchKey->setText(QString::fromStdString(GbkToUtf8(key)));
    const auto t0 = Clock::now();
    QTimer sampler;
    QElapsedTimer posted;
    bool waiting = false;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!shotPath.isEmpty() && std::chrono::duration<double>(Clock::now() - t0).count() > 0.25) {
            w.grab().save(shotPath);
            shotPath.clear();
        }
        if (waiting) return;
        waiting = true;
        posted.start();
        QMetaObject::invokeMethod(
            &w,
            [&] {
                run.WorstWaitMs = std::max(run.WorstWaitMs, posted.nsecsElapsed() / 1e6);
                ++run.Samples;
                waiting = false;
            },
            Qt::QueuedConnection);
    });
    w.btn_SearchAll->click();
    sampler.start(20);
    Wait([&] { return w.btn_SearchAll->property("Tag").toInt() == 0; }, 600000);
    run.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    sampler.stop();
    Wait([&] { return !waiting; }, 1000);
    run.Found = w.lst_search->model()->rowCount();
    run.Status = w.stat1Panel0->text();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::max(3, std::atoi(argv[1])) : 100000;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WDXREADER3_OFFLINE", "1");
    if (argc > 2) shotPath = QString::fromLocal8Bit(argv[2]);
    const auto dir = std::filesystem::temp_directory_path() / "wdx-bench-window";
    std::filesystem::create_directories(dir / "home");
    qputenv("WDXREADER3_HOME", (dir / "home").string().c_str());
    qputenv("XDG_CONFIG_HOME", (dir / "config").string().c_str());
    const std::string path = (dir / ("search-" + std::to_string(records) + ".wdx")).string();
    if (!std::filesystem::exists(path)) {
        TBookWriter w(TBookFields{});
        for (int i = 0; i < records; ++i)
            w.Contents().push_back({"Page " + std::to_string(i),
                                    "p" + std::to_string(i) + ".htm",
                                    w.AddRecord(SearchPage(i, records * 7 / 9)),
                                    {}});
        w.WriteFile(path);
    }
    RegisterWdxUrlScheme();
    QApplication app(argc, argv);
    InstallWdxSchemeRegistry();
    Tfm_WDXReader3 window;
    window.show();
    window.OpenWdx(path);
    Wait([] { return false; }, 2000); // the first page and the contents settle

    // The machine's speed wanders by a fifth from second to second: the measurements take turns over
    // several rounds and each is reported by its best round, next to every round's own ratios.
    constexpr int kRounds = 3;
    TWDXManage reader(path);
    reader.Open();
    InflateOneCore(reader); // the page cache is warm for every measurement
    std::printf("book: %d records, %.1f MB on disk, %d rounds\n", records,
                std::filesystem::file_size(path) / 1e6, kRounds);
    const std::pair<const char*, std::string> keys[] = {{"every", kEvery}, {"rare", kRare}};
    double bestInflate = 1e9, bestAll = 1e9;
    TRun best[2];
    for (int round = 0; round < kRounds; ++round) {
        const double inflate1 = InflateOneCore(reader);
        double cpu = 0;
        const double inflateAll = InflateAllCores(reader, cpu);
        bestInflate = std::min(bestInflate, inflate1);
        bestAll = std::min(bestAll, inflateAll);
        std::printf("round %d: inflate on one core %.3f s, on all cores %.3f s (%.2fx, %.1f cores busy)",
                    round + 1, inflate1, inflateAll, inflateAll / inflate1, cpu / inflateAll);
        for (int k = 0; k < 2; ++k) {
            const TRun run = SearchInWindow(window, keys[k].second);
            std::printf("; %s %.3f s (%.2fx, wait %.1f ms)", keys[k].first, run.Seconds,
                        run.Seconds / inflate1, run.WorstWaitMs);
            if (round == 0 || run.Seconds < best[k].Seconds) {
                const double worst = std::max(best[k].WorstWaitMs, run.WorstWaitMs);
                best[k] = run;
                best[k].WorstWaitMs = worst;
            } else {
                best[k].WorstWaitMs = std::max(best[k].WorstWaitMs, run.WorstWaitMs);
            }
        }
        std::printf("\n");
    }
    std::printf("best of %d: inflating every record on one core %.3f s, on all cores %.3f s (%.2fx)\n",
                kRounds, bestInflate, bestAll, bestAll / bestInflate);
    std::printf("%-6s %8s %10s %12s %12s %14s\n", "key", "found", "search [s]", "search/infl1", "search/all",
                "worst wait [ms]");
    for (int k = 0; k < 2; ++k) {
        std::printf("%-6s %8d %10.3f %12.2f %12.2f %14.1f\n", keys[k].first, best[k].Found, best[k].Seconds,
                    best[k].Seconds / bestInflate, best[k].Seconds / bestAll, best[k].WorstWaitMs);
        std::printf("       %s\n", best[k].Status.toUtf8().constData());
    }
    window.EndFullSearch();
    return 0;
}
