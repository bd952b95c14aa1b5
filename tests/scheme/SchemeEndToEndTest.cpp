// Book pages served through the wdx scheme into the real browser engine.
#include "book/BookOrigin.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "common/AnsiCodec.h"
#include "support/EngineWait.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

// The tests below expect this image to load with a natural width of 2.
const std::string& kGif = kGif2x1;

// Titles, paths and page text inside a book are GBK bytes, so UTF-8 literals are converted before
// they are packed.
std::string Gbk(const char* utf8) {
    return Utf8ToGbk(utf8);
}

// The site: a GBK index page with a style sheet, a script and a link; a sub-folder page using ../img/a.gif.
std::unique_ptr<TWDXManage> PackSite(const TempDir& dir, const std::string& password) {
    // The password from the test parameter is set here, and the same value is given back when the
    // book is opened below.
    TBookFields f;
    f.Title = Gbk("测试书");
    f.Password = password;
    TBookWriter w(f);
    // The page declares gb2312. The engine reports that label as GBK, which the test checks
    // through document.characterSet.
    const int32_t index =
        w.AddRecord(Gbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                        "<title>中文标题</title><link rel=\"stylesheet\" href=\"css/style.css\"><script "
                        "src=\"js/app.js\"></script>"
                        "</head><body><p id=\"t\">正文：你好，世界</p><img id=\"i\" src=\"img/a.gif\">"
                        "<a id=\"next\" href=\"sub/two.htm\">下一页</a></body></html>"));
    const int32_t two = w.AddRecord(Gbk("<html><head><title>第二页</title></head><body><img id=\"up\" "
                                        "src=\"../img/a.gif\"><p>第二页内容</p></body></html>"));
    const int32_t css = w.AddRecord("#t { color: rgb(255, 0, 0); }");
    const int32_t js = w.AddRecord("window.scriptRan = 42;");
    const int32_t gif = w.AddRecord(kGif);
    // The second page is a child of the index node. Its path uses a backslash, but the page links
    // to it as "sub/two.htm".
    w.Contents().push_back({Gbk("首页"), "index.htm", index, {{Gbk("第二页"), "sub\\two.htm", two, {}}}});
    // Resources are keyed by backslash paths. The index page requests them by relative
    // forward-slash URLs.
    w.Resources() = {{"css\\style.css", css}, {"js\\app.js", js}, {"img\\a.gif", gif}};
    auto book = std::make_unique<TWDXManage>(dir.Write("site.wdx", w.Build()));
    // The open callback fills in the password. With the empty parameter it supplies an empty one.
    book->Open([&](TWDXManage&, std::string& p) { p = password; });
    return book;
}

// Each test runs twice: once with an empty password and once with a GBK one.
class SchemeEndToEnd : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(SchemeEndToEnd, BookSiteRendersInTheEngine) {
    TempDir dir;
    Tdm_wdxServer server;
    std::vector<std::string> served;
    // Records the title of each contents node the server hands out, as UTF-8. After the first load
    // only the index title is expected, so the style sheet, script and image add no entries.
    server.OnNodeServed = [&](TContentItem* item) { served.push_back(GbkToUtf8(item->Node->Text)); };
    server.SetBook(PackSite(dir, GetParam()));
    std::string contents;
    // Record 1 is read as the contents description and loaded before any page is requested.
    ASSERT_TRUE(server.Book()->ReadDataByString(1, contents));
    TContentsModel model;
    server.LoadContents(contents, model);

    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    QWebEnginePage* page = view.page();
    ASSERT_TRUE(LoadAndWait(page, QUrl("wdx://reader/index.htm")));
    EXPECT_EQ(page->title(), QString::fromUtf8("中文标题"));
    EXPECT_EQ(RunJs(page, "document.getElementById('t').textContent").toString(),
              QString::fromUtf8("正文：你好，世界"));
    EXPECT_EQ(RunJs(page, "document.characterSet").toString().toLower(), "gbk");
    EXPECT_TRUE(WaitUntil([&] { return RunJs(page, "document.getElementById('i').complete").toBool(); }));
    EXPECT_EQ(RunJs(page, "document.getElementById('i').naturalWidth").toInt(), 2);
    EXPECT_EQ(RunJs(page, "getComputedStyle(document.getElementById('t')).color").toString(),
              "rgb(255, 0, 0)");
    EXPECT_EQ(RunJs(page, "window.scriptRan").toInt(), 42);
    EXPECT_EQ(served, (std::vector<std::string>{"首页"}));

