// Which requests pages may make: book pages keep to their book, and only book pages and the reader
// reach book addresses.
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

TEST(PagePolicy, RequestsByInitiatorAndTarget) {
    struct Case {
        const char* initiator;
        const char* target;
        bool topLevel;
        bool allowed;
    };
    const Case cases[] = {
        {"wdx://reader", "wdx://reader/img/a.gif", false, true},
        {"wdx://reader", "wdx://reader/b.htm", true, true},
        {"wdx://reader", "file:///etc/hosts", false, false},
        {"wdx://reader", "file:///etc/hosts", true, false},
        {"wdx://reader", "http://127.0.0.1/x", false, false},
        {"wdx://reader", "ws://127.0.0.1/x", false, false},
        {"wdx://reader", "http://127.0.0.1/x", true, true},
        {"wdx://reader", "https://example.test/", true, true},
        {"wdx://reader", "ftp://example.test/", true, false},
        {"wdx://reader", "data:text/plain,x", false, true},
        {"wdx://reader", "blob:wdx://reader/1234", false, true},
        {"WDX://reader", "FILE:///etc/hosts", false, false},
        {"", "wdx://reader/index.htm", true, true},
        {"http://127.0.0.1:8080", "wdx://reader/index.htm", true, false},
        {"http://127.0.0.1:8080", "wdx://reader/img/a.gif", false, false},
        {"null", "wdx://reader/index.htm", true, false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a.png", false, true},
        {"", "http://example.test/", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllowsRequest(QUrl(c.initiator), QUrl(c.target), c.topLevel), c.allowed)
            << c.initiator << " -> " << c.target << (c.topLevel ? " (top level)" : "");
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
