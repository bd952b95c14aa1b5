// Opening large books in the real window, headless. For each book: the time from `OpenWdx` to the
// first page's document-complete, how long a queued call waits right after `OpenWdx` returns, the
// reader process's resident memory over the empty window, and `LoadContents` alone on the same
// contents. Each book runs in a child process of its own so that every open starts from an empty window.
//
//   bench_open_window                 books of 1,000, 10,000 and 100,000 entries, then the deep and
//                                     duplicate books
//   bench_open_window KIND N          one book: "book" (chapters of 100 entries), "deep" (N levels),
//                                     "dup" (N entries with one path)
//   WDX_BENCH_SHOT=FILE                saves a picture of the window with the book open
#include "bench/support/EventWait.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/WdxSchemeQt.h"
#include "webview/WebBrowser.h"
#include "window/WDXReader3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWebEnginePage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace wdx;
using wdx::bench::Wait;

namespace {

double RssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::string Page(int n) {
    return "<html><head><title>Page " + std::to_string(n) + "</title></head><body><p>Page " +
           std::to_string(n) + "</p></body></html>";
}

// The contents of one book kind; every entry has a small page record of its own.
std::vector<TContentsEntry> Contents(TBookWriter& w, const std::string& kind, int n) {
    std::vector<TContentsEntry> roots;
    if (kind == "book") {
        for (int c = 0; c < n / 100; ++c) {
            TContentsEntry ch{"Chapter " + std::to_string(c),
                              "c" + std::to_string(c) + "\\index.htm",
                              w.AddRecord(Page(c)),
                              {}};
            for (int p = 0; p < 99; ++p)
                ch.Children.push_back({"Section " + std::to_string(c) + "." + std::to_string(p),
                                       "c" + std::to_string(c) + "\\s" + std::to_string(p) + ".htm",
                                       w.AddRecord(Page(c * 100 + p)),
                                       {}});
            roots.push_back(std::move(ch));
        }
    } else if (kind == "dup") {
        const int32_t record = w.AddRecord(Page(0));
        for (int i = 0; i < n; ++i)
            roots.push_back({"Same " + std::to_string(i), "same.htm", record, {}});
    }
    return roots;
}

// The deep book's contents, written by hand: the writer's own generator recurses once per level.
std::string DeepText(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<ul>\n<li><param name=\"name\" value=\"Level " + std::to_string(i) +
                "\" id=\"2\">\n<param name=\"local\" value=\"d" + std::to_string(i) + ".htm\">\n";
    for (int i = 0; i < levels; ++i)
        text += "</ul>\n";
    return text + "end\n";
}

int RunOne(int argc, char** argv, const std::string& kind, int n) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("wdx-bench-open-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(dir / "home");
    qputenv("WDXREADER3_HOME", (dir / "home").string().c_str());
    qputenv("XDG_CONFIG_HOME", (dir / "config").string().c_str());
    qputenv("XDG_DATA_HOME", (dir / "data").string().c_str());

    RegisterWdxUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    InstallWdxSchemeRegistry();

    TBookWriter writer(TBookFields{});
    std::string text;
    if (kind == "deep") {
        text = DeepText(n);
        writer.AddRecord(Page(0));
        writer.SetContentsText(text);
    } else {
        writer.Contents() = Contents(writer, kind, n);
        text = TBookWriter::MakeContentsText(writer.Contents(), {});
    }
    const std::string book = (dir / "book.wdx").string();
    if (!writer.WriteFile(book)) {
        std::fprintf(stderr, "cannot write %s\n", book.c_str());
        return 1;
    }

    double loadMs = 1e9;
    for (int round = 0; round < 3; ++round) {
        Tdm_wdxServer server(nullptr);
        TContentsModel model;
        const auto t0 = std::chrono::steady_clock::now();
        server.LoadContents(text, model);
        loadMs = std::min(
            loadMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }

    Tfm_WDXReader3 window;
    window.resize(1016, 700);
    window.show();
    // Let the start-up pages settle before measuring the empty window.
    Wait([&] { return !window.wb_home->Busy(); }, 20000);
    Wait([] { return false; }, 1000);
    const double rssEmpty = RssMb();

    bool firstPage = false;
    QElapsedTimer clock;
    qint64 pageMs = -1, queuedMs = -1;
    QObject::connect(window.wb_home->page(), &QWebEnginePage::loadFinished, [&](bool) {
        if (!firstPage && window.wb_home->page()->url().scheme() == "wdx") {
            firstPage = true;
            pageMs = clock.elapsed();
        }
    });
    clock.start();
    window.OpenWdx(book);
    const qint64 returnMs = clock.elapsed();
    QElapsedTimer queued;
    queued.start();
    QMetaObject::invokeMethod(
        &window, [&] { queuedMs = queued.elapsed(); }, Qt::QueuedConnection);
    Wait([&] { return firstPage && queuedMs >= 0; }, 600000);
    const double rssOpen = RssMb();
    // WDX_BENCH_SHOT=FILE: a picture of the window with the book open.
    const QString shot = qEnvironmentVariable("WDX_BENCH_SHOT");
    if (!shot.isEmpty()) {
        Wait([] { return false; }, 1500);
        window.grab().save(shot);
    }

    // The next book, a small one: what the large one leaves behind.
    TBookWriter next(TBookFields{});
    next.Contents().push_back({"Next", "next.htm", next.AddRecord(Page(1)), {}});
    const std::string nextBook = (dir / "next.wdx").string();
    next.WriteFile(nextBook);
    window.OpenWdx(nextBook);
    Wait(
        [&] {
            return window.wb_home->page()->url().toString() == "wdx://reader/next.htm" &&
                   !window.wb_home->Busy();
        },
        60000);
    const double rssNext = RssMb();

    std::printf(
        "%-5s %7d  first page %8.1f ms  OpenWdx returned %8.1f ms  queued call %6.1f ms  "
        "LoadContents %7.1f ms  ratio %5.2f  RSS empty %6.1f MB  growth %7.1f MB  after next book %7.1f MB\n",
        kind.c_str(), n, static_cast<double>(pageMs), static_cast<double>(returnMs),
        static_cast<double>(queuedMs), loadMs, pageMs / loadMs, rssEmpty, rssOpen - rssEmpty,
        rssNext - rssEmpty);
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return firstPage ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3) return RunOne(argc, argv, argv[1], std::atoi(argv[2]));
    const std::pair<const char*, const char*> runs[] = {{"book", "1000"},   {"book", "10000"},
                                                        {"book", "100000"}, {"dup", "20000"},
                                                        {"deep", "20000"},  {"deep", "100000"}};
    int failures = 0;
    for (const auto& [kind, n] : runs) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {kind, n});
        child.waitForFinished(-1);
        if (child.exitCode() != 0) {
            std::printf("%s %s: failed (exit %d)\n", kind, n, child.exitCode());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
