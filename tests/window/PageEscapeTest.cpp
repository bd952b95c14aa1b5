// What a book page, and markup a book puts into the reader's own pages, still tries in the real window:
// frames and workers without an origin, peer connections, markup in file names and titles, and the
// reader's generated pages themselves. A loopback server records whatever reaches it.
#include "WindowFixture.h"
#include "support/HttpTestServer.h"
#include "support/PageInput.h"
#include "support/TestImages.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

using namespace wdx;
using namespace wdx::test;

namespace {

// Writes a one-page book (plus an image and a text record of its own) into `file`.
void WriteEscapeBook(const std::string& file, const std::string& page, TBookFields fields = {}) {
    TBookWriter w(fields);
    const int32_t index = w.AddRecord(page);
    const int32_t gif = w.AddRecord(kGif2x1);
    const int32_t own = w.AddRecord("OWN-BOOK-TEXT");
    w.Contents().push_back({"page", "index.htm", index, {}});
    w.Resources() = {{"img\\a.gif", gif}, {"own.txt", own}};
    ASSERT_TRUE(w.WriteFile(file));
}

// The text as a script's string literal.
std::string JsText(const std::string& text) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// A script text that makes `url` from character codes: it holds no "/" and no quote, so it fits a file name.
std::string CharCodes(const QString& url) {
    std::string codes;
    for (const QChar c : url)
        codes += (codes.empty() ? "" : ",") + std::to_string(c.unicode());
    return "String.fromCharCode(" + codes + ")";
}

} // namespace

class PageEscapes : public WindowFixture {
protected:
    void OpenAndWait(const std::string& file) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
        ASSERT_TRUE(
            WaitUntil([&] { return TWebBrowser::ReaderAddress(Page()->url()) == "wdx://reader/index.htm"; }));
    }
    HttpTestServer web{"WEB", "Access-Control-Allow-Origin: *\r\n"};
};

TEST_F(PageEscapes, FramesAndWorkersOfABookPageReachOnlyTheBook) {
    const std::string u = web.Url("/").toStdString();
    // Each way out reports to the page when its attempt has settled, whatever its outcome.
    const std::string page =
        "<html><body><img id=\"own\" src=\"img/a.gif\"><script>\n"
        "window.done = {};\n"
        "window.addEventListener('message', function (e) { done[String(e.data)] = true; });\n"
        // A data: frame that is handed the page's text and posts it out, fetches and loads an image.
        "var d = document.createElement('iframe');\n"
        "d.src = \"data:text/html,<script>onmessage = function (e) { Promise.allSettled([fetch('" +
        u + "data-post', {method: 'POST', body: e.data}), fetch('" + u +
        "data-fetch'), new Promise(function (r) { var i = new Image(); i.onload = i.onerror = r; i.src = '" +
        u +
        "data-img'; })]).then(function () { parent.postMessage('data', '*'); }); };</scr\" + \"ipt>\";\n"
        "d.onload = function () { d.contentWindow.postMessage(document.body.innerText, '*'); };\n"
        "document.body.appendChild(d);\n"
        // A sandboxed srcdoc frame.
        "var s = document.createElement('iframe'); s.sandbox = 'allow-scripts';\n"
        "s.srcdoc = \"<script>fetch('" +
        u +
        "srcdoc').finally(function () { parent.postMessage('srcdoc', '*'); });</scr\" + \"ipt>\";\n"
        "document.body.appendChild(s);\n"
        // A data: worker and a blob: worker: refused at once, or run and reaching nothing.
        "try { var w = new Worker(\"data:text/javascript,fetch('" +
        u +
        "data-worker').finally(function () { postMessage(1); });\");\n"
        " w.onmessage = function () { done.worker = true; }; w.onerror = function () { done.worker = "
        "'refused'; };\n"
        "} catch (e) { done.worker = 'refused'; }\n"
        "try { var b = new Worker(URL.createObjectURL(new Blob([\"fetch('" +
        u +
        "blob-worker').finally(function () { postMessage(1); });\"])));\n"
        " b.onmessage = function () { done.blob = true; }; b.onerror = function () { done.blob = 'refused'; "
        "};\n"
        "} catch (e) { done.blob = 'refused'; }\n"
        // A blank frame the page reaches into.
        "var f = document.createElement('iframe'); document.body.appendChild(f);\n"
        "f.contentWindow.fetch('" +
        u +
        "blank-frame').finally(function () { done.blank = true; });\n"
        // The book's own record, as before.
        "var x = new XMLHttpRequest(); x.open('GET', 'own.txt', false); x.send(); window.own = "
        "x.responseText;\n"
        "</script></body></html>";
    const std::string file = dir.File("frames.wdx");
    WriteEscapeBook(file, page);
    Start();
    OpenAndWait(file);
    ASSERT_TRUE(WaitUntil([&] {
        return RunJs(Page(),
                     "['data','srcdoc','worker','blob','blank'].every(function (k) { return done[k]; })")
            .toBool();
    })) << RunJs(Page(), "JSON.stringify(done)").toString().toStdString();
    QStringList reached;
    for (const HttpTestServer::Request& r : web.Requests())
        reached << QString::fromUtf8(r.path);
    EXPECT_TRUE(reached.isEmpty()) << reached.join(' ').toStdString();
    // The page's own image and record still load.
    EXPECT_EQ(RunJs(Page(), "window.own").toString(), "OWN-BOOK-TEXT");
    EXPECT_TRUE(
        WaitUntil([&] { return RunJs(Page(), "document.getElementById('own').naturalWidth").toInt() == 2; }));
}

