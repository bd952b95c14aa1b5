// The library "书架" with N generated books (10,000 by default, 100 to a folder) in the real window,
// headless. Reported in one run:
//  - the window's start with an empty profile next to its start with the N-book library (the library is
//    read and looked through in the background: the start should not grow);
//  - the first look through the folder (adding it), and after a restart the time to the first rows and to
//    the end of the rescan; how long a queued call waits for the window's thread meanwhile (sampled
//    every 10 ms, the worst);
//  - the time per keystroke of the filter (the model arranged and the view painted), next to the time of
//    painting the view alone.
//
//   bench_library_window [N]
#include "bench/support/EventWait.h"
#include "bench/support/QueuedCallWaits.h"
#include "book/BookWriter.h"
#include "book/WdxSchemeQt.h"
#include "common/AnsiCodec.h"
#include "common/BaseForm.h"
#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"
#include "window/WDXReader3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace wdx;
using namespace wdx::bench;
namespace fs = std::filesystem;

namespace {

// Titles of a few characters from a small set, so that filters find some books and not others.
std::string TitleOf(int i) {
    static const char* const kWords[] = {"红楼", "西游", "三国", "水浒", "聊斋", "儒林", "镜花", "封神",
                                         "說岳", "東周", "书",   "梦",   "记",   "传",   "志",   "史"};
    return std::string(kWords[i % 16]) + kWords[(i / 16) % 16] + kWords[(i / 256) % 16] + " " +
           std::to_string(i);
}

void WriteBooks(const fs::path& root, int count) {
    for (int i = 0; i < count; ++i) {
        const fs::path file = root / ("d" + std::to_string(i / 100)) / ("book" + std::to_string(i) + ".wdx");
        if (fs::exists(file)) continue;
        fs::create_directories(file.parent_path());
        TBookFields fields;
        fields.Title = Utf8ToGbk(TitleOf(i));
        fields.Author = Utf8ToGbk("作者" + std::to_string(i % 97));
        TBookWriter w(fields);
        w.Contents().push_back({"p", "p.htm", w.AddRecord("<p>book " + std::to_string(i) + "</p>"), {}});
        w.WriteFile(file.string());
    }
}

double Ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// A started window: made and shown, then the first queued call it answers (the start as the user sees
// it); the queued-call waits are sampled from the moment the window exists.
struct TStarted {
    std::unique_ptr<Tfm_WDXReader3> Window;
    std::unique_ptr<TQueuedCallWaits> Latency;
    double Ms = 0;
};

TStarted StartWindow() {
    TStarted started;
    QElapsedTimer t;
    t.start();
    started.Window = std::make_unique<Tfm_WDXReader3>();
    started.Latency = std::make_unique<TQueuedCallWaits>(started.Window.get());
    started.Window->show();
    bool answered = false;
    QMetaObject::invokeMethod(
        started.Window.get(), [&] { answered = true; }, Qt::QueuedConnection);
    Wait([&] { return answered; }, 60000);
    started.Ms = Ms(t);
    return started;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Profile(const fs::path& dir) {
    fs::create_directories(dir / "home");
    qputenv("WDXREADER3_HOME", (dir / "home").string().c_str());
    qputenv("XDG_CONFIG_HOME", (dir / "config").string().c_str());
    qputenv("XDG_DATA_HOME", (dir / "data").string().c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WDXREADER3_OFFLINE", "1");
    const fs::path base = fs::temp_directory_path() / "wdx-bench-library";
    const fs::path books = base / ("books-" + std::to_string(count));
    WriteBooks(books, count);
    fs::remove_all(base / "empty");
    fs::remove_all(base / "lib");
    fs::remove_all(base / "warm");
    RegisterWdxUrlScheme();
    QApplication app(argc, argv);
    InstallWdxSchemeRegistry();
    app.setQuitOnLastWindowClosed(false); // the windows are closed and made again
    MessageBoxHook() = [](const MessageBoxRequest&) { return IDOK; };

    // Warm up the engine once.
    Profile(base / "warm");
    StartWindow();

    // The first look through the folder (the books were just written: their pages are in the cache).
    Profile(base / "lib");
    double scanMs = 0, scanWorst = 0;
    {
        TStarted started = StartWindow();
        Tfm_Library& lib = *started.Window->fm_Library;
        Wait([&] { return lib.Loaded(); }, 60000);
        TQueuedCallWaits latency(started.Window.get());
        QElapsedTimer t;
        t.start();
        lib.AddFolder(QString::fromStdString(books.string()));
        Wait([&] { return lib.PendingScans() == 0; }, 600000);
        scanMs = Ms(t);
        scanWorst = latency.WorstMs();
        started.Window->close(); // the list is written
    }
    const double libraryKb = fs::file_size(base / "lib" / "home" / Tfm_Library::kFileName) / 1024.0;

    // Restarts, taking turns with starts of an empty profile.
    constexpr int kRounds = 5;
    std::vector<double> empty, restart, firstRows, rescan;
    double emptyWorst = 0, restartWorst = 0;
    int rows = 0;
    TStarted started;
    for (int round = 0; round < kRounds; ++round) {
        Profile(base / "empty");
        {
            TStarted bare = StartWindow();
            Wait([] { return false; }, 400); // as long as the library's restart takes, roughly
            empty.push_back(bare.Ms);
            emptyWorst = std::max(emptyWorst, bare.Latency->WorstMs());
        }
        Profile(base / "lib");
        started = {};
        QElapsedTimer t;
        t.start();
        started = StartWindow();
        restart.push_back(started.Ms);
        Tfm_Library& lib = *started.Window->fm_Library;
        Wait([&] { return lib.Model()->rowCount() > 0; }, 60000);
        firstRows.push_back(Ms(t));
        Wait([&] { return lib.Loaded() && lib.PendingScans() == 0; }, 600000);
        rescan.push_back(Ms(t));
        rows = lib.Model()->rowCount();
        restartWorst = std::max(restartWorst, started.Latency->WorstMs());
        started.Latency.reset();
        if (round + 1 < kRounds) started.Window->close();
    }
    std::unique_ptr<Tfm_WDXReader3> window = std::move(started.Window);

    // Typing filters in the shown library: each keystroke arranges the rows and the view paints them.
    Tfm_Library& lib = *window->fm_Library;
    lib.ShowLibrary();
    lib.resize(900, 700);
    Wait([] { return false; }, 300);
    auto timed = [&](const std::function<void()>& step) {
        QElapsedTimer t;
        t.start();
        step();
        lib.tv_Library->viewport()->repaint();
        return Ms(t);
    };
    double paintMs = 1e9;
    for (int i = 0; i < 5; ++i)
        paintMs = std::min(paintMs, timed([] {}));
    const char* const kTyped[] = {"红",          "红楼",       "红楼西",   "红楼西游", "红楼西游 1",
                                  "红楼西游 12", "红楼西游 1", "红楼西游", "紅樓",     "作者1",
                                  "作者12",      "",           "book99",   "x"};
    std::printf("books: %d in %d folders, library file %.0f KB\n", count, (count + 99) / 100, libraryKb);
    std::printf("median of %d rounds (best):\n", kRounds);
    std::printf("window start, empty profile:      %8.1f ms (%.1f), worst queued-call wait %.1f ms\n",
                Median(empty), *std::min_element(empty.begin(), empty.end()), emptyWorst);
    std::printf("window start, %5d-book library:  %8.1f ms (%.1f), %.2fx the empty start\n", count,
                Median(restart), *std::min_element(restart.begin(), restart.end()),
                Median(restart) / Median(empty));
    std::printf("  first rows after                %8.1f ms (%.1f), rescan done after %.1f ms (%d rows)\n",
                Median(firstRows), *std::min_element(firstRows.begin(), firstRows.end()), Median(rescan),
                rows);
    std::printf("  worst queued-call wait from the window's making to the rescan's end: %.1f ms\n",
                restartWorst);
    std::printf("first look through the folder:    %8.1f ms, worst queued-call wait %.1f ms\n", scanMs,
                scanWorst);
    std::printf("filter keystrokes (arrange + paint), painting alone %.2f ms:\n", paintMs);
    double worstKey = 0;
    for (const char* text : kTyped) {
        const QString typed = QString::fromUtf8(text);
        const double ms = timed([&] { lib.edt_Filter->setText(typed); });
        worstKey = std::max(worstKey, ms);
        std::printf("  %-14s %6d rows %8.2f ms (%.1fx painting alone)\n", text, lib.Model()->rowCount(), ms,
                    ms / paintMs);
    }
    std::printf("worst keystroke %.2f ms\n", worstKey);
    // Scrolling the whole list: to its end, its middle and back, each jump painted.
    lib.edt_Filter->clear();
    QScrollBar* bar = lib.tv_Library->verticalScrollBar();
    double worstScroll = 0;
    for (const double at : {1.0, 0.5, 0.0, 0.75, 0.25})
        worstScroll =
            std::max(worstScroll, timed([&] { bar->setValue(static_cast<int>(bar->maximum() * at)); }));
    std::printf("scrolling %d rows: worst jump (scroll + paint) %.2f ms (%.1fx painting alone)\n",
                lib.Model()->rowCount(), worstScroll, worstScroll / paintMs);
    window->close();
    return 0;
}
