// The window's keys and clicks as a person gives them, through the X server: the tab keys, the contents
// keys, the library key, the zoom wheel and a click on a contents entry.
#include "XInputFixture.h"

#include "support/HttpTestServer.h"
#include "window/LibraryWindow.h"

#include <QTreeView>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::vector<TXPage> kWindowKeyPages{
    {"Alpha", "第一页正文 apple"},
    {"Beta", "第二页正文 apple pie apple"},
    {"Gamma", "第三页正文 grape"},
};

} // namespace

TEST_F(XInput, CtrlWClosesTheTabInFrontFromThePage) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    TWebBrowser* second = w.NewBrowserTab();
    ASSERT_TRUE(LoadAndWait(second->page(), QUrl(QStringLiteral("about:blank"))));
    ASSERT_EQ(w.pgc_Main->count(), 2);
    ASSERT_EQ(Front(), second);
    ASSERT_TRUE(ClickIntoPage());

    ASSERT_TRUE(XKey("ctrl+w"));
    ASSERT_TRUE(WaitUntil([&] { return w.pgc_Main->count() == 1; }));
    EXPECT_EQ(w.pgc_Main->currentIndex(), 0);
    // The home tab never closes.
    ASSERT_TRUE(ClickIntoPage());
    ASSERT_TRUE(XKey("ctrl+w"));
    EXPECT_EQ(w.pgc_Main->count(), 1);
}

TEST_F(XInput, CtrlTabAndCtrlShiftTabGoRoundTheTabsFromThePageAndTheAddressBox) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(LoadAndWait(w.NewBrowserTab()->page(), QUrl(QStringLiteral("about:blank"))));
    w.pgc_Main->setCurrentIndex(0);
    ASSERT_TRUE(ClickIntoPage());

    // A table of keys and the tab each one leads to, from the page and from the address box.
    const struct {
        const char* keys;
        int tab;
    } steps[] = {{"ctrl+Tab", 1},       {"ctrl+Tab", 2},  {"ctrl+Tab", 0},
                 {"ctrl+shift+Tab", 2}, {"ctrl+Next", 0}, {"ctrl+Prior", 2}};
    for (const auto& step : steps) {
        ASSERT_TRUE(XKey(QString::fromLatin1(step.keys)));
        EXPECT_TRUE(WaitUntil([&] { return w.pgc_Main->currentIndex() == step.tab; }, 5000))
            << step.keys << " from the page: tab " << w.pgc_Main->currentIndex();
        w.pgc_Main->setCurrentIndex(step.tab);
        ASSERT_TRUE(ClickIntoPage());
    }
    ClickInto(w.cbb_url);
    ASSERT_TRUE(XKey("ctrl+Tab"));
    EXPECT_TRUE(WaitUntil([&] { return w.pgc_Main->currentIndex() == 0; }, 5000)) << "from the address box";
}

TEST_F(XInput, CtrlDownAndCtrlUpStepThroughTheContentsFromThePage) {
    StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    ASSERT_TRUE(ClickIntoPage());
    const struct {
        const char* keys;
        const char* text;
    } steps[] = {{"ctrl+Down", "第二页正文"},
                 {"ctrl+Down", "第三页正文"},
                 {"ctrl+Up", "第二页正文"},
                 {"ctrl+Up", "第一页正文"}};
    for (const auto& step : steps) {
        ASSERT_TRUE(XKey(QString::fromLatin1(step.keys)));
        EXPECT_TRUE(WaitText(QString::fromUtf8(step.text), Front())) << step.keys << " to " << step.text;
        // The page shown anew keeps the focus, so the next key comes from the page too.
        ASSERT_TRUE(WaitUntil([&] { return FocusInPage(); }) || ClickIntoPage());
    }
}

