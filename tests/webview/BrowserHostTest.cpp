// Host containers and document commands against the real engine.
#include "WebTestSupport.h"

#include "webview/BrowserHost.h"

#include <QMenu>

#include <stdexcept>
#include <vector>

namespace wdx::test {
namespace {

// Walks the application's top-level widgets and returns the first QMenu that is visible, or null
// when none is. A null result is how these tests show that no context menu came up.
QMenu* VisibleMenu() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
    return nullptr;
}

// Each close hides one menu, so VisibleMenu stops finding it and the loop ends once no visible
// menu is left. A menu from one case therefore cannot be seen by a later VisibleMenu call.
void CloseMenus() {
    while (QMenu* menu = VisibleMenu())
        menu->close();
}

// With zero margins, the paragraph fills the top 100 pixels and the 60×60 image sits below it. So
// (20, 20) lands on text, and (30, 130) lands inside the image at 30 pixels down.
const char kMenuPage[] = R"HTML(<html><body style="margin:0">
<p style="height:100px;margin:0">text</p>
<img width=60 height=60 src="data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'><rect width='60' height='60' fill='red'/></svg>">
</body></html>)HTML";

// Building the container with a null browser must throw std::invalid_argument with exactly this
// message. Reaching FAIL means construction succeeded.
TEST(TNulWBContainer, RefusesNoBrowser) {
    try {
        TNulWBContainer container(nullptr);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "HostedBrowser = nil");
    }
}

// A container attaches in its constructor and detaches when it is destroyed at the end of the
// block. In the other order, with the browser destroyed first, HostedBrowser must return null.
TEST_F(BrowserTest, ContainerAttachesAndDetaches) {
    {
        TWBContainer container(browser.get());
        EXPECT_EQ(browser->Host(), &container);
        EXPECT_EQ(container.HostedBrowser(), browser.get());
    }
    EXPECT_EQ(browser->Host(), nullptr);
    // A browser destroyed first is forgotten by its container.
    auto other = std::make_unique<TWebBrowser>();
    TWBContainer container(other.get());
    other.reset();
    EXPECT_EQ(container.HostedBrowser(), nullptr);
}

// By default the flags are flat scroll bar, no 3D border and theme. The expected values show that
// no scroll bars adds hostScrollNo, no text selection adds hostDialog, and a 3D border drops
// hostNo3DBorder.
TEST_F(BrowserTest, HostFlagsFollowTheContainer) {
    TWBContainer container(browser.get());
    THostInfo info;
    ASSERT_TRUE(container.GetHostInfo(info));
    EXPECT_EQ(info.Flags, unsigned(hostFlatScrollBar | hostNo3DBorder | hostTheme));
    container.SetScrollBars(false);
    container.SetTextSelection(false);
    container.SetBorder3D(true);
    ASSERT_TRUE(container.GetHostInfo(info));
    EXPECT_EQ(info.Flags, unsigned(hostFlatScrollBar | hostScrollNo | hostDialog | hostTheme));
}

// The handler gets result preset to S_FALSE and reports the kind of spot clicked: default over
// text, image over the picture. Writing S_OK keeps the engine's menu away, while leaving S_FALSE
// lets the standard menu show.
TEST_F(BrowserTest, ContextMenuCallbackDecidesTheMenu) {
    TWBContainer container(browser.get());
    LoadPage("m.html", kMenuPage);
    std::vector<int> kinds;
    int answer = S_OK;
    container.OnContextMenu = [&](TBrowser& b, int kind, int& result, const QPoint&) {
        EXPECT_EQ(&b, browser.get());
        EXPECT_EQ(result, S_FALSE);
        kinds.push_back(kind);
        result = answer;
    };
    Click(QPoint(20, 20), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() == 1; }));
    EXPECT_EQ(kinds[0], cmkDefault);
    // Lets a menu the engine might still be posting appear before checking that none is visible.
    QCoreApplication::processEvents();
    EXPECT_EQ(VisibleMenu(), nullptr); // S_OK: the engine's menu stays away

    Click(QPoint(30, 130), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() == 2; }));
    EXPECT_EQ(kinds[1], cmkImage);

    answer = S_FALSE; // a handler that leaves the result: the standard menu
    Click(QPoint(20, 20), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return VisibleMenu() != nullptr; }));
    // The handler is still asked on the third click, even though the standard menu then shows.
    EXPECT_EQ(kinds.size(), 3u);
    CloseMenus();
}

TEST_F(BrowserTest, WithoutHandlerTheStandardMenuShows) {
    TWBContainer container(browser.get());
    LoadPage("m.html", kMenuPage);
    Click(QPoint(20, 20), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return VisibleMenu() != nullptr; }));
    CloseMenus();
}

// With OwnPopupMenu set, the menu given by SetPopupMenu is shown instead of the engine's, and
// OnContextMenu is never called.
TEST_F(BrowserTest, OwnPopupMenuReplacesTheEnginesMenu) {
    TWBContainer container(browser.get());
    container.OwnPopupMenu = true;
    bool asked = false;
    container.OnContextMenu = [&](TBrowser&, int, int&, const QPoint&) { asked = true; };
    LoadPage("m.html", kMenuPage);

    QMenu own;
    own.addAction(QStringLiteral("own entry"));
    browser->SetPopupMenu(&own);
    Click(QPoint(20, 20), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return own.isVisible(); }));
    own.close();

    // Without a pop-up menu of its own the browser shows no menu at all (the advertising panel).
    browser->SetPopupMenu(nullptr);
    int shown = 0;
    // Counts any later show of the detached menu, so the check below also covers `own` coming
    // back.
    QObject::connect(&own, &QMenu::aboutToShow, [&] { ++shown; });
    Click(QPoint(20, 20), Qt::RightButton);
    // Wait for the click to have gone through the renderer and back before looking.
    RunJs(*browser, "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(VisibleMenu(), nullptr);
    EXPECT_FALSE(asked);
    EXPECT_EQ(shown, 0);
}

