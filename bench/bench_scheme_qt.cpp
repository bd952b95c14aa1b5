// The same page loaded through wdx:// and through file:// in one engine, alternately; prints the ratio.
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/WdxSchemeQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <filesystem>

using namespace wdx;

namespace {

// Loads url into page and spins a local event loop until loadFinished fires or 30 s pass, so a
// load that never finishes returns about 30,000 ms instead of hanging; the result is the elapsed
// time in milliseconds.
double LoadMs(QWebEnginePage& page, const QUrl& url) {
    QEventLoop loop;
    QElapsedTimer timer;
    auto c = QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    timer.start();
    page.load(url);
    loop.exec();
    QObject::disconnect(c);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without a display the offscreen platform is used, so the benchmark runs headless.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine needs custom URL schemes registered before the application object exists, and
    // the shared OpenGL contexts attribute must likewise be set before it.
    RegisterWdxUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    InstallWdxSchemeRegistry();

    std::string html = "<html><head><title>Bench</title></head><body>";
    for (int i = 0; i < 2000; ++i)
        html += "<p>Paragraph " + std::to_string(i) + " of a long chapter of text.</p>";
    html += "</body></html>";
    const auto dir = std::filesystem::temp_directory_path() / "wdx-bench-scheme";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "page.htm").string();
    QFile f(QString::fromStdString(file));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString("<HTML>" + html)); // the same bytes the server sends
    f.close();

    Tdm_wdxServer server;
    TBookWriter w(TBookFields{});
    w.Contents().push_back({"Page", "page.htm", w.AddRecord(html), {}});
    w.WriteFile((dir / "b.wdx").string());
    auto book = std::make_unique<TWDXManage>((dir / "b.wdx").string());
    book->Open();
    server.SetBook(std::move(book));
    std::string contents;
    server.Book()->ReadDataByString(1, contents);
    TContentsModel model;
    server.LoadContents(contents, model);

    // One page per scheme, loaded alternately, so neither pays for switching origins.
    QWebEnginePage wdxPage, filePage;
    QUrl fileUrl = QUrl::fromLocalFile(QString::fromStdString(file));
    // These first loads are not counted, so the start-up of each path stays out of the means.
    LoadMs(wdxPage, QUrl("wdx://reader/page.htm")); // warm up both paths
    LoadMs(filePage, fileUrl);
    double wdxMs = 0, fileMs = 0;
    const int rounds = 30;
    for (int i = 0; i < rounds; ++i) {
        // The server ignores everything from "?key=" on, so each load is a fresh navigation to the same page.
        const QString query = "key=r" + QString::number(i);
        wdxMs += LoadMs(wdxPage, QUrl("wdx://reader/page.htm?" + query));
        // The file URL gets the same query, so both pages navigate anew in each round.
        fileUrl.setQuery(query);
        fileMs += LoadMs(filePage, fileUrl);
        // A title other than Bench means a load failed or hit the timeout, and the run stops
        // before a bad mean is printed.
        if (wdxPage.title() != "Bench" || filePage.title() != "Bench") {
            std::printf("a page did not load: '%s' '%s'\n", qPrintable(wdxPage.title()),
                        qPrintable(filePage.title()));
            return 1;
        }
    }
    std::printf("page load (%zu bytes), mean of %d: wdx:// %.2f ms, file:// %.2f ms, ratio wdx/file = %.2f\n",
                html.size(), rounds, wdxMs / rounds, fileMs / rounds, wdxMs / fileMs);
    std::filesystem::remove_all(dir);
    return 0;
}
