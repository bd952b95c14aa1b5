// The browser against the real engine: navigation events, the reader's link schemes, new windows, titles.
#include "support/HttpTestServer.h"
#include "WebTestSupport.h"

#include "webview/WebDocument.h"

#include <QPrinter>
#include <QWebEngineHistory>

#include <vector>

namespace wdx::test {
namespace {

const char kPlainPage[] = "<html><head><meta charset='utf-8'></head><body><p>plain</p></body></html>";

TEST_F(BrowserTest, EmptyBrowserHasNoDocument) {
    EXPECT_FALSE(browser->HasDocument());
    EXPECT_EQ(browser->LocationURL(), "");
    EXPECT_EQ(WebDocumentURL(*browser), "about:blank");
}

// Page a is loaded and becomes the first history entry. Pages b and c are only written to disk, so
// each one first appears through Navigate below.
TEST_F(BrowserTest, BeforeNavigateSeesNavigationsAndCancelStopsThem) {
    const std::string a = LoadPage("a.html", kPlainPage);
    const std::string b = dir.Write("b.html", kPlainPage);
    const std::string c = dir.Write("c.html", kPlainPage);
    std::vector<std::string> asked, completed;
    // The handler records every address it is asked about and cancels only the one containing
    // "b.html". The handler is installed after LoadPage, so a's own load never reaches it.
    browser->OnBeforeNavigate = [&](TBrowser&, const std::string& address, bool& cancel) {
        asked.push_back(address);
        cancel = address.find("b.html") != std::string::npos;
    };
    browser->OnDocumentComplete = [&](TBrowser&, const std::string& address) {
        completed.push_back(address);
    };

    browser->Navigate(FileUrl(b));
    // Waiting until b has been asked about means that b's refusal is settled before c's navigation
    // starts. The two requests cannot overlap.
    ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }));
    browser->Navigate(FileUrl(c));
    ASSERT_TRUE(WaitUntil([&] { return !completed.empty(); }));
    // Only c completes. The cancelled navigation to b raises no document-complete event at all.
    EXPECT_EQ(completed, std::vector<std::string>{FileUrl(c)});
    EXPECT_EQ(asked, (std::vector<std::string>{FileUrl(b), FileUrl(c)}));
    EXPECT_EQ(browser->LocationURL(), FileUrl(c));
    EXPECT_EQ(WebDocumentURL(*browser), FileUrl(c));
    // Busy is already clear once the completion event has been seen.
    EXPECT_FALSE(browser->Busy());

    // Back returns to the first page: the cancelled one never entered the history.
    completed.clear();
    // If b had been recorded in the history, Back would land on it. Landing on a shows it was
    // never entered.
    browser->GoBack();
    ASSERT_TRUE(WaitUntil([&] { return !completed.empty(); }));
    EXPECT_EQ(browser->LocationURL(), FileUrl(a));
}

// A page of the reader's own links, each a block 40 pixels high from the top.
const char kLinkPage[] = R"HTML(<html><head><meta charset="utf-8"><style>
body { margin: 0 } a { display: block; height: 40px; margin: 0 }
</style></head><body>
<a href="clear:(url)">clear</a>
<a href="open://|/tmp/书 目/读本.wdx|">open</a>
<a href="commnet://|/home/u/b.wdx|">comment</a>
<a href="open:(help)">help</a>
</body></html>)HTML";

