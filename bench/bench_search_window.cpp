// Full-text search through the window's own search code, headless: a book of N page records (100,000 by
// default, about 1 KB of GBK HTML each) is opened in the real window, and the search is started with the
// "搜索" button for a key found in every record and for one found in one record. Reported in one run:
// the time from the click to the final text, next to the time of inflating every record on one core, and
// how long a queued call waits for the window's thread while the search runs (sampled every 20 ms).
//
//   bench_search_window [N]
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
using Clock = std::chrono::steady_clock;

namespace {

const std::string kEvery = Utf8ToGbk("正文");
const std::string kRare = Utf8ToGbk("稀有词");

// About 1 KB of GBK HTML: a title, the common key, pseudo-random GB2312 characters; the rare key once.
std::string Page(int n, int rareAt) {
    std::string s = "<html><head><title>" + Utf8ToGbk("第") + std::to_string(n) + Utf8ToGbk("页") +
                    "</title></head><body><p>" + kEvery;
    if (n == rareAt) s += kRare;
    uint32_t x = 2463534242u + static_cast<uint32_t>(n);
    while (s.size() < 1000) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s += static_cast<char>(0xB0 + x % 40);
        s += static_cast<char>(0xA1 + (x >> 8) % 94);
        if (x % 23 == 0) s += "</p><p>";
    }
    return s + "</p></body></html>";
}

bool Wait(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

double InflateOneCore(const std::string& path) {
    TWDXManage book(path);
    book.Open();
    std::string data;
    const auto t0 = Clock::now();
    for (int32_t n = 2; n < book.Header.EntryCount; ++n)
        book.ReadDataByString(n, data);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct TRun {
    double Seconds = 0;
    int Found = 0;
    double WorstWaitMs = 0;
    int Samples = 0;
    QString Status;
};

// Clicks "搜索" and waits for the end, sampling the window thread's answer to a queued call.
TRun SearchInWindow(Tfm_WDXReader3& w, const std::string& key) {
    TRun run;
    w.lbledt_FullSearchKey->setText(QString::fromStdString(GbkToUtf8(key)));
    QTimer sampler;
    QElapsedTimer posted;
    bool waiting = false;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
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
    const auto t0 = Clock::now();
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
                                    w.AddRecord(Page(i, records * 7 / 9)),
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

    InflateOneCore(path); // the page cache is warm for every measurement
    const double inflate1 = InflateOneCore(path);
    std::printf("book: %d records, %.1f MB on disk; inflating every record on one core: %.3f s\n", records,
                std::filesystem::file_size(path) / 1e6, inflate1);
    std::printf("%-6s %8s %10s %12s %14s %8s\n", "key", "found", "search [s]", "search/infl1",
                "worst wait [ms]", "samples");
    for (const auto& [name, key] : {std::pair<const char*, std::string>{"every", kEvery}, {"rare", kRare}}) {
        const TRun run = SearchInWindow(window, key);
        std::printf("%-6s %8d %10.3f %12.2f %14.1f %8d\n", name, run.Found, run.Seconds,
                    run.Seconds / inflate1, run.WorstWaitMs, run.Samples);
        std::printf("       %s\n", run.Status.toUtf8().constData());
    }
    window.EndFullSearch();
    return 0;
}
