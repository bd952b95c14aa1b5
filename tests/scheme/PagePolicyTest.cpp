// Which requests pages may make: book pages keep to their book, and only book pages and the reader
// reach book addresses.
#include "book/BookOrigin.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/PagePolicyQt.h"
#include "support/EngineWait.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

TEST(PagePolicy, RequestsByInitiatorFirstPartyAndTarget) {
    // Book G was open before book H, which is open now: "wdx://H" and "wdx://G" stand for their origins.
    BookOrigins().Open("g.wdx");
    const std::string g = BookOrigins().Current();
    BookOrigins().Open("h.wdx");
    const std::string h = BookOrigins().Current();
    ASSERT_NE(g, h);
    const auto real = [&](const char* text) {
        std::string s = text;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"wdx://H", "wdx://" + h},
                                       {"WDX://H", "WDX://" + h},
                                       {"wdx://G", "wdx://" + g}})
            if (s.rfind(from, 0) == 0) s = to + s.substr(from.size());
        return QUrl(QString::fromStdString(s));
    };
    struct Case {
        const char* initiator;
        const char* firstParty;
        const char* target;
        bool topLevel;
        bool reader; // typed, back, forward, reload
        bool allowed;
    };
    const char* book = "wdx://H/index.htm";
    const Case cases[] = {
        // A book page itself.
        {"wdx://H", book, "wdx://H/img/a.gif", false, false, true},
        {"wdx://H", book, "wdx://H/b.htm", true, false, true},
        {"wdx://H", book, "file:///etc/hosts", false, false, false},
        {"wdx://H", book, "file:///etc/hosts", true, false, false},
        {"wdx://H", book, "http://127.0.0.1/x", false, false, false},
        {"wdx://H", book, "ws://127.0.0.1/x", false, false, false},
        {"wdx://H", book, "http://127.0.0.1/x", true, false, true},
        {"wdx://H", "https://example.test/", "https://example.test/", true, false, true},
        {"wdx://H", book, "ftp://example.test/", true, false, false},
        {"wdx://H", book, "data:text/plain,x", false, false, true},
        {"wdx://H", book, "blob:wdx://H/1234", false, false, true},
        {"WDX://H", book, "FILE:///etc/hosts", false, false, false},
        // Frames and workers without an origin inside a book page (data:, sandboxed, srcdoc, data: worker):
        // the engine gives no initiator; the first party is the book page.
        {"", book, "http://127.0.0.1/x", false, false, false},
        {"", book, "https://example.test/pic.png", false, false, false},
        {"", book, "file:///etc/hosts", false, false, false},
        {"", book, "wdx://H/img/a.gif", false, false, true},
        // Such a frame navigating the top: no initiator, and the first party is the target itself.
        {"", "wdx://H/b.htm", "wdx://H/b.htm", true, false, false},
        // The reader's own written pages (home, properties): their documents stay "about:blank".
        {"", "about:blank", "http://127.0.0.1/x", false, false, false},
        {"", "about:blank", "wdx://reader/index.htm", false, false, false},
        {"", "http://example.test/", "http://example.test/", true, false, true},
        // The reader's own navigations.
        {"", book, book, true, true, true},
        {"", "file:///home/u/a.html", "file:///home/u/a.html", true, true, true},
        {"", "http://example.test/", "http://example.test/", true, true, true},
        // Web pages and their frames never reach the book.
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", "wdx://reader/index.htm", true, false, false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", "wdx://reader/img/a.gif", false, false, false},
        {"", "http://127.0.0.1:8080/", "wdx://reader/index.htm", false, false, false},
        {"null", "http://127.0.0.1:8080/", "wdx://reader/index.htm", true, false, false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/a.png", false, false,
         true},
        {"", "http://127.0.0.1:8080/", "http://127.0.0.1:9/a.png", false, false, true},
        // Each book reaches only its own origin: never another book's, open or closed. The reader's lasting
        // address of a page names the open book, for its own pages only.
        {"wdx://H", book, "wdx://G/index.htm", false, false, false},
        {"wdx://H", book, "wdx://G/index.htm", true, false, false},
        {"", book, "wdx://G/img/a.gif", false, false, false},
        {"wdx://G", "wdx://G/index.htm", "wdx://G/own.txt", false, false, true},
        {"wdx://G", "wdx://G/index.htm", "wdx://H/index.htm", false, false, false},
        {"wdx://G", "wdx://G/index.htm", "wdx://reader/index.htm", false, false, false},
        {"", "wdx://G/index.htm", "wdx://reader/img/a.gif", false, false, false},
        {"wdx://H", book, "wdx://reader/img/a.gif", false, false, true},
        {"", book, "wdx://reader/img/a.gif", false, false, true},
    };
    for (const Case& c : cases) {
        TRequestFacts r;
        r.Initiator = real(c.initiator);
        r.FirstParty = real(c.firstParty);
        r.Target = real(c.target);
        r.TopLevelNavigation = c.topLevel;
        r.ReaderNavigation = c.reader;
        EXPECT_EQ(AllowsRequest(r), c.allowed)
            << c.initiator << " (" << c.firstParty << ") -> " << c.target << (c.topLevel ? " top level" : "")
            << (c.reader ? " reader" : "");
    }
    EXPECT_TRUE(AllowsBookReply(QUrl(), real("wdx://H/index.htm")));
    EXPECT_TRUE(AllowsBookReply(real("wdx://H"), real("wdx://H/index.htm")));
    EXPECT_FALSE(AllowsBookReply(real("wdx://G"), real("wdx://H/index.htm")));
    EXPECT_FALSE(AllowsBookReply(real("wdx://H"), real("wdx://G/index.htm")));
    EXPECT_FALSE(AllowsBookReply(QUrl("http://127.0.0.1:8080"), real("wdx://H/index.htm")));
    BookOrigins().Close();
}