TEST_F(XInput, AClickOnAContentsEntryShowsItsPage) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    ShowTabsHolding(w.tv_dirlist);
    QModelIndex gamma;
    for (int row = 0; row < w.tv_dirlist->model()->rowCount(); ++row)
        if (w.tv_dirlist->model()->index(row, 0).data().toString() == QLatin1String("Gamma"))
            gamma = w.tv_dirlist->model()->index(row, 0);
    ASSERT_TRUE(gamma.isValid());
    const QRect cell = w.tv_dirlist->visualRect(gamma);
    ASSERT_TRUE(XClickAt(w.tv_dirlist->viewport(), cell.center()));
    EXPECT_TRUE(WaitText("第三页正文", Front()));
    EXPECT_EQ(w.tv_dirlist->currentIndex(), gamma);
}

TEST_F(XInput, F9ShowsTheLibraryFromThePageAndFromTheContents) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    ASSERT_TRUE(ClickIntoPage());
    ASSERT_FALSE(w.fm_Library->isVisible());
    ASSERT_TRUE(XKey("F9"));
    ASSERT_TRUE(WaitUntil([&] { return w.fm_Library->isVisible(); })) << "F9 in the page";
    w.fm_Library->close();
    ASSERT_TRUE(XFocusWindow(&w));
    ClickInto(w.tv_dirlist);
    ASSERT_TRUE(XKey("F9"));
    EXPECT_TRUE(WaitUntil([&] { return w.fm_Library->isVisible(); })) << "F9 in the contents";
    w.fm_Library->close();
}

TEST_F(XInput, CtrlWheelOverThePageZoomsItOneStepPerNotch) {
    StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    TWebBrowser* page = Front();
    QWidget* input = page->focusProxy() ? page->focusProxy() : page;
    const QPoint middle(input->width() / 2, input->height() / 2);
    auto zoom = [&] { return RunJs(page->page(), "document.body.style.zoom").toString(); };
    ASSERT_EQ(zoom(), "");
    // Towards the user enlarges, away makes smaller (the engine's own zoom would go the other way round).
    ASSERT_TRUE(XWheelAt(input, middle, -1, QStringLiteral("ctrl")));
    EXPECT_TRUE(WaitUntil([&] { return zoom() == "1.1"; }, 5000)) << zoom().toStdString();
    ASSERT_TRUE(XWheelAt(input, middle, 2, QStringLiteral("ctrl")));
    EXPECT_TRUE(WaitUntil([&] { return zoom() == "0.9"; }, 5000)) << zoom().toStdString();
    // The engine did not zoom as well, and the wheel gave the page the focus.
    EXPECT_EQ(page->zoomFactor(), 1.0);
    EXPECT_TRUE(FocusInPage());
}

// On a web page the contents keys belong to the page; the engine hands the ones it does not use on to the
// view's parent, where they must not become the window's shortcuts (the book would replace the page).
TEST_F(XInput, CtrlDownInAWebPageGoesToThePageNotToTheContents) {
    HttpTestServer web(
        "<html><body><p>WEB-PAGE</p><script>var keys = [];"
        " addEventListener('keydown', function (e) { keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key); });"
        "</script></body></html>");
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kWindowKeyPages), "第一页正文");
    TWebBrowser* page = Front();
    page->Navigate(web.Url("/").toStdString());
    ASSERT_TRUE(WaitText("WEB-PAGE", page));
    ASSERT_TRUE(ClickIntoPage());
    ASSERT_TRUE(XKey("ctrl+Down"));
    // The barrier: a key the page records after the one under test.
    ASSERT_TRUE(XKey("x"));
    ASSERT_TRUE(
        WaitUntil([&] { return RunJs(page->page(), "keys.join(' ')").toString().endsWith("x"); }, 5000))
        << RunJs(page->page(), "keys.join(' ')").toString().toStdString();
    EXPECT_TRUE(RunJs(page->page(), "keys.join(' ')").toString().contains("ctrl+ArrowDown"));
    EXPECT_TRUE(Text(page).contains("WEB-PAGE")) << Text(page).toStdString();
    EXPECT_EQ(page->page()->url().path(), "/");
    (void)w;
}
