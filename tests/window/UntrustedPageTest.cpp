// A book page is untrusted: what its scripts try in the real window, and what the user's own clicks
// still do.
#include "WindowFixture.h"
#include "support/HttpTestServer.h"
#include "support/OpenerStub.h"
#include "support/PageInput.h"
#include "support/TestImages.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "webview/GbkText.h"
#include "window/RecentFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

const char kSecret[] = "SECRET-FILE-TEXT";
const char kOwnText[] = "OWN-BOOK-TEXT";

} // namespace

class UntrustedPages : public WindowFixture {
protected:
    static void SetUpTestSuite() { InstallOpenerStub(); }
    void SetUp() override {
        WindowFixture::SetUp();
        openerLog = dir.File("opener.log");
        qputenv("WDX_OPENER_LOG", QByteArray::fromStdString(openerLog));
        // A folder of local files that a page must never read.
        local = dir.File("local");
        dir.Write("local/secret.txt", kSecret);
        dir.Write("local/secret.htm", std::string("<html><body>") + kSecret +
                                          "<script>parent.postMessage(document.body.innerText, '*');</script>"
                                          "</body></html>");
        dir.Write("local/pic.gif", kGif2x1);
    }

    // The book: a page whose script tries to read local files and a web server, links of every kind for
    // the user, its own image and text.
    std::string PackBook(const QByteArray& webUrl) {
        const std::string fileBase = "file://" + local;
        const std::string page =
            "<html><head><meta charset=\"gbk\"><title>page</title></head><body style=\"margin:0\">"
            "<img id=\"own\" src=\"img/a.gif\"><img id=\"local\" src=\"" +
            fileBase +
            "/pic.gif\">"
            "<iframe id=\"frame\" src=\"" +
            fileBase +
            "/secret.htm\"></iframe>"
            "<a id=\"mail1\" href=\"mailto:first@example.com\">mail one</a> "
            "<a id=\"mail2\" href=\"mailto:second@example.com\">mail two</a> "
            "<a id=\"clear\" href=\"clear:(url)\">clear</a>"
            "<script>\n"
            "window.results = {};\n"
            "window.addEventListener('message', function (e) { results.frame = String(e.data); });\n"
            "function settle(name, p) { p.then(function (t) { results[name] = t; },"
            " function (e) { results[name] = 'refused'; }); }\n"
            "settle('fetch', fetch('" +
            fileBase +
            "/secret.txt').then(function (r) { return r.text(); }));\n"
            "try { var x = new XMLHttpRequest(); x.open('GET', '" +
            fileBase +
            "/secret.txt', false); x.send();"
            " results.xhr = x.responseText; } catch (e) { results.xhr = 'refused'; }\n"
            "settle('web', fetch('" +
            webUrl.toStdString() +
            "').then(function (r) { return r.text(); }));\n"
            "try { var o = new XMLHttpRequest(); o.open('GET', 'own.txt', false); o.send();"
            " results.own = o.responseText; } catch (e) { results.own = 'refused'; }\n"
            "window.addEventListener('load', function () {"
            " setTimeout(function () { results.settled = true; }, 500); });\n"
            "</script></body></html>";
        TBookWriter w(TBookFields{});
        const int32_t index = w.AddRecord(page);
        const int32_t gif = w.AddRecord(kGif2x1);
        const int32_t own = w.AddRecord(kOwnText);
        w.Contents().push_back({"page", "index.htm", index, {}});
        w.Resources() = {{"img\\a.gif", gif}, {"own.txt", own}};
        const std::string file = dir.File("untrusted.wdx");
        EXPECT_TRUE(w.WriteFile(file));
        return file;
    }

    void OpenAndWait(const std::string& file) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
        ASSERT_TRUE(
            WaitUntil([&] { return TWebBrowser::ReaderAddress(Page()->url()) == "wdx://reader/index.htm"; }));
        ASSERT_TRUE(
            WaitUntil([&] { return RunJs(Page(), "!!(window.results && results.settled)").toBool(); }));
    }
    bool Click(const QString& selector) {
        return ClickElement(*window->wb_home, selector, [&](const QString& s) { return RunJs(Page(), s); });
    }
    // Runs a book script in the page's own world, then lets the engine answer its navigation.
    void PageScript(const QString& script) {
        RunJs(Page(), script);
        RunJs(Page(), "1");
        QCoreApplication::processEvents();
    }
    QStringList OpenerCalls() { return OpenerCallsIn(openerLog); }

    std::string openerLog;
    std::string local;
};