TEST_F(PageEscapes, PeerConnectionsSendNothing) {
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            udp.receiveDatagram();
            ++datagrams;
        }
    });
    QTcpServer relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&relay, &QTcpServer::newConnection, [&] {
        while (relay.nextPendingConnection())
            ++connections;
    });
    const std::string servers = "{iceServers: [{urls: 'stun:127.0.0.1:" + std::to_string(udp.localPort()) +
                                "'}, {urls: 'turn:127.0.0.1:" + std::to_string(relay.serverPort()) +
                                "?transport=tcp', username: 'u', credential: 'c'}]}";
    // Tries a connection with the window's constructor, if it has one, and says how it went.
    const std::string tryIn = "function tryIn(W, tag) { try { var pc = new W.RTCPeerConnection(" + servers +
                              "); pc.createDataChannel('x'); pc.createOffer().then(function (o) {"
                              " return pc.setLocalDescription(o); }); return tag + ':made'; }"
                              " catch (e) { return tag + ':' + e.name; } }";
    const std::string page =
        "<html><head><script>" + tryIn +
        "\nwindow.tries = [];</script></head><body>"
        // A frame of the markup, reached by index when it loads and from the next script.
        "<iframe src=\"about:blank\" onload=\"tries.push(tryIn(window[0], 'onload'))\"></iframe><script>\n"
        "tries.push(tryIn(window, 'page'));\n"
        "window.addEventListener('message', function (e) { tries.push(String(e.data)); });\n"
        "tries.push(tryIn(window[0], 'static'));\n"
        // One rewritten with document.open().
        "var w = document.createElement('iframe'); document.body.appendChild(w);\n"
        "w.contentDocument.open(); w.contentDocument.write('<p>x</p>'); w.contentDocument.close();\n"
        "tries.push(tryIn(window[1], 'written'));\n"
        "var d = document.createElement('iframe');\n"
        "d.src = \"data:text/html,<script>" +
        tryIn +
        "; parent.postMessage(tryIn(window, 'data'), '*');</scr\" + \"ipt>\";\n"
        "document.body.appendChild(d);\n"
        "</script></body></html>";
    const std::string file = dir.File("rtc.wdx");
    WriteEscapeBook(file, page);
    Start();
    OpenAndWait(file);
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "tries.length").toInt() >= 5; }))
        << RunJs(Page(), "tries.join(' ')").toString().toStdString();
    // A blank frame the page reaches into at once, before the reader's scripts could run there.
    const QString blank =
        RunJs(Page(), QString::fromStdString("(function () { var f = document.createElement('iframe');"
                                             " document.body.appendChild(f);"
                                             " var c = new f.contentWindow.RTCPeerConnection(" +
                                             servers +
                                             "); c.createDataChannel('x');"
                                             " c.createOffer().then(function (o) {"
                                             " return c.setLocalDescription(o); }); return 'made'; })()"))
            .toString();
    // Gathering starts at once and STUN asks within milliseconds; give it ample time to try.
    WaitUntil([] { return false; }, 2000);
    const QString tries = RunJs(Page(), "tries.join(' ')").toString();
    EXPECT_FALSE(tries.contains(":made")) << tries.toStdString();
    EXPECT_EQ(datagrams, 0) << "blank frame: " << blank.toStdString();
    EXPECT_EQ(connections, 0);
}

