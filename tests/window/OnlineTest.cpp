// The online channel in the real window: the news answer of a loopback server shows the advertising strip
// and fills the recommended-books tree; the strip's page is kept away from book pages and local files; a
// slow server never holds the window up; the channel can be switched off.
#include "WindowFixture.h"
#include "support/HttpTestServer.h"
#include "support/TestImages.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/NetAdapters.h"
#include "common/PageControl.h"
#include "webview/GbkText.h"
#include "window/LibraryWindow.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fstream>

using namespace wdx;
using namespace wdx::test;

namespace {

using Reply = HttpTestServer::Reply;

Reply News(const std::string& utf8, int delayMs = 0) {
    return Reply::Of(utf8, "Content-Type: text/plain; charset=utf-8\r\n", 200, delayMs);
}

// Caption of each node in tree order with its depth, e.g. "A/0".
QStringList Shape(QTreeWidget* tree) {
    QStringList shape;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        shape << (*it)->text(0) + "/" + QString::number(depth);
    }
    return shape;
}

// A left click on the item, as the user's mouse makes it.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    const QPoint pos = tree->visualItemRect(item).center();
    QWidget* viewport = tree->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
}

class OnlineWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        qunsetenv("WDXREADER3_OFFLINE");
        qputenv("WDXREADER3_SERVER3", server.Url("").toUtf8());
        SetAdapterSource([] { return std::vector<NetAdapter>{}; });
    }
    void TearDown() override {
        WindowFixture::TearDown();
        qunsetenv("WDXREADER3_SERVER3");
        SetAdapterSource(nullptr);
    }
    // Starts the window and waits for its background work (the news worker among it) to start: that waits for
    // the first page.
    Tfm_WDXReader3& StartOnline() {
        Start();
        EXPECT_TRUE(WaitUntil([&] { return window->BackgroundStarted(); }));
        return *window;
    }
    // Starts the window and waits until its worker has ended and its hand-over has been delivered.
    Tfm_WDXReader3& StartAndWaitForNews() {
        StartOnline();
        QPointer<TGetUpdater> worker = window->OnlineWorker();
        EXPECT_TRUE(WaitUntil([&] { return worker.isNull(); }));
        QCoreApplication::processEvents();
        return *window;
    }
    QString StripText() {
        return WaitUntil([&] { return !Text(window->wb_AdSense).isEmpty(); }) ? Text(window->wb_AdSense) : "";
    }

    HttpTestServer server;
};

const char kChain[] =
    "<!-- 1 -->\r\n[[ZareVirEve\r\n[[DATA<a id=\"ad\" href=\"#\">广告文字</a>]]\r\n[[FRESS\r\n"
    "<item><id>1</id><title>甲</title><link>L1</link></item>\r\n"
    "<item><id>2</id><pid>1</pid><title>乙</title></item>\r\n"
    "<item><id>3</id><pid>2</pid><title>丙</title></item>\r\n]]\r\n";

TEST_F(OnlineWindowTest, NewsShowsTheStripAndFillsTheTree) {
    server.Route("/wdx", News(kChain));
    Tfm_WDXReader3& w = Start();
    EXPECT_EQ(Shape(w.tv_Ebooks), QStringList({"WDXReader/0", "资源分享/0"})) << "the defaults come first";
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_ad->isVisible() && w.tv_Ebooks->topLevelItemCount() == 1; }));
    EXPECT_EQ(Shape(w.tv_Ebooks), QStringList({"甲/0", "乙/1", "丙/2"}));
    EXPECT_EQ(w.RecommendationOf(w.tv_Ebooks->topLevelItem(0))->Link, "L1");
    EXPECT_EQ(StripText(), "广告文字");
    EXPECT_EQ(RunJs(Page(w.wb_AdSense), "document.body.getAttribute('bgcolor')").toString(), "#A6CAF0");
    EXPECT_EQ(RunJs(Page(w.wb_AdSense), "document.title").toString(), "adSense");
    // WDX_ONLINE_SHOT names a file for a picture of the window as the user sees it.
    if (const QString shot = qEnvironmentVariable("WDX_ONLINE_SHOT"); !shot.isEmpty()) {
        w.act_NavTree->trigger();
        w.pgc_navTree->setCurrentWidget(w.tbs_EbookNav);
        w.tv_Ebooks->expandAll();
        WaitUntil([] { return false; }, 1500);
        EXPECT_TRUE(w.grab().save(shot));
    }
}