    // Following the link serves the second page, whose image is one folder up.
    bool loaded = false;
    // The handler is connected before the click so the load is not missed. It is disconnected
    // afterwards so later loads do not write into `loaded`.
    auto c = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    RunJs(page, "document.getElementById('next').click()");
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    QObject::disconnect(c);
    // The engine's URL carries the book's origin. FromEngine turns it back into the reader's
    // address.
    EXPECT_EQ(BookOrigins().FromEngine(page->url().toString().toStdString()), "wdx://reader/sub/two.htm");
    EXPECT_EQ(page->title(), QString::fromUtf8("第二页"));
    // The image may finish after loadFinished, so this polls. "../img/a.gif" from sub/ resolves to
    // img/a.gif.
    EXPECT_TRUE(
        WaitUntil([&] { return RunJs(page, "document.getElementById('up').naturalWidth").toInt() == 2; }));
    EXPECT_EQ(served, (std::vector<std::string>{"首页", "第二页"}));

    // An unknown path shows the not-found page.
    ASSERT_TRUE(LoadAndWait(page, QUrl("wdx://reader/missing.htm")));
    // The not-found page carries the marker once and shows no body text.
    EXPECT_EQ(RunJs(page, "document.documentElement.outerHTML").toString().count("NODOC"), 1);
    EXPECT_EQ(RunJs(page, "document.body.textContent").toString(), "");
}

// The name generator turns the empty password into "NoPassword" and any other value into
// "Protected".
INSTANTIATE_TEST_SUITE_P(Password, SchemeEndToEnd, ::testing::Values(std::string(), Utf8ToGbk("密码")),
                         [](const auto& info) { return info.param.empty() ? "NoPassword" : "Protected"; });

TEST(SchemeEndToEnd, PagesWithChineseFileNames) {
    TempDir dir;
    Tdm_wdxServer server;
    TBookWriter w(TBookFields{});
    // Both the folder and the file name are Chinese, with a backslash separator, as stored in the
    // book.
    const std::string path = Gbk("章节\\第一页.htm");
    w.Contents().push_back({Gbk("第一页"),
                            path,
                            w.AddRecord(Gbk("<html><body><p>内容</p>"
                                            "<a id=\"l\" href=\"第二页.htm\">x</a></body></html>")),
                            {}});
    w.Contents().push_back(
        {Gbk("第二页"), Gbk("章节\\第二页.htm"), w.AddRecord("<html><body>two</body></html>"), {}});
    auto book = std::make_unique<TWDXManage>(dir.Write("cn.wdx", w.Build()));
    book->Open();
    server.SetBook(std::move(book));
    std::string contents;
    server.Book()->ReadDataByString(1, contents);
    TContentsModel model;
    server.LoadContents(contents, model);
    QWebEnginePage page;
    // The window builds addresses from GBK paths; the engine sends them back UTF-8 percent-encoded.
    QString address = QString::fromStdString("wdx://reader/") + QString::fromStdU16String(GbkToUtf16(path));
    address.replace('\\', '/');
    ASSERT_TRUE(LoadAndWait(&page, QUrl(address)));
    EXPECT_EQ(RunJs(&page, "document.body.textContent").toString(), QString::fromUtf8("内容x"));
    bool loaded = false;
    // This connection is never disconnected; it ends with the page at the end of scope.
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    RunJs(&page, "document.getElementById('l').click()");
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    EXPECT_EQ(RunJs(&page, "document.body.textContent").toString(), "two");
}
