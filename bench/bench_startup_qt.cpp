// Start-up of the reader against the browser engine's own: from the start of the process to the first page
// of the help book, the reader (app/WDXReader3 on the built help book) and a bare QWebEngineView program
// showing the same page from its source file, started alternately in one run. Both count the same moment:
// the page's load has finished and its title came back from the page. Prints every start, the medians, their
// ratio and the memory of each program (proportional set size of the process and the engine's processes
// under it, summed at that moment, and again a second later when the start has settled).
//
// The reader starts twice in every round: in the default page theme and with the night theme saved (its
// look is put on the first page before that page is asked for), so what the theme costs at start-up is
// measured against the same engine starts.
//
//   bench_startup_qt [N]        N alternating starts of each (default 15), after one start of each that is
//                               not counted; run it headless with QT_QPA_PLATFORM=offscreen or in xvfb-run
//   WDX_BENCH_READER=PROGRAM    another build of the reader
//   WDX_BENCH_BEFORE=PROGRAM    an earlier build of the reader (one before the page themes, say), started in
//                               every round too and measured against the same engine starts
//   bench_startup_qt --bare FILE   the bare program (started by the benchmark)
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Both programs' windows.
constexpr int kWidth = 1016;
constexpr int kHeight = 600;
constexpr const char* kBareMarker = "[bare] shown";
constexpr const char* kReaderMarker = "[TWebBrowser.DocumentComplete] wdx://reader/01-index.htm";

int Bare(const char* file) {
    int argc = 1;
    char name[] = "bench_startup_bare";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(kWidth, kHeight);
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &view, [&view](bool) {
        view.page()->runJavaScript(QStringLiteral("document.title"), [](const QVariant& title) {
            std::fprintf(stderr, "%s %s\n", kBareMarker, title.toString().toUtf8().constData());
            std::fflush(stderr);
        });
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(file)));
    view.show();
    return app.exec();
}

// The processes under `root`, itself included.
std::vector<int> ProcessTree(int root) {
    std::vector<std::pair<int, int>> parents; // pid, parent pid
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
            parents.push_back({pid, ppid});
    }
    std::vector<int> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, ppid] : parents)
            if (ppid == tree[i]) tree.push_back(pid);
    return tree;
}

double PssMb(const std::vector<int>& pids) {
    double kb = 0;
    for (int pid : pids) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line))
            if (line.rfind("Pss:", 0) == 0) kb += std::stod(line.substr(4));
    }
    return kb / 1024.0;
}

struct Start {
    double seconds = -1;
    double memoryMb = 0;  // when the page is shown
    double settledMb = 0; // a second later
};

// Starts the program, waits for `marker` on its error output, measures, and ends it and its processes.
Start Run(const QString& program, const QStringList& arguments, const QString& home, const char* marker) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("WDXREADER3_HOME"), home + QStringLiteral("/home"));
    env.insert(QStringLiteral("WDXREADER3_OFFLINE"), QStringLiteral("1"));
    env.insert(QStringLiteral("WDXREADER3_DEBUG"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    Start result;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray seen;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        process.waitForReadyRead(5);
        seen += process.readAllStandardError();
        if (seen.contains(marker)) {
            result.seconds = clock.nsecsElapsed() / 1e9;
            break;
        }
    }
    const int pid = static_cast<int>(process.processId());
    if (result.seconds >= 0) {
        result.memoryMb = PssMb(ProcessTree(pid));
        // Reading on, so that the program never waits on a full pipe.
        for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 1000;) {
            if (!settle.isValid()) settle.start();
            process.waitForReadyRead(10);
            process.readAllStandardError();
        }
        result.settledMb = PssMb(ProcessTree(pid));
    } else {
        std::fprintf(stderr, "%s never showed the page:\n%s\n", qPrintable(program), seen.constData());
    }
    const std::vector<int> tree = ProcessTree(pid);
    process.terminate();
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(5000);
    // The engine's processes follow their parent; the next start waits for them to be gone.
    for (int round = 0; round < 200; ++round) {
        bool alive = false;
        for (size_t i = 1; i < tree.size(); ++i)
            alive |= ::kill(tree[i], 0) == 0;
        if (!alive) break;
        QThread::msleep(10);
    }
    return result;
}