TEST_F(OnlineWindowTest, ReversedOrderAndAnEmptyItem) {
    server.Route("/wdx", News("<!-- TRUE -->\r\n[[ZareVirEve\r\n[[FRESS"
                              "<item><id>3</id><pid>2</pid><title>丙</title></item>"
                              "<item><id>2</id><pid>1</pid><title>乙</title></item>"
                              "<item><id>1</id><title>甲</title></item>"
                              "<item></item><item><title>丁</title></item>]]"));
    Tfm_WDXReader3& w = StartAndWaitForNews();
    EXPECT_EQ(Shape(w.tv_Ebooks), QStringList({"丙/0", "乙/0", "甲/0"}));
    EXPECT_TRUE(w.pnl_ad->isVisible()) << "no [[DATA: the strip shows an empty body";
}

TEST_F(OnlineWindowTest, SwitchOffAndEmptyBlockKeepTheDefaults) {
    server.Route("/wdx", News("<!-- no -->\r\n[[ZareVirEve\r\n[[DATA<b>ad</b>]]\r\n[[FRESS]]"));
    Tfm_WDXReader3& w = StartAndWaitForNews();
    EXPECT_EQ(server.CountPath("/wdx"), 1);
    EXPECT_FALSE(w.pnl_ad->isVisible());
    EXPECT_EQ(Shape(w.tv_Ebooks), QStringList({"WDXReader/0", "资源分享/0"}));
}