// Each link is a 40-pixel block with no margins, so the point (20, 20 + 40·i) falls in the middle
// of link i. For example, i = 2 gives y = 100, inside 80..120, which is the "commnet" link.
TEST_F(BrowserTest, ClickOnReaderLinkSchemesReachesBeforeNavigateAsWritten) {
    LoadPage("links.html", kLinkPage);
    std::vector<std::string> asked;
    std::vector<TNavigationSource> sources;
    browser->OnBeforeNavigate = [&](TBrowser& b, const std::string& address, bool& cancel) {
        asked.push_back(address);
        sources.push_back(b.NavigationSource());
        cancel = true;
    };
    // The second link's path is non-ASCII and contains a space. It arrives GBK-encoded, with its
    // pipes and space exactly as written, not percent-escaped. The other addresses are ASCII and
    // look the same in either encoding.
    const std::vector<std::string> expected{"clear:(url)", Gbk("open://|/tmp/书 目/读本.wdx|"),
                                            "commnet://|/home/u/b.wdx|", "open:(help)"};
    for (size_t i = 0; i < expected.size(); ++i) {
        Click(QPoint(20, 20 + 40 * static_cast<int>(i)));
        // Each click is waited on before the next one, so asked[i] belongs to click i. The failure
        // message names the link that went unanswered.
        ASSERT_TRUE(WaitUntil([&] { return asked.size() > i; })) << expected[i];
        EXPECT_EQ(asked[i], expected[i]);
    }
    // Cancelled: the page is still there and nothing else was asked.
    EXPECT_EQ(Js("document.querySelectorAll('a').length").toInt(), 4);
    EXPECT_EQ(asked.size(), expected.size());
    // Every one of the four clicks is reported with the UserClick source.
    EXPECT_EQ(sources, std::vector<TNavigationSource>(expected.size(), TNavigationSource::UserClick));
}

// All four navigations are cancelled, so the page stays loaded and each later script or click
// still acts on the same link page.
TEST_F(BrowserTest, PageScriptsNavigateAsThePageNeverAsTheUser) {
    LoadPage("links.html", kLinkPage);
    std::vector<std::pair<std::string, TNavigationSource>> asked;
    browser->OnBeforeNavigate = [&](TBrowser& b, const std::string& address, bool& cancel) {
        asked.emplace_back(address, b.NavigationSource());
        cancel = true;
    };
    // A script's navigation, a script's click on a link, and a script that makes up the channel of the
    // program's own link script: none is the user's.
    RunJs(*browser, "location.href = 'clear:(wdx)'", TScriptWorld::Page);
    ASSERT_TRUE(WaitUntil([&] { return asked.size() == 1; }));
    // Even though this is a click event, the script's click on the first link is reported with the
    // Page source.
    RunJs(*browser, "document.querySelector('a').click()", TScriptWorld::Page);
    ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2; }));
    // The two forged addresses use the link channel's scheme. The expected list below holds only
    // three entries, and the third one is the user's click, so neither forged address reaches the
    // handler under any address.
    RunJs(*browser, "location.href = 'wdx-link:' + encodeURIComponent('open:(help)')", TScriptWorld::Page);
    RunJs(*browser, "location.href = 'wdx-link:0123:' + encodeURIComponent('open:(help)')",
          TScriptWorld::Page);
    // The fourth link is at y = 140. Waiting for the third entry after this click covers both
    // forged navigations that were issued before it.
    Click(QPoint(20, 20 + 40 * 3)); // the user's click comes after them all
    ASSERT_TRUE(WaitUntil([&] { return asked.size() == 3; }));
    const std::vector<std::pair<std::string, TNavigationSource>> expected{
        {"clear:(wdx)", TNavigationSource::Page},
        {"clear:(url)", TNavigationSource::Page},
        {"open:(help)", TNavigationSource::UserClick},
    };
    EXPECT_EQ(asked, expected);
}

// No wait is needed here: a Navigate call to a reader scheme reaches the handler before Navigate
// returns.
TEST_F(BrowserTest, ProgrammaticNavigationToReaderSchemeAsksBeforeNavigate) {
    LoadPage("a.html", kPlainPage);
    std::vector<std::string> asked;
    std::vector<TNavigationSource> sources;
    browser->OnBeforeNavigate = [&](TBrowser& b, const std::string& address, bool& cancel) {
        asked.push_back(address);
        sources.push_back(b.NavigationSource());
        cancel = true;
    };
    browser->Navigate("clear:(wdx)");
    browser->Navigate("open://|/tmp/x.wdx|");
    EXPECT_EQ(asked, (std::vector<std::string>{"clear:(wdx)", "open://|/tmp/x.wdx|"}));
    // Both calls are reported with the Program source. Cancelling them leaves a.html in place.
    EXPECT_EQ(sources, std::vector<TNavigationSource>(2, TNavigationSource::Program));
}