TEST(PagePolicy, WebPageCannotReachTheBook) {
    TempDir dir;
    Tdm_wdxServer server;
    TBookWriter w(TBookFields{});
    const int32_t page = w.AddRecord("<html><body><img id=\"i\" src=\"img/a.gif\"></body></html>");
    const int32_t gif = w.AddRecord(kGif2x1);
    w.Contents().push_back({"index", "index.htm", page, {}});
    w.Resources() = {{"img\\a.gif", gif}};
    auto book = std::make_unique<TWDXManage>(dir.Write("b.wdx", w.Build()));
    book->Open({});
    server.SetBook(std::move(book));
    std::string contents;
    ASSERT_TRUE(server.Book()->ReadDataByString(1, contents));
    TContentsModel model;
    server.LoadContents(contents, model);

    QWebEngineView view;
    view.resize(400, 300);
    view.show();
    QWebEnginePage* p = view.page();
    // The book's own page shows its image: the control case.
    ASSERT_TRUE(LoadAndWait(p, QUrl("wdx://reader/index.htm")));
    EXPECT_TRUE(WaitUntil([&] { return RunJs(p, "document.getElementById('i').complete").toBool(); }));
    EXPECT_EQ(RunJs(p, "document.getElementById('i').naturalWidth").toInt(), 2);

    // A local page (as any web page) gets neither the image nor the page's text.
    const std::string html = dir.Write(
        "web.html",
        "<html><body><img id=\"i\" src=\"wdx://reader/img/a.gif\"><script>window.got = 'pending';"
        "fetch('wdx://reader/index.htm').then(function (r) { return r.text(); })"
        ".then(function (t) { got = t; }, function () { got = 'refused'; });</script></body></html>");
    ASSERT_TRUE(LoadAndWait(p, QUrl::fromLocalFile(QString::fromStdString(html))));
    EXPECT_TRUE(WaitUntil([&] { return RunJs(p, "window.got").toString() != "pending"; }));
    EXPECT_EQ(RunJs(p, "window.got").toString(), "refused");
    EXPECT_TRUE(WaitUntil([&] { return RunJs(p, "document.getElementById('i').complete").toBool(); }));
    EXPECT_EQ(RunJs(p, "document.getElementById('i').naturalWidth").toInt(), 0);
}