TEST_F(PageEscapes, MarkupInAFileNameStaysTextOnTheHomePage) {
    const std::string name =
        "x\"><img id=\"bad\" src=x onerror=fetch(" + CharCodes(web.Url("/name")) + ")>.wdx";
    const std::string file = dir.File(name);
    WriteEscapeBook(file, "<html><body>page</body></html>");
    Start();
    OpenAndWait(file);
    window->ShowHomePage();
    ASSERT_TRUE(WaitText(QString::fromStdString(name).left(20)));
    EXPECT_EQ(RunJs(Page(), "document.querySelectorAll('img').length").toInt(), 0);
    // The link still carries the whole path.
    EXPECT_EQ(RunJs(Page(), "document.querySelector('a[href^=\"open://\"]').getAttribute('href')").toString(),
              "open://|" + QString::fromStdString(file) + "|");
    // A script in the reader's own page reaches no web address either.
    RunJs(Page(), "fetch('" + web.Url("/home-script") + "').catch(function () {}); (new Image()).src = '" +
                      web.Url("/home-image") + "'; 1");
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(web.Requests().size(), 0);
}

TEST_F(PageEscapes, MarkupInTheTitleStaysTextOnThePropertiesPage) {
    TBookFields fields;
    fields.Title = "<img id=\"bad\" src=x onerror=\"fetch('" + web.Url("/title").toStdString() + "')\">";
    fields.Remark = "<script>fetch('" + web.Url("/remark").toStdString() + "')</script>";
    const std::string file = dir.File("title.wdx");
    WriteEscapeBook(file, "<html><body>page</body></html>", fields);
    Start();
    OpenAndWait(file);
    window->act_WDXAttr->trigger();
    ASSERT_TRUE(WaitText(QStringLiteral("文档主题：")));
    EXPECT_TRUE(Text().contains(QString::fromStdString(fields.Title))) << Text().toStdString();
    EXPECT_EQ(RunJs(Page(), "document.querySelectorAll('img, script').length").toInt(), 0);
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(web.Requests().size(), 0);
}

// Channels the request filter never sees: WebTransport (QUIC over UDP) and shared workers made from data:
// and blob: scripts, from the page and from a blank frame it reaches into.
TEST_F(PageEscapes, WebTransportAndSharedWorkersReachNothing) {
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            udp.receiveDatagram();
            ++datagrams;
        }
    });
    const std::string quic = "https://127.0.0.1:" + std::to_string(udp.localPort()) + "/wt";
    const std::string u = web.Url("/").toStdString();
    const std::string ws = "ws" + u.substr(4);
    // What a shared worker tries: a fetch and a web socket; it reports when both have settled.
    const std::string worker = "onconnect = function (e) { var port = e.ports[0]; var n = 0;"
                               " function done() { if (++n === 2) port.postMessage(1); }"
                               " fetch('" +
                               u +
                               "worker-fetch').then(done, done);"
                               " try { var s = new WebSocket('" +
                               ws +
                               "worker-ws'); s.onopen = s.onerror = done; }"
                               " catch (x) { done(); } };";
    const std::string page =
        "<html><body><script>\n"
        "window.tries = {};\n"
        "function transport(W, tag) { try { var t = new W.WebTransport('" +
        quic +
        "'); tries[tag] = 'made'; t.ready.then(function () { tries[tag] = 'open'; },"
        " function () { tries[tag] = 'failed'; }); } catch (e) { tries[tag] = e.name; } }\n"
        "function shared(W, url, tag) { try { var w = new W.SharedWorker(url); tries[tag] = 'made';"
        " w.port.onmessage = function () { tries[tag] = 'ran'; }; w.onerror = function () { tries[tag] = "
        "'failed'; };"
        " } catch (e) { tries[tag] = e.name; } }\n"
        "transport(window, 'page');\n"
        "var f = document.createElement('iframe'); document.body.appendChild(f);\n"
        "transport(f.contentWindow, 'frame');\n"
        "shared(window, 'data:text/javascript,' + encodeURIComponent(" +
        JsText(worker) +
        "), 'data');\n"
        "shared(window, URL.createObjectURL(new Blob([" +
        JsText(worker) +
        "])), 'blob');\n"
        "shared(f.contentWindow, 'data:text/javascript,1', 'frameShared');\n"
        "</script></body></html>";
    const std::string file = dir.File("transport.wdx");
    WriteEscapeBook(file, page);
    Start();
    OpenAndWait(file);
    // Every attempt settles: refused at once, or failed; none runs or opens.
    ASSERT_TRUE(WaitUntil([&] {
        return RunJs(Page(), "['page','frame','data','blob','frameShared'].every(function (k) {"
                             " return tries[k] && tries[k] !== 'made'; })")
            .toBool();
    })) << RunJs(Page(), "JSON.stringify(tries)").toString().toStdString();
    const QString tries = RunJs(Page(), "JSON.stringify(tries)").toString();
    EXPECT_FALSE(tries.contains("open") || tries.contains("ran")) << tries.toStdString();
    EXPECT_EQ(datagrams, 0);
    EXPECT_EQ(web.Requests().size(), 0);
}