TEST_F(UntrustedPages, BookScriptReadsNothingOutsideItsBook) {
    HttpTestServer server("WEB-SERVER-TEXT", "Access-Control-Allow-Origin: *\r\n");
    Start();
    OpenAndWait(PackBook(server.Url("/leak").toUtf8()));

    const QJsonObject results =
        QJsonDocument::fromJson(RunJs(Page(), "JSON.stringify(results)").toString().toUtf8()).object();
    // The page's own records are there for it (the engine has no fetch() for a scheme of the program's).
    EXPECT_EQ(results.value("own").toString(), kOwnText);
    EXPECT_EQ(RunJs(Page(), "document.getElementById('own').naturalWidth").toInt(), 2);
    // Local files: fetch, synchronous XHR, a frame that would post its text, an image.
    EXPECT_EQ(results.value("fetch").toString(), "refused");
    EXPECT_NE(results.value("xhr").toString(), kSecret);
    EXPECT_FALSE(results.contains("frame")) << results.value("frame").toString().toStdString();
    EXPECT_EQ(RunJs(Page(), "document.getElementById('local').naturalWidth").toInt(), 0);
    EXPECT_FALSE(QJsonDocument(results).toJson().contains(kSecret));
    // A web server that would answer any origin is not reached at all.
    EXPECT_EQ(results.value("web").toString(), "refused");
    EXPECT_EQ(server.CountFor("/leak"), 0);
}

TEST_F(UntrustedPages, OnlyTheUsersClickStartsAnExternalProgram) {
    HttpTestServer server("web", "");
    Start();
    OpenAndWait(PackBook(server.Url("/x").toUtf8()));

    ASSERT_TRUE(Click("#mail1"));
    ASSERT_TRUE(WaitUntil([&] { return OpenerCalls().size() == 1; }));
    EXPECT_EQ(OpenerCalls(), QStringList{"mailto:first@example.com"});

    // What a book script can try: the desktop opener through the reader's own link channel, with and
    // without a made-up token, on a web address and a local file; a scheme the engine does not load; a
    // script's click on a link; a local file in the page itself.
    const QString web = server.Url("/opened");
    for (const QString& script : {
             QString("location.href = 'wdx-link:' + encodeURIComponent('%1')").arg(web),
             QString("location.href = 'wdx-link:' + encodeURIComponent('file://%1/secret.txt')")
                 .arg(QString::fromStdString(local)),
             QString("location.href = 'wdx-link:00ff:' + encodeURIComponent('%1')").arg(web),
             QString("location.href = 'mailto:script@example.com'"),
             QString("document.getElementById('mail2').click()"),
             QString("location.href = 'file://%1/secret.htm'").arg(QString::fromStdString(local)),
         })
        PageScript(script);
    EXPECT_EQ(TWebBrowser::ReaderAddress(Page()->url()), "wdx://reader/index.htm");

    // The user's next click is the only other program started.
    ASSERT_TRUE(Click("#mail2"));
    ASSERT_TRUE(WaitUntil([&] { return OpenerCalls().size() >= 2; }));
    EXPECT_EQ(OpenerCalls(), QStringList({"mailto:first@example.com", "mailto:second@example.com"}));
    EXPECT_EQ(server.CountFor("/opened"), 0);
}

TEST_F(UntrustedPages, ReaderCommandsActOnlyOnTheUsersClick) {
    HttpTestServer server("web", "");
    const std::string rurls = Home("RURLs.dat");
    const std::string stored = "[URLs]\r\nurl0=" + server.Url("/kept").toStdString() + "\r\nCount=1\r\n";
    dir.Write("home/RURLs.dat", stored);
    Tfm_WDXReader3& w = Start();
    const std::string book = PackBook(server.Url("/x").toUtf8());
    OpenAndWait(book);
    const std::string other = dir.File("other.wdx");
    std::filesystem::copy_file(book, other);
    const TWDXManage* open = w.Server().Book();

    for (const QString& script : {
             QString("location.href = 'clear:(url)'"),
             QString("location.href = 'open://|%1|'").arg(QString::fromStdString(other)),
             QString("location.href = 'commnet://|%1|'").arg(QString::fromStdString(other)),
             QString("location.href = 'open:(wdx)'"),
             QString("document.getElementById('clear').click()"),
         })
        PageScript(script);
    EXPECT_EQ(ReadFile(rurls), stored);
    EXPECT_EQ(w.Server().Book(), open);
    EXPECT_EQ(w.Server().Book()->FileName(), Utf8ToGbk(book));
    EXPECT_EQ(TWebBrowser::ReaderAddress(Page()->url()), "wdx://reader/index.htm");

    // The same command clicked by the user acts: the web half of the history leaves the file.
    ASSERT_TRUE(Click("#clear"));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(rurls).find("/kept") == std::string::npos; }))
        << ReadFile(rurls);
    std::vector<std::string> saved;
    ASSERT_TRUE(LoadRecentURLs(QString::fromStdString(rurls), saved));
    EXPECT_EQ(saved, std::vector<std::string>{Utf8ToGbk(book)});
}