// The value below which the fraction `q` of the values lie (linear between neighbours).
double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(at);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (at - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

double Median(const std::vector<double>& values) {
    return Quantile(values, 0.5);
}

// The medians of one program's starts.
struct Figures {
    std::vector<double> times, memory, settled;
    void Add(const Start& s) {
        times.push_back(s.seconds);
        memory.push_back(s.memoryMb);
        settled.push_back(s.settledMb);
    }
};

void PrintAgainst(const char* name, const Figures& program, const Figures& engine) {
    const double time = Median(program.times), bareTime = Median(engine.times);
    const double mb = Median(program.memory), bareMb = Median(engine.memory);
    const double rest = Median(program.settled), bareRest = Median(engine.settled);
    std::printf(
        "%s: median %.3f s, ratio %.2f; memory at the page %.0f MB, ratio %.2f; a second later %.0f MB, "
        "ratio %.2f\n",
        name, time, time / bareTime, mb, mb / bareMb, rest, rest / bareRest);
    // Single starts on a shared machine fall now and then far behind (both programs alike); the faster
    // quartile and the fastest start show the comparison without them.
    const double quartile = Quantile(program.times, 0.25), bareQuartile = Quantile(engine.times, 0.25);
    const double fastest = Quantile(program.times, 0), bareFastest = Quantile(engine.times, 0);
    std::printf(
        "%s: first quartile %.3f s against %.3f s, ratio %.2f; fastest %.3f s against %.3f s, ratio %.2f\n",
        name, quartile, bareQuartile, quartile / bareQuartile, fastest, bareFastest, fastest / bareFastest);
}

// A reader's settings store in `home` (as the benchmark's environment names it) with the page theme `theme`.
// The window is placed as large as the bare program's: the engine's work grows with the area it draws.
void SaveTheme(const QString& home, int theme) {
    QSettings store(home + QStringLiteral("/config/WDXReader3/WDXReader3.ini"), QSettings::IniFormat);
    store.setValue(QStringLiteral("Software/WDXReader3/PageTheme"), theme);
    store.setValue(QStringLiteral("Software/WDXReader3/WindowLeft"), 0);
    store.setValue(QStringLiteral("Software/WDXReader3/WindowTop"), 0);
    store.setValue(QStringLiteral("Software/WDXReader3/WindowWidth"), kWidth);
    store.setValue(QStringLiteral("Software/WDXReader3/WindowHeight"), kHeight);
    store.sync();
}

struct Contender {
    const char* name;
    std::function<Start()> run;
    Figures figures;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--bare") return Bare(argv[2]);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString reader = qEnvironmentVariable("WDX_BENCH_READER", QStringLiteral(WDX_READER_PATH));
    const QString before = qEnvironmentVariable("WDX_BENCH_BEFORE");
    const QString book = QStringLiteral(WDX_HELP_BOOK);
    const QString page = QStringLiteral(WDX_HELP_SOURCE "/01-index.htm");
    QTemporaryDir readerHome, nightHome, beforeHome, bareHome;
    SaveTheme(readerHome.path(), 0);
    SaveTheme(nightHome.path(), 3);
    SaveTheme(beforeHome.path(), 0);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<Contender> contenders;
    contenders.push_back(
        {"engine", [&] {
             return Run(self, {QStringLiteral("--bare"), page}, bareHome.path(), kBareMarker);
         }});
    contenders.push_back({"reader", [&] { return Run(reader, {book}, readerHome.path(), kReaderMarker); }});
    contenders.push_back({"night", [&] { return Run(reader, {book}, nightHome.path(), kReaderMarker); }});
    if (!before.isEmpty())
        contenders.push_back(
            {"before", [&] { return Run(before, {book}, beforeHome.path(), kReaderMarker); }});

    std::printf(
        "start-up to the help book's first page, %d alternating starts (QT_QPA_PLATFORM=%s)\nreader: %s "
        "(\"reader\": default page theme, \"night\": night theme saved)\n",
        rounds, qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toUtf8().constData(),
        qPrintable(reader));
    if (!before.isEmpty()) std::printf("before: %s\n", qPrintable(before));
    // A first start of each, not counted: the user's folders are made and the registration is written.
    for (Contender& c : contenders)
        c.run();
    for (int i = 0; i < rounds; ++i) {
        // Every other round the order turns round: no program always follows the same one.
        std::vector<Start> starts(contenders.size());
        for (size_t k = 0; k < contenders.size(); ++k) {
            const size_t at = i % 2 == 0 ? k : contenders.size() - 1 - k;
            starts[at] = contenders[at].run();
            if (starts[at].seconds < 0) return 1;
        }
        std::printf("  start %d:", i + 1);
        for (size_t k = 0; k < contenders.size(); ++k) {
            std::printf("   %s %.3f s %.0f/%.0f MB", contenders[k].name, starts[k].seconds,
                        starts[k].memoryMb, starts[k].settledMb);
            contenders[k].figures.Add(starts[k]);
        }
        std::printf("\n");
    }
    const Figures& engine = contenders[0].figures;
    std::printf("engine: median %.3f s; memory at the page %.0f MB; a second later %.0f MB\n",
                Median(engine.times), Median(engine.memory), Median(engine.settled));
    for (size_t k = 1; k < contenders.size(); ++k)
        PrintAgainst(contenders[k].name, contenders[k].figures, engine);
    // The theme's own cost, and the reader now against the earlier one: the same rounds side by side.
    PrintAgainst("night against reader", contenders[2].figures, contenders[1].figures);
    if (!before.isEmpty())
        PrintAgainst("reader against before", contenders[1].figures, contenders[3].figures);
    return 0;
}
