// What a book page, and markup a book puts into the reader's own pages, still tries in the real window:
// frames and workers without an origin, peer connections, markup in file names and titles, and the
// reader's generated pages themselves. A loopback server records whatever reaches it.
#include "WindowFixture.h"
#include "support/HttpTestServer.h"
#include "support/PageInput.h"
#include "support/TestImages.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

using namespace wdx;
using namespace wdx::test;

namespace {

// Writes a one-page book (plus an image and a text record of its own) into `file`.
void WriteBook(const std::string& file, const std::string& page, TBookFields fields = {}) {
    TBookWriter w(fields);
    const int32_t index = w.AddRecord(page);
    const int32_t gif = w.AddRecord(kGif2x1);
    const int32_t own = w.AddRecord("OWN-BOOK-TEXT");
    w.Contents().push_back({"page", "index.htm", index, {}});
    w.Resources() = {{"img\\a.gif", gif}, {"own.txt", own}};
    ASSERT_TRUE(w.WriteFile(file));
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
        ASSERT_TRUE(WaitUntil([&] { return Page()->url().toString() == "wdx://reader/index.htm"; }));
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
        // A data: worker and a blob: worker.
        "var w = new Worker(\"data:text/javascript,fetch('" +
        u +
        "data-worker').finally(function () { postMessage(1); });\");\n"
        "w.onmessage = function () { done.worker = true; };\n"
        "var b = new Worker(URL.createObjectURL(new Blob([\"fetch('" +
        u +
        "blob-worker').finally(function () { postMessage(1); });\"])));\n"
        "b.onmessage = function () { done.blob = true; };\n"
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
    WriteBook(file, page);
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
        "<html><body><script>" + tryIn +
        "\nwindow.tries = [tryIn(window, 'page')];\n"
        "window.addEventListener('message', function (e) { tries.push(String(e.data)); });\n"
        "var d = document.createElement('iframe');\n"
        "d.src = \"data:text/html,<script>" +
        tryIn +
        "; parent.postMessage(tryIn(window, 'data'), '*');</scr\" + \"ipt>\";\n"
        "document.body.appendChild(d);\n"
        "</script></body></html>";
    const std::string file = dir.File("rtc.wdx");
    WriteBook(file, page);
    Start();
    OpenAndWait(file);
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "tries.length").toInt() == 2; }));
    // A blank frame the page reaches into at once, before the reader's scripts run there: its UDP at least.
    const QString blank =
        RunJs(Page(), QString::fromStdString("(function () { var f = document.createElement('iframe');"
                                             " document.body.appendChild(f);"
                                             " var c = new f.contentWindow.RTCPeerConnection({iceServers:"
                                             " [{urls: 'stun:127.0.0.1:" +
                                             std::to_string(udp.localPort()) +
                                             "'}]}); c.createDataChannel('x');"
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
    WriteBook(file, "<html><body>page</body></html>");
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
    WriteBook(file, "<html><body>page</body></html>", fields);
    Start();
    OpenAndWait(file);
    window->act_WDXAttr->trigger();
    ASSERT_TRUE(WaitText(QStringLiteral("文档主题：")));
    EXPECT_TRUE(Text().contains(QString::fromStdString(fields.Title))) << Text().toStdString();
    EXPECT_EQ(RunJs(Page(), "document.querySelectorAll('img, script').length").toInt(), 0);
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(web.Requests().size(), 0);
}