// Every book has its own origin: a page of one book left in a tab never reads another book's pages, not
// even one opened later with a password, nor its storage; once its book is closed it reads nothing of it
// either, and the tab says the book is closed.
TEST_F(PageEscapes, ABooksPagesReachOnlyThatBook) {
    const std::string a = dir.File("a.wdx");
    WriteEscapeBook(
        a, "<html><body><p>A-PAGE</p><script>\n"
           "localStorage.setItem('k', 'A-STORED');\n"
           "window.got = [];\n"
           "function read(url) { try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send();"
           " got.push(x.status + ':' + x.responseText); } catch (e) { got.push('refused'); } }\n"
           "setInterval(function () { read('wdx://reader/index.htm'); read('index.htm'); read('own.txt'); "
           "}, 50);\n"
           "</script></body></html>");
    const std::string b = dir.File("b.wdx");
    TBookFields fields;
    fields.Password = "pw";
    WriteEscapeBook(
        b,
        "<html><body><p>B-SECRET-PAGE</p><script>window.store = String(localStorage.getItem('k'));"
        "</script></body></html>",
        fields);
    Start();
    OpenAndWait(a);
    TWebBrowser* tab = window->NewBrowserTab();
    tab->Navigate("wdx://reader/index.htm");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(tab), "window.got && got.length > 3").toBool(); }));
    EXPECT_TRUE(RunJs(Page(tab), "got.join(' ')").toString().contains("OWN-BOOK-TEXT"));
    window->pgc_Main->setCurrentIndex(0);

    password = QStringLiteral("pw");
    window->OpenWdx(Utf8ToGbk(b));
    ASSERT_TRUE(WaitText("B-SECRET-PAGE"));
    EXPECT_EQ(RunJs(Page(), "window.store").toString(), "null");
    // The page of book A goes on asking for a while after book B is open: its answers after that moment.
    const int seen = RunJs(Page(tab), "got.length").toInt();
    // (A page behind other tabs may have its timers slowed: the wait is generous.)
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(tab), "got.length").toInt() > seen + 12; }, 60000))
        << seen << " " << RunJs(Page(tab), "got.length").toInt() << " "
        << TWebBrowser::ReaderAddress(Page(tab)->url()).toStdString() << " "
        << Text(tab).left(100).toStdString();
    const QString after = RunJs(Page(tab), QString("got.slice(%1).join(' ')").arg(seen)).toString();
    EXPECT_FALSE(after.contains("B-SECRET")) << after.left(400).toStdString();
    EXPECT_FALSE(after.contains("OWN-BOOK-TEXT")) << "a closed book still served";
    // Reloaded, the tab says its book is closed, and mixes nothing of book B into its caption.
    tab->Refresh();
    ASSERT_TRUE(WaitText(QStringLiteral("此书已关闭"), tab));
    EXPECT_FALSE(Text(tab).contains("B-SECRET"));
    EXPECT_EQ(window->pgc_Main->tabText(window->pgc_Main->indexOf(tab->parentWidget())),
              QStringLiteral("此书已关闭"));
    // What the user sees (build-test/screenshots/closed-book-tab.png).
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    window->pgc_Main->setCurrentWidget(tab->parentWidget());
    WaitUntil([] { return false; }, 300);
    window->grab().save(WDX_BINARY_DIR "/screenshots/closed-book-tab.png");
    // Its link, clicked by the user, opens book A again at that page.
    window->pgc_Main->setCurrentWidget(tab->parentWidget());
    ASSERT_TRUE(ClickElement(*tab, "a", [&](const QString& js) { return RunJs(Page(tab), js); }));
    ASSERT_TRUE(WaitText("A-PAGE", tab));
    EXPECT_EQ(window->Server().Book()->FileName(), Utf8ToGbk(a));
    EXPECT_EQ(TWebBrowser::ReaderAddress(Page(tab)->url()), "wdx://reader/index.htm");
}