// The 50-pixel link opens in a new window because its target is _blank.
TEST_F(BrowserTest, NewWindowOpensInTheBrowserTheHandlerReturns) {
    dir.Write("target.html", kPlainPage);
    LoadPage("opener.html", R"HTML(<html><body style="margin:0">
<a href="target.html" target="_blank" style="display:block;height:50px">new</a></body></html>)HTML");
    std::unique_ptr<TWebBrowser> opened;
    std::string openedAddress;
    int requests = 0;
    // The handler owns the new browser through the test's unique_ptr and returns only a raw
    // pointer. The engine then loads the target into that browser, and its completion event fills
    // openedAddress.
    browser->OnNewWindow = [&](TBrowser&) -> TBrowser* {
        ++requests;
        opened = std::make_unique<TWebBrowser>();
        opened->OnDocumentComplete = [&](TBrowser&, const std::string& address) { openedAddress = address; };
        return opened.get();
    };
    Click(QPoint(20, 20));
    ASSERT_TRUE(WaitUntil([&] { return !openedAddress.empty(); }));
    // A single click makes exactly one new-window request.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(openedAddress, FileUrl(dir.File("target.html")));
    EXPECT_EQ(browser->LocationURL(), FileUrl(dir.File("opener.html"))); // the opener stays
}

// The title is reported GBK-encoded, the same way addresses are.
TEST_F(BrowserTest, TitleChangeGivesTheTitleOrTheAddress) {
    std::vector<std::string> titles;
    browser->OnTitleChange = [&](TBrowser&, const std::string& title) { titles.push_back(title); };
    LoadPage("t.html",
             "<html><head><meta charset='utf-8'><title>Hello 世界</title></head><body>x</body></html>");
    // The test waits on the last reported title, not the first, because other title notifications
    // may come before the real one.
    ASSERT_TRUE(WaitUntil([&] { return !titles.empty() && titles.back() == Gbk("Hello 世界"); }));
    EXPECT_EQ(browser->Title(), Gbk("Hello 世界"));

    const std::string untitled = LoadPage("untitled.html", kPlainPage);
    // A page without a title element reports its file address through the event. Title() itself
    // then returns an empty string.
    ASSERT_TRUE(WaitUntil([&] { return titles.back() == FileUrl(untitled); }));
    EXPECT_EQ(browser->Title(), "");

    // A script that sets the title is reported too.
    Js("document.title = 'later'");
    ASSERT_TRUE(WaitUntil([&] { return titles.back() == "later"; }));
}

// By the time the document-complete handler runs, Title() already returns the new page's title. It
// does not return the placeholder or an older title.
TEST_F(BrowserTest, DocumentCompleteReadsTheNewTitle) {
    std::string seenTitle = "unset";
    browser->OnDocumentComplete = [&](TBrowser& b, const std::string&) { seenTitle = b.Title(); };
    LoadPage("t.html", "<html><head><title>T1</title></head><body></body></html>");
    ASSERT_TRUE(WaitUntil([&] { return seenTitle != "unset"; }));
    EXPECT_EQ(seenTitle, "T1");
}

