// The hung-page watch stops no page that is not hung: books and pages opened one after the other, with a
// watch that looks after every 300 ms and a second process keeping every processor busy, lose no renderer;
// a page caught in a script is still stopped under the same load. WDX_HANG_WATCH_RUN sets the number of
// books and pages (the long run: 200).
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"

#include <QAction>
#include <QProcess>
#include <QThread>

#include <filesystem>
#include <memory>
#include <vector>

using namespace wdx;
using namespace wdx::test;

namespace {

// Two pages whose texts name the book.
std::string WriteHangBook(const std::string& file, int number) {
    TBookFields fields;
    fields.Title = "Book " + std::to_string(number);
    TBookWriter w(fields);
    for (int page = 1; page <= 2; ++page) {
        const std::string text = "BOOK-" + std::to_string(number) + "-PAGE-" + std::to_string(page);
        // Some work for the renderer on every page: a long paragraph and a script that walks it.
        std::string body;
        for (int i = 0; i < 300; ++i)
            body += "<span>" + text + " " + std::to_string(i) + "</span> ";
        const int32_t record = w.AddRecord(
            "<html><head><title>" + text + "</title></head><body><p id=t>" + text + "</p><p>" + body +
            "</p><script>window.hang = function () { setTimeout(function () { "
            "for (;;) {} }, 50); }; var n = 0; document.querySelectorAll('span')"
            ".forEach(function (s) { n += s.textContent.length; });</script>"
            "</body></html>");
        w.Contents().push_back(
            {"Page " + std::to_string(page), "p" + std::to_string(page) + ".htm", record, {}});
    }
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// Processes that keep every processor busy while they live.
class BusyProcessors {
public:
    BusyProcessors() {
        for (int i = 0; i < std::max(2, QThread::idealThreadCount()) + 1; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            EXPECT_TRUE(p->waitForStarted());
            processes_.push_back(std::move(p));
        }
    }
    ~BusyProcessors() {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

class HangWatch : public WindowFixture {};

} // namespace

TEST_F(HangWatch, StopsNoHealthyPageUnderLoadAndStillStopsAHungOne) {
    const int requested = qEnvironmentVariableIsSet("WDX_HANG_WATCH_RUN")
                              ? qEnvironmentVariableIntValue("WDX_HANG_WATCH_RUN")
                              : 30;
    // Even: the run ends on a second page, from which the previous one is a page to load.
    const int run = requested + requested % 2;
    Tfm_WDXReader3& w = Start();
    TWebBrowser* page = w.wb_home;
    page->SetHangCheckMs(300);
    int stopped = 0;
    QObject::connect(page->page(), &QWebEnginePage::renderProcessTerminated, page,
                     [&](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status != QWebEnginePage::NormalTerminationStatus) ++stopped;
                     });
    // A new book every time: a book opened again would show the page it was left at.
    std::vector<std::string> books;
    for (int i = 0; i < run / 2; ++i)
        books.push_back(WriteHangBook(dir.File("books/b" + std::to_string(i) + ".wdx"), i));

    BusyProcessors load;
    int shown = 0;
    // Every other step opens the next book, the others go to its second page.
    for (int step = 0; step < run; ++step) {
        const int book = step / 2;
        const std::string want = "BOOK-" + std::to_string(book) + "-PAGE-" + std::to_string(step % 2 + 1);
        if (step % 2 == 0)
            w.OpenWdx(books[static_cast<size_t>(book)]);
        else
            w.act_WDXNavNext->trigger();
        if (WaitUntil([&] { return Text(page).startsWith(QString::fromStdString(want)); }, 30000))
            ++shown;
        else
            ADD_FAILURE() << "step " << step << ": " << want
                          << " not shown: " << Text(page).left(80).toStdString() << " at "
                          << page->page()->url().toString().toStdString();
        ASSERT_EQ(stopped, 0) << "at step " << step << " (" << want << ")";
    }
    EXPECT_EQ(shown, run);
    EXPECT_EQ(stopped, 0);
    std::printf("[ hang watch ] %d books and pages shown in a row under load, %d renderers stopped\n", shown,
                stopped);

    // The same watch, under the same load, still stops a page caught in a script.
    RunJs(page->page(), "hang(); 1");
    ASSERT_TRUE(WaitUntil([&] { return !RunJs(page->page(), "1", 300).isValid(); }));
    w.act_WDXNavPrev->trigger();
    EXPECT_TRUE(WaitUntil([&] { return stopped == 1; }, 30000));
    EXPECT_TRUE(WaitText(QStringLiteral("没有响应"), page));
}