TEST_F(OnlineWindowTest, ClickOnAnEntryOpensItsLinkInTheActiveTab) {
    const std::string link = server.Url("/book.html").toStdString();
    server.Route("/wdx",
                 News("<!-- 0 -->\r\n[[ZareVirEve\r\n[[FRESS<item><id>1</id><title>无链接</title></item>"
                      "<item><id>2</id><title>书</title><link>" +
                      link + "</link></item>]]"));
    Tfm_WDXReader3& w = StartAndWaitForNews();
    w.act_NavTree->trigger(); // the side bar starts hidden
    w.pgc_navTree->setCurrentWidget(w.tbs_EbookNav);
    ASSERT_EQ(w.tv_Ebooks->topLevelItemCount(), 2);
    auto click = [&](QTreeWidgetItem* item) { ClickItem(w.tv_Ebooks, item); };
    click(w.tv_Ebooks->topLevelItem(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.wb_home->LocationURL(), "about:blank") << "an entry without a link does nothing";
    click(w.tv_Ebooks->topLevelItem(1));
    EXPECT_TRUE(WaitUntil([&] { return w.wb_home->LocationURL() == link; })) << w.wb_home->LocationURL();
    EXPECT_TRUE(WaitUntil([&] { return server.CountFor("/book.html") == 1; }));
}

TEST_F(OnlineWindowTest, StripPageCannotReadBookPagesOrLocalFiles) {
    server.Route("/wdx", News("<!-- 1 -->\r\n[[ZareVirEve\r\n[[DATA<span>ad</span>]]"));
    Tfm_WDXReader3& w = StartAndWaitForNews();
    ASSERT_EQ(StripText(), "ad");
    const std::string gif = dir.Write("pic.gif", kGif2x1);
    // Each probe reports "read" or "blocked" into window.__probe.
    const QString probe = QStringLiteral(R"JS(
      window.__probe = null;
      (async () => {
        const r = {};
        try { await fetch('wdx://reader/index.htm', {mode: 'no-cors'}); r.wdx = 'read'; }
        catch (e) { r.wdx = 'blocked'; }
        r.img = await new Promise(done => {
          const i = new Image();
          i.onload = () => done('read');
          i.onerror = () => done('blocked');
          i.src = %1;
        });
        try { await navigator.clipboard.readText(); r.clip = 'read'; } catch (e) { r.clip = 'blocked'; }
        r.open = window.open('about:blank') ? 'opened' : 'refused';
        window.__probe = JSON.stringify(r);
      })();
      0)JS")
                              .arg("'" + QUrl::fromLocalFile(QString::fromStdString(gif)).toString() + "'");
    auto run = [&](TWebBrowser* browser) {
        RunJs(Page(browser), probe);
        EXPECT_TRUE(WaitUntil([&] { return !RunJs(Page(browser), "window.__probe").isNull(); }));
        return RunJs(Page(browser), "window.__probe").toString();
    };
    const QString strip = run(w.wb_AdSense);
    EXPECT_EQ(strip, R"({"wdx":"blocked","img":"blocked","clip":"blocked","open":"refused"})");
    // The same probe on a local page in the home tab loads the local picture: the probe can tell.
    const std::string control = "file://" + dir.Write("control.html", "<html><body>control</body></html>");
    w.wb_home->Navigate(control);
    ASSERT_TRUE(WaitUntil([&] { return w.wb_home->LocationURL() == control && !w.wb_home->Busy(); }));
    const QString home = run(w.wb_home);
    EXPECT_TRUE(home.contains(R"("img":"read")")) << home.toStdString();
    std::printf("strip: %s\nhome:  %s\n", qPrintable(strip), qPrintable(home));
}

TEST_F(OnlineWindowTest, StripNavigatesOnlyToWebPages) {
    server.Route("/wdx", News("<!-- 1 -->\r\n[[ZareVirEve\r\n[[DATA<span>ad</span>]]"));
    Tfm_WDXReader3& w = StartAndWaitForNews();
    ASSERT_EQ(StripText(), "ad");
    bool cancel = false;
    for (const char* address : {"wdx://reader/index.htm", "file:///etc/hostname", "open://|/tmp/a.wdx|"}) {
        cancel = false;
        w.wb_AdSense->OnBeforeNavigate(*w.wb_AdSense, address, cancel);
        EXPECT_TRUE(cancel) << address;
    }
    cancel = true;
    w.wb_AdSense->OnBeforeNavigate(*w.wb_AdSense, server.Url("/ad").toStdString(), cancel);
    EXPECT_FALSE(cancel);
}

TEST_F(OnlineWindowTest, SlowServerNeverHoldsTheWindow) {
    server.Route("/wdx", News("<!-- 1 -->\r\n[[ZareVirEve", 10000));
    Tfm_WDXReader3& w = StartOnline();
    QPointer<TGetUpdater> worker = w.OnlineWorker();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(WaitUntil([&] { return server.CountPath("/wdx") == 1; }));
    // A queued call runs while the worker still waits for the answer.
    bool ran = false;
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(
        &w, [&] { ran = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return ran; }));
    const qint64 latency = timer.elapsed();
    EXPECT_FALSE(worker.isNull()) << "the answer was still outstanding";
    // Closing the window stops the worker at once; it never waits for the server.
    timer.restart();
    window.reset();
    const qint64 closing = timer.elapsed();
    EXPECT_TRUE(worker.isNull());
    std::printf("queued call ran after %lld ms; window destroyed in %lld ms\n",
                static_cast<long long>(latency), static_cast<long long>(closing));
    // The server never answers: waits of its time-out (30 s) would show here. Generous bounds for a loaded
    // machine.
    EXPECT_LT(latency, 3000);
    EXPECT_LT(closing, 5000);
}

TEST_F(OnlineWindowTest, OfflineSendsNothing) {
    qputenv("WDXREADER3_OFFLINE", "1");
    Tfm_WDXReader3& w = StartOnline();
    EXPECT_EQ(w.OnlineWorker(), nullptr);
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(server.Requests().size(), 0);
    EXPECT_EQ(Shape(w.tv_Ebooks), QStringList({"WDXReader/0", "资源分享/0"}));
}

TEST_F(OnlineWindowTest, OnlineSettingOffSendsNothing) {
    SetProgramSettingsKey("Software\\WDXReader3");
    Tfm_BaseForm settings;
    ASSERT_TRUE(settings.WriteSettingInteger("Online", 0));
    Tfm_WDXReader3& w = StartOnline();
    EXPECT_EQ(w.OnlineWorker(), nullptr);
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(server.Requests().size(), 0);
}