// Host CSS, hidden scroll bars and blocked selection are set before the page loads. innerWidth
// minus clientWidth is the width a vertical scroll bar takes, so 0 means none is drawn.
TEST_F(BrowserTest, HostStyleSheetScrollBarsAndSelection) {
    TWBContainer container(browser.get());
    container.SetHostCss(Gbk("body { color: rgb(1, 2, 3) } /* 样式 */"));
    container.SetScrollBars(false);
    container.SetTextSelection(false);
    LoadPage("long.html",
             "<html><body><p>selectable?</p><div style='height:5000px;width:5000px'>x</div></body></html>");
    EXPECT_EQ(Js("getComputedStyle(document.body).color").toString(), "rgb(1, 2, 3)");
    // No scroll bar takes room from the page, and nothing can be selected.
    EXPECT_EQ(Js("window.innerWidth - document.documentElement.clientWidth").toInt(), 0);
    // SelectAll runs, yet the selection stays empty because text selection is off.
    browser->ExecCommand(TBrowserCommand::SelectAll, false);
    EXPECT_EQ(Js("window.getSelection().toString()").toString(), "");

    // Turned back on, the next look at the same document shows scroll bars and selectable text.
    container.SetScrollBars(true);
    container.SetTextSelection(true);
    container.SetHostCss("");
    // Polled rather than read once, since the re-enabled settings reach the open document only
    // after a while.
    ASSERT_TRUE(WaitUntil(
        [&] { return Js("window.innerWidth - document.documentElement.clientWidth").toInt() > 0; }));
    EXPECT_NE(Js("getComputedStyle(document.body).color").toString(), "rgb(1, 2, 3)");
    browser->ExecCommand(TBrowserCommand::SelectAll, false);
    ASSERT_TRUE(
        WaitUntil([&] { return Js("window.getSelection().toString()").toString().contains("selectable?"); }));
}

// Without a loaded document, SendIECommand returns false and neither OnDocumentCommand nor
// OnFindRequested runs. A null browser also returns false.
TEST_F(BrowserTest, SendIECommandWithoutDocumentSendsNothing) {
    TWBContainer container(browser.get());
    std::vector<int> seen;
    container.OnDocumentCommand = [&](TBrowser&, int command) {
        seen.push_back(command);
        return command;
    };
    bool found = false;
    browser->OnFindRequested = [&](TBrowser&) { found = true; };
    EXPECT_FALSE(SendIECommand(browser.get(), docFind));
    EXPECT_FALSE(SendIECommand(nullptr, docFind));
    EXPECT_FALSE(found);
    EXPECT_TRUE(seen.empty());
}

// Find and Properties each fire the browser's own callback once and return true. An unknown
// command number returns false.
TEST_F(BrowserTest, SendIECommandFindPropertiesAndViewSource) {
    TWBContainer container(browser.get());
    const std::string page = LoadPage("src.html", "<html><body><p>source me</p></body></html>");
    int finds = 0, properties = 0;
    browser->OnFindRequested = [&](TBrowser&) { ++finds; };
    browser->OnPropertiesRequested = [&](TBrowser&) { ++properties; };
    EXPECT_TRUE(SendIECommand(browser.get(), docFind));
    EXPECT_TRUE(SendIECommand(browser.get(), docProperties));
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(properties, 1);
    EXPECT_FALSE(SendIECommand(browser.get(), 12345)); // unknown

    std::unique_ptr<TWebBrowser> source;
    // View source asks OnNewWindow for a browser. That browser must then navigate to
    // "view-source:" plus the page's file URL; rfind at 0 tests that prefix.
    browser->OnNewWindow = [&](TBrowser&) -> TBrowser* {
        source = std::make_unique<TWebBrowser>();
        return source.get();
    };
    EXPECT_TRUE(SendIECommand(browser.get(), docViewSource));
    ASSERT_TRUE(WaitUntil([&] { return source && source->LocationURL().rfind("view-source:", 0) == 0; }));
    EXPECT_EQ(source->LocationURL(), "view-source:" + FileUrl(page));
}

TEST_F(BrowserTest, DocumentCommandHookCanStopACommand) {
    TWBContainer container(browser.get());
    LoadPage("src.html", "<html><body><p>protected</p></body></html>");
    std::vector<int> seen;
    container.OnDocumentCommand = [&](TBrowser&, int command) {
        seen.push_back(command);
        // Returning 0 stops a command, and returning the command lets it go on.
        return command == docViewSource || command == docCopy ? 0 : command;
    };
    int windows = 0;
    browser->OnNewWindow = [&](TBrowser&) -> TBrowser* {
        ++windows;
        return nullptr;
    };
    EXPECT_FALSE(SendIECommand(browser.get(), docViewSource));
    // The engine's own menu actions pass the same hook.
    browser->WebPage()->triggerAction(QWebEnginePage::ViewSource);
    browser->WebPage()->triggerAction(QWebEnginePage::Copy);
    // View source is seen twice, once from SendIECommand and once from the engine's action, then
    // Copy once.
    EXPECT_EQ(seen, (std::vector<int>{docViewSource, docViewSource, docCopy}));
    // A script round trip lets any pending new-window request arrive before windows is checked.
    RunJs(*browser, "1");
    EXPECT_EQ(windows, 0);
}

} // namespace
} // namespace wdx::test