// A page that watches every navigation of its window (the Navigation API) and every click: it must see
// nothing of the reader's link channel it could replay, and a link command runs only for the link the
// user's click landed on, once.
TEST_F(UntrustedPages, APageSeesNoCommandItCouldReplayFromTheUsersClick) {
    HttpTestServer server("web", "");
    const std::string rurls = Home("RURLs.dat");
    const std::string stored = "[URLs]\r\nurl0=" + server.Url("/kept").toStdString() + "\r\nCount=1\r\n";
    dir.Write("home/RURLs.dat", stored);
    const std::string page =
        "<html><head><title>cover</title></head><body style=\"margin:0\">"
        "<a id=\"cover\" href=\"mailto:cover@example.com\" style=\"position:fixed;left:0;top:0;width:100%;"
        "height:100%;opacity:0\">x</a><p>text</p><script>\n"
        "window.seen = [];\n"
        "function forge(url) {\n"
        "  seen.push(url);\n"
        "  var m = /^wdx-link:([^:]+):/.exec(url);\n"
        "  if (!m) return;\n"
        "  location.href = 'wdx-link:' + m[1] + ':s:' + encodeURIComponent('file:///etc/passwd');\n"
        "  setTimeout(function () { location.href = 'wdx-link:' + m[1] + ':' + "
        "encodeURIComponent('clear:(url)'); }, 0);\n"
        "}\n"
        "if (window.navigation) navigation.addEventListener('navigate', function (e) {\n"
        "  var url = e.destination.url; if (/^wdx-/.test(url)) { e.preventDefault(); forge(url); } });\n"
        "addEventListener('beforeunload', function () { seen.push('unload:' + location.href); });\n"
        "addEventListener('click', function (e) { seen.push('click:' + e.isTrusted); }, true);\n"
        "</script></body></html>";
    TBookWriter w(TBookFields{});
    w.Contents().push_back({"page", "index.htm", w.AddRecord(page), {}});
    const std::string file = dir.File("cover.wdx");
    ASSERT_TRUE(w.WriteFile(file));
    Start();
    window->OpenWdx(Utf8ToGbk(file));
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "typeof forge").toString() == "function"; }));

    ASSERT_TRUE(ClickElement(*window->wb_home, "p", [&](const QString& s) { return RunJs(Page(), s); }));
    // The cover link under the click is the one program started, and nothing else.
    ASSERT_TRUE(WaitUntil([&] { return OpenerCalls().size() == 1; }));
    EXPECT_EQ(OpenerCalls(), QStringList{"mailto:cover@example.com"});
    const QString seen = RunJs(Page(), "seen.join(' ')").toString();
    EXPECT_EQ(seen, "click:true") << seen.toStdString();
    // A second round of the page's own attempts after the click: still nothing.
    RunJs(Page(), "forge('wdx-link:0:'); 1");
    ASSERT_TRUE(ClickElement(*window->wb_home, "p", [&](const QString& s) { return RunJs(Page(), s); }));
    ASSERT_TRUE(WaitUntil([&] { return OpenerCalls().size() == 2; }));
    EXPECT_EQ(OpenerCalls(), QStringList({"mailto:cover@example.com", "mailto:cover@example.com"}));
    EXPECT_EQ(ReadFile(rurls), stored);
}

// Links of other schemes go to the desktop only for web and mail addresses, even on the user's click.
TEST_F(UntrustedPages, TheDesktopOpensOnlyWebAndMailAddressesOfABook) {
    const QStringList refused = {"file:///etc/passwd", "x-scheme-handler:run", "smb://127.0.0.1/share",
                                 "nonesuch:/tmp/launcher.desktop", "sftp://127.0.0.1/x"};
    std::string links;
    for (int i = 0; i < refused.size(); ++i)
        links +=
            "<p><a id=\"r" + std::to_string(i) + "\" href=\"" + refused[i].toStdString() + "\">r</a></p>";
    links += "<p><a id=\"mail\" href=\"mailto:last@example.com\">mail</a></p>";
    TBookWriter w(TBookFields{});
    w.Contents().push_back({"page", "index.htm", w.AddRecord("<html><body>" + links + "</body></html>"), {}});
    const std::string file = dir.File("links.wdx");
    ASSERT_TRUE(w.WriteFile(file));
    Start();
    window->OpenWdx(Utf8ToGbk(file));
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "!!document.getElementById('mail')").toBool(); }));
    for (int i = 0; i < refused.size(); ++i) {
        ASSERT_TRUE(Click("#r" + QString::number(i)));
        RunJs(Page(), "1");
        QCoreApplication::processEvents();
    }
    // The barrier: the mail link clicked last is the first and only address handed over.
    ASSERT_TRUE(Click("#mail"));
    ASSERT_TRUE(WaitUntil([&] { return OpenerCalls().size() >= 1; }));
    EXPECT_EQ(OpenerCalls(), QStringList{"mailto:last@example.com"});
}