TEST_F(OnlineWindowTest, OnlyWebLinksOfTheTreeAreFollowed) {
    // A book the server would have the reader open, and a book history the server would have it clear.
    const std::string book = dir.File("chosen.wdx");
    { std::ofstream(book) << "not even a book"; }
    const std::string js = "javascript:fetch('" + server.Url("/js").toStdString() + "');void 0";
    const std::string data =
        "data:text/html,<script>fetch('" + server.Url("/data").toStdString() + "')</script>";
    const std::string web = server.Url("/web.html").toStdString();
    const std::string hostile[] = {js, "file:///etc/passwd", "clear:(wdx)", "open://|" + book + "|", data};
    std::string items;
    int id = 1;
    for (const std::string& link : hostile)
        items +=
            "<item><id>" + std::to_string(id++) + "</id><title>t</title><link>" + link + "</link></item>";
    items += "<item><id>9</id><title>web</title><link>" + web + "</link></item>";
    server.Route("/wdx", News("<!-- 0 -->\r\n[[ZareVirEve\r\n[[FRESS" + items + "]]"));
    Tfm_WDXReader3& w = StartAndWaitForNews();
    w.AddAddress("/books/kept.wdx");
    w.act_NavTree->trigger();
    w.pgc_navTree->setCurrentWidget(w.tbs_EbookNav);
    ASSERT_EQ(w.tv_Ebooks->topLevelItemCount(), 6);
    const qsizetype newsRequests = server.Requests().size();
    for (int i = 0; i < 5; ++i)
        ClickItem(w.tv_Ebooks, w.tv_Ebooks->topLevelItem(i));
    // A web link is followed as before; clicked last, its page is the barrier the others had to pass.
    ClickItem(w.tv_Ebooks, w.tv_Ebooks->topLevelItem(5));
    ASSERT_TRUE(WaitUntil([&] { return server.CountFor("/web.html") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return w.wb_home->LocationURL() == web; }));
    EXPECT_EQ(w.Server().Book(), nullptr);
    // The web page itself enters the history once its completion has come (a race with this check); the book
    // history stays, and nothing the other links named is added.
    std::vector<std::string> history = w.AddressItems();
    std::erase(history, web);
    EXPECT_EQ(history, std::vector<std::string>{"/books/kept.wdx"}) << "the book history stays";
    EXPECT_FALSE(Text().contains("root:")) << "no local file shown";
    EXPECT_EQ(server.CountFor("/js"), 0);
    EXPECT_EQ(server.CountFor("/data"), 0);
    EXPECT_GE(server.Requests().size(), newsRequests + 1);
}

TEST_F(OnlineWindowTest, BackgroundWorkWaitsForTheFirstPageUnlessAskedFor) {
    // The news, the library's list and the book's index start once the first page is there: at start-up they
    // would take a core from the engine's processes. A user who asks for the library first gets it at once.
    server.Route("/wdx", News(kChain));
    TBookFields fields;
    fields.Title = "first";
    TBookWriter writer(fields);
    writer.Contents().push_back(
        {"first", "p.htm", writer.AddRecord("<html><body>FirstPage</body></html>"), {}});
    const std::string book = dir.Write("first.wdx", writer.Build());
    Tfm_WDXReader3& w = Start({QString::fromStdString(book)});
    EXPECT_EQ(w.OnlineWorker(), nullptr);
    EXPECT_FALSE(w.fm_Library->Loaded());
    ASSERT_TRUE(WaitText("FirstPage"));
    EXPECT_TRUE(WaitUntil([&] { return server.CountPath("/wdx") == 1 && w.fm_Library->Loaded(); }));
    window.reset();

    Tfm_WDXReader3& asked = Start();
    ASSERT_EQ(asked.OnlineWorker(), nullptr);
    asked.act_Library->trigger();
    EXPECT_NE(asked.OnlineWorker(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return asked.fm_Library->Loaded(); }));
    asked.fm_Library->hide();
}

} // namespace
