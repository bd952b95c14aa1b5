// A person's clicks in a book page, sent through the X server: the reader's link commands and the desktop
// act only for the link the click landed on, a page leaves for the web only on a clicked link, and a
// click belongs to the page it was given to.
#include "XInputFixture.h"

#include "support/HttpTestServer.h"
#include "support/OpenerStub.h"
#include "support/PageInput.h"

using namespace wdx;
using namespace wdx::test;

class XInputTrust : public XInput {
protected:
    static void SetUpTestSuite() { InstallOpenerStub(); }
    void SetUp() override {
        XInput::SetUp();
        openerLog = dir.File("opener.log");
        qputenv("WDX_OPENER_LOG", QByteArray::fromStdString(openerLog));
    }
    std::string Book(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pages,
                     TBookFields fields = {}) {
        TBookWriter w(fields);
        for (const auto& [path, html] : pages)
            w.Contents().push_back({path, path, w.AddRecord(html), {}});
        const std::string file = dir.File(name);
        EXPECT_TRUE(w.WriteFile(file));
        return file;
    }
    // A person's click on the middle of the element the selector names, in the page in front.
    bool Click(const QString& selector) {
        TWebBrowser* page = Front();
        if (!page) return false;
        const QVariantList centre = RunJs(page->page(), ElementCentreScript(selector)).toList();
        if (centre.size() != 2) return false;
        QWidget* input = page->focusProxy() ? page->focusProxy() : page;
        return XClickAt(input, QPoint(centre[0].toInt(), centre[1].toInt()));
    }
    std::string openerLog;
};

TEST_F(XInputTrust, APageSeesNothingOfAPersonsClickItCouldReplayAsACommand) {
    const std::string page =
        "<html><body style=\"margin:0\"><a id=\"cover\" href=\"mailto:cover@example.com\" "
        "style=\"position:fixed;left:0;top:0;width:100%;height:100%;opacity:0\">x</a><p "
        "id=\"p\">text</p><script>\n"
        "window.seen = [];\n"
        "if (window.navigation) navigation.addEventListener('navigate', function (e) {\n"
        "  var url = e.destination.url; seen.push(url);\n"
        "  var m = /^wdx-link:([^:]+):/.exec(url);\n"
        "  if (m) { e.preventDefault(); location.href = 'wdx-link:' + m[1] + ':s:' +"
        " encodeURIComponent('file:///etc/passwd'); } });\n"
        "addEventListener('click', function (e) { seen.push('click:' + e.isTrusted); }, true);\n"
        "</script></body></html>";
    StartOnScreen();
    OpenBook(Book("cover.wdx", {{"index.htm", page}}), "text");
    ASSERT_TRUE(Click("#p"));
    ASSERT_TRUE(WaitUntil([&] { return OpenerCallsIn(openerLog).size() == 1; }));
    EXPECT_EQ(OpenerCallsIn(openerLog), QStringList{"mailto:cover@example.com"});
    EXPECT_EQ(RunJs(Front()->page(), "seen.join(' ')").toString(), "click:true");
}

TEST_F(XInputTrust, ABookPageGoesToTheWebOnlyOnAPersonsClickOnALink) {
    HttpTestServer server("<html><body>web page</body></html>", "");
    const std::string page =
        "<html><head><meta http-equiv=\"refresh\" content=\"1;url=" +
        server.Url("/refresh?secret").toStdString() +
        "\"></head><body><p id=\"text\">book text</p><p><a id=\"web\" href=\"" +
        server.Url("/clicked").toStdString() +
        "\">web</a></p><script>\n"
        // Within the person's click on the text, the page tries to leave with data of its own.
        "document.getElementById('text').addEventListener('click', function () {\n"
        "  location.href = '" +
        server.Url("/script?secret").toStdString() +
        "'; });\n"
        "</script></body></html>";
    StartOnScreen();
    OpenBook(Book("leave.wdx", {{"index.htm", page}}), "book text");
    ASSERT_TRUE(Click("#text"));
    // The refresh's second has passed, and the page is still the book's.
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(TWebBrowser::ReaderAddress(Front()->page()->url()), "wdx://reader/index.htm");
    // The barrier: the person's click on the web link is the first request the server sees.
    ASSERT_TRUE(Click("#web"));
    ASSERT_TRUE(WaitText("web page", Front()));
    QStringList paths;
    for (const HttpTestServer::Request& r : server.Requests())
        if (r.path != "/favicon.ico") paths << QString::fromUtf8(r.path);
    EXPECT_EQ(paths, QStringList{"/clicked"});
}

TEST_F(XInputTrust, APersonsClickIsNotCarriedIntoTheNextPage) {
    TBookFields fields;
    fields.CanPrint = false; // a print that gets through is told to the user, so it can be counted
    const std::string file =
        Book("print.wdx",
             {{"one.htm", "<html><body><p id=\"text\">first page</p></body></html>"},
              {"two.htm", "<html><body><button id=\"print\" onclick=\"print()\">print</button>"
                          "<script>print(); window.printed = 1;</script></body></html>"}},
             fields);
    StartOnScreen();
    OpenBook(file, "first page");
    ASSERT_TRUE(Click("#text"));
    Front()->Navigate("wdx://reader/two.htm");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Front()->page(), "window.printed").toInt() == 1; }));
    RunJs(Front()->page(), "1");
    EXPECT_EQ(messages.Requests().size(), 0u);
    // The barrier: the person's click in this page reaches its print, whose refusal is told.
    ASSERT_TRUE(Click("#print"));
    ASSERT_TRUE(WaitUntil([&] { return messages.Requests().size() == 1; }));
}