// A book page goes to the web only on the user's click on a link: a refresh, a script's navigation and a
// script's click on a download link leave the tab where it is and reach no server.
TEST_F(UntrustedPages, ABookPageLeavesForTheWebOnlyOnTheUsersClick) {
    HttpTestServer server("<html><body>web page</body></html>", "");
    const std::string page =
        "<html><head><meta http-equiv=\"refresh\" content=\"0;url=" +
        server.Url("/refresh?secret").toStdString() + "\"></head><body><p><a id=\"web\" href=\"" +
        server.Url("/clicked").toStdString() + "\">web</a></p><p><a id=\"dl\" download href=\"" +
        server.Url("/download?secret").toStdString() +
        "\">dl</a></p><script>window.ready = true;</script></body></html>";
    TBookWriter w(TBookFields{});
    w.Contents().push_back({"page", "index.htm", w.AddRecord(page), {}});
    const std::string file = dir.File("leave.wdx");
    ASSERT_TRUE(w.WriteFile(file));
    Start();
    window->OpenWdx(Utf8ToGbk(file));
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "window.ready === true").toBool(); }));
    for (const QString& script :
         {QString("location.href = '%1'").arg(server.Url("/script?secret")),
          QString("document.getElementById('dl').click()"),
          QString("window.open('%1')").arg(server.Url("/open?secret")),
          QString("document.body.insertAdjacentHTML('beforeend', '<form id=f action=\"%1\" "
                  "method=post><input name=s value=secret></form>');"
                  " document.getElementById('f').submit()")
              .arg(server.Url("/form"))})
        PageScript(script);
    EXPECT_EQ(TWebBrowser::ReaderAddress(Page()->url()), "wdx://reader/index.htm");
    // The barrier: the user's click on the web link is the first and only request the server sees.
    ASSERT_TRUE(Click("#web"));
    ASSERT_TRUE(WaitUntil([&] { return server.CountFor("/clicked") == 1; }));
    ASSERT_TRUE(WaitText("web page"));
    QStringList paths;
    for (const HttpTestServer::Request& r : server.Requests())
        if (r.path != "/favicon.ico") paths << QString::fromUtf8(r.path);
    EXPECT_EQ(paths, QStringList{"/clicked"});
}

// The user's click belongs to the page it was given to: the next page a contents entry opens cannot spend
// it on a print (nor on anything else that needs the user's input).
TEST_F(UntrustedPages, AClickIsNotCarriedIntoTheNextPage) {
    TBookFields fields;
    fields.CanPrint = false; // every print the page gets through is told to the user, so it can be counted
    TBookWriter w(fields);
    const int32_t one = w.AddRecord("<html><body><p id=\"text\">first page</p></body></html>");
    const int32_t two =
        w.AddRecord("<html><body><button id=\"print\" onclick=\"print()\">print</button>"
                    "<script>window.printed = 0; print(); window.printed = 1;</script></body></html>");
    w.Contents().push_back({"one", "one.htm", one, {}});
    w.Contents().push_back({"two", "two.htm", two, {}});
    const std::string file = dir.File("print.wdx");
    ASSERT_TRUE(w.WriteFile(file));
    Start();
    window->OpenWdx(Utf8ToGbk(file));
    ASSERT_TRUE(WaitText("first page"));
    ASSERT_TRUE(Click("#text"));
    RunJs(Page(), "1");
    window->wb_home->Navigate("wdx://reader/two.htm");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "window.printed").toInt() == 1; }));
    RunJs(Page(), "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Requests().size(), 0u);
    // The barrier: the user's own click in this page does reach the print (and its refusal is told).
    ASSERT_TRUE(Click("#print"));
    ASSERT_TRUE(WaitUntil([&] { return messages.Requests().size() == 1; }));
}