// The link points at port 9 and is never followed; it only needs to be hovered.
TEST_F(BrowserTest, StatusTextFollowsTheHoveredLink) {
    LoadPage("h.html", R"HTML(<html><body style="margin:0">
<a href="http://127.0.0.1:9/x.html" style="display:block;height:50px">link</a><p style="height:300px">x</p></body></html>)HTML");
    std::vector<std::string> texts;
    browser->OnStatusTextChange = [&](TBrowser&, const std::string& text) { texts.push_back(text); };
    // The mouse move goes to the focus proxy, which is the widget that takes the page's input. Its
    // global position is mapped from the same local point.
    QWidget* widget = browser->focusProxy();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(widget->mapToGlobal(QPoint(20, 20))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    ASSERT_TRUE(WaitUntil([&] { return !texts.empty(); }));
    // The status text is the link's full address.
    EXPECT_EQ(texts.back(), "http://127.0.0.1:9/x.html");
}

// The server returns the same body for every path, with a header that lets any cache keep it for
// an hour.
TEST_F(BrowserTest, NoCacheNavigationAsksTheServerAgain) {
    // Pages the engine may keep for an hour.
    HttpTestServer server("<html><body><p>cached page</p></body></html>", "Cache-Control: max-age=3600\r\n");
    const std::string a = server.Url("/a.html").toStdString();
    const std::string b = server.Url("/b.html").toStdString();
    ASSERT_TRUE(LoadAndWait(*browser, a));
    // Loading b after a leaves a cached but no longer shown, so the first no-cache navigation goes
    // to a different address.
    ASSERT_TRUE(LoadAndWait(*browser, b));

    // To another address: the request tells every cache on the way to fetch afresh.
    const qsizetype before = server.CountFor("/a.html");
    browser->Navigate(a, navNoReadFromCache | navNoWriteToCache);
    // The request count for /a.html must rise, which shows the cached copy was not used.
    ASSERT_TRUE(WaitUntil([&] { return server.CountFor("/a.html") > before; }));
    EXPECT_TRUE(server.Requests().last().headers.contains("cache-control: no-cache"));
    // Busy is waited out so that the next navigation starts from a finished load.
    ASSERT_TRUE(WaitUntil([&] { return !browser->Busy(); }));

    // To the address shown: a reload past the cache.
    const qsizetype again = server.CountFor("/a.html");
    // Now a is the shown address, so the same flags act as a reload that bypasses the cache.
    browser->Navigate(a, navNoReadFromCache | navNoWriteToCache);
    ASSERT_TRUE(WaitUntil([&] { return server.CountFor("/a.html") > again; }));
    EXPECT_TRUE(server.Requests().last().headers.contains("cache-control: no-cache"));
}

TEST_F(BrowserTest, BusyFromTheRequestUntilTheLoadEnds) {
    browser->Navigate("about:blank");
    // Busy is set by the time Navigate returns, before any events have been processed.
    EXPECT_TRUE(browser->Busy()); // the window waits on this right after navigating
    ASSERT_TRUE(WaitUntil([&] { return !browser->Busy(); }));
    EXPECT_TRUE(browser->HasDocument());
    EXPECT_EQ(browser->LocationURL(), "about:blank");

    const std::string page = LoadPage("anchors.html", "<html><body><p id=x>x</p></body></html>");
    // Pass 0 moves to the #x anchor. Pass 1 repeats the identical move, which changes nothing, and
    // Busy must still clear.
    for (int i = 0; i < 2; ++i) { // a move within the document, then the same move again
        browser->Navigate(FileUrl(page) + "#x");
        ASSERT_TRUE(WaitUntil([&] { return !browser->Busy(); })) << i;
    }
    // A refused navigation ends the wait as well.
    browser->OnBeforeNavigate = [](TBrowser&, const std::string&, bool& cancel) { cancel = true; };
    // The handler cancels this navigation, yet Busy still clears.
    browser->Navigate(FileUrl(dir.Write("other.html", "<p>o</p>")));
    ASSERT_TRUE(WaitUntil([&] { return !browser->Busy(); }));
    // The refused page never replaces the address, so the anchor address from the loop remains.
    EXPECT_EQ(browser->LocationURL(), FileUrl(page) + "#x");
}

TEST_F(BrowserTest, PrintsThePageIntoAPdf) {
    LoadPage("p.html", "<html><body><h1>Print me</h1></body></html>");
    const std::string pdf = dir.File("out.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(browser->PrintTo(printer));
    // The first five bytes of the file are the PDF header.
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
}

TEST_F(BrowserTest, SavesThePageAsOneFile) {
    LoadPage("s.html", "<html><head><title>S</title></head><body><p>saved text</p></body></html>");
    const std::string target = dir.File("saved.mht");
    // SavePageTo returns before the file is complete, so the test waits until the saved text
    // appears in it.
    ASSERT_TRUE(browser->SavePageTo(QString::fromStdString(target)));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(target).find("saved text") != std::string::npos; }));
}

TEST_F(BrowserTest, SilentSuppressesScriptDialogs) {
    LoadPage("a.html", kPlainPage);
    browser->SetSilent(true);
    // With Silent set, confirm() returns false at once instead of waiting on a dialog.
    EXPECT_EQ(Js("confirm('sure?')").toBool(), false); // answered at once, no dialog waits
}

} // namespace
} // namespace wdx::test
