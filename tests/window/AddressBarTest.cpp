// The address box, the tab close button's hit area, the record viewer and the help command.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace wdx;
using namespace wdx::test;

// Tests of the main window's address box, its tab strip, the record viewer and the help book,
// built on the window fixture.
class AddressBar : public WindowFixture {
protected:
    // Keeps the home browser from leaving the machine: records what it is sent to and cancels it.
    void HoldNavigations() {
        // The handler already installed is kept by value, so every address that is not a web
        // address still goes through the window's own handling.
        auto previous = window->wb_home->OnBeforeNavigate;
        window->wb_home->OnBeforeNavigate = [this, previous](TBrowser& b, const std::string& a,
                                                             bool& cancel) {
            // This is a prefix test on "http", so https addresses are recorded and cancelled too.
            if (a.rfind("http", 0) == 0) {
                sent.push_back(a);
                cancel = true;
                return;
            }
            previous(b, a, cancel);
        };
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers mods) {
        // Only a key press is sent, with no release.
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
    }
    std::vector<std::string> sent;
};

TEST_F(AddressBar, AddAddressRules) {
    Tfm_WDXReader3& w = Start();
    for (const char* a :
         {"", "   ", "http://", "HTTP:///", "http://a.test/x/", "http://A.test/X", "http://b.test"})
        w.AddAddress(a);
    EXPECT_EQ(w.AddressItems(), (std::vector<std::string>{"http://a.test/x", "http://b.test"}));
    EXPECT_EQ(w.cbb_url->currentIndex(), 1);
    // A duplicate is not added again; the existing item at index 0 becomes the current one.
    w.AddAddress("HTTP://A.TEST/X"); // already there: only selected
    EXPECT_EQ(w.cbb_url->count(), 2);
    EXPECT_EQ(w.cbb_url->currentIndex(), 0);
    w.ClearAddressList(true);
    EXPECT_TRUE(w.AddressItems().empty());
}

TEST_F(AddressBar, CtrlEnterMakesAWebAddressFromOneWord) {
    Tfm_WDXReader3& w = Start();
    HoldNavigations();
    w.cbb_url->setEditText("example");
    // Ctrl+Enter wraps the single word into a www…com web address. The navigation is caught by
    // HoldNavigations, and the address still joins the list.
    Key(w.cbb_url->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !sent.empty(); }));
    EXPECT_EQ(sent.front().rfind("http://www.example.com", 0), 0u) << sent.front();
    const auto items = w.AddressItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "http://www.example.com"), items.end());
}

TEST_F(AddressBar, RecordViewerAppearsWithCtrlAlt9) {
    // The book holds the contents description as record 1 and one page as record 2.
    TBookWriter writer(TBookFields{});
    writer.SetContentsText(
        "<ul>\n<li><param name=\"name\" value=\"P\" id=\"2\">\n<param name=\"local\" value=\"p.htm\">\n"
        "</ul>\nend");
    writer.AddRecord("<html><body>record two</body></html>");
    const std::string book = dir.Write("r.wdx", writer.Build());
    Tfm_WDXReader3& w = Start();
    // Ctrl+Alt+9 shows the record button, and any other key hides it again.
    Key(w.cbb_url->lineEdit(), Qt::Key_9, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(w.btn_Test->isVisible());
    Key(w.cbb_url->lineEdit(), Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(w.btn_Test->isVisible());
    w.OpenWdx(book);
    ASSERT_TRUE(WaitText("record two"));
    // The home tab must be current, because the record is written into the home browser.
    w.pgc_Main->setCurrentIndex(0);
    w.cbb_Key->setEditText("1");
    w.btn_Test->click();
    // Record 1, the contents description, written as the home browser's document.
    EXPECT_TRUE(WaitUntil([&] {
        return RunJs(Page(), "document.documentElement.innerHTML").toString().contains("name=\"local\"");
    }));
}

TEST_F(AddressBar, CloseButtonAreaOfATab) {
    Tfm_WDXReader3& w = Start();
    TWebBrowser* extra = w.NewBrowserTab();
    ASSERT_NE(extra, nullptr);
    extra->setHtml("<title>x</title>");
    ASSERT_EQ(w.pgc_Main->count(), 2);
    QTabBar* bar = w.pgc_Main->TabBar();
    // The close area is as wide as the img_IE picture and lies at the right end of each 130-pixel
    // tab slot.
    const int imageWidth = w.img_IE->pixmap(Qt::ReturnByValue).width();
    auto press = [&](QPoint at, QEvent::Type type) {
        QMouseEvent e(type, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    // A click on the second tab outside the close area only selects it.
    press(QPoint(130 + 20, 10), QEvent::MouseButtonPress);
    EXPECT_EQ(w.pgc_Main->count(), 2);
    EXPECT_EQ(w.pgc_Main->currentIndex(), 1);
    // In the last pixels of the 130-pixel slot, between y 3 and 17: closed.
    press(QPoint(260 - imageWidth / 2, 10), QEvent::MouseButtonPress);
    EXPECT_EQ(w.pgc_Main->count(), 1);
    // A double click on the home tab shows the home page again instead of closing it.
    press(QPoint(20, 10), QEvent::MouseButtonDblClick);
    EXPECT_EQ(w.pgc_Main->count(), 1);
    EXPECT_TRUE(WaitText("WDX文件历史记录"));
}

TEST_F(AddressBar, HelpOpensTheHelpBook) {
    Tfm_WDXReader3& w = Start();
    // The help book path must name WDXReader3.wdx and must exist as a file before the command is
    // triggered.
    EXPECT_EQ(QFileInfo(QString::fromStdString(w.HelpBookPath())).fileName(), "WDXReader3.wdx");
    ASSERT_TRUE(QFileInfo(QString::fromStdString(w.HelpBookPath())).isFile()) << w.HelpBookPath();
    w.act_Help->trigger();
    ASSERT_NE(w.Server().Book(), nullptr);
    EXPECT_GT(w.tv_dirlist->model()->rowCount(), 5);
    EXPECT_TRUE(WaitText("WDXReader3"));
    EXPECT_TRUE(w.pgc_navTree->isVisible());
}

TEST_F(AddressBar, APageLoadingLeavesWhatTheUserTypesAlone) {
    Tfm_WDXReader3& w = Start();
    QApplication::setActiveWindow(&w);
    w.cbb_url->lineEdit()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return w.cbb_url->lineEdit()->hasFocus(); }));
    w.cbb_url->lineEdit()->selectAll();
    QTest::keyClicks(w.cbb_url->lineEdit(), "http://half-typ");
    ASSERT_TRUE(w.cbb_url->lineEdit()->isModified());
    ASSERT_TRUE(w.cbb_url->lineEdit()->hasFocus());
    // A page finishes loading in the tab meanwhile.
    w.wb_home->OnDocumentComplete(*w.wb_home, "http://other.test/page");
    EXPECT_EQ(w.cbb_url->currentText(), "http://half-typ");
    // The typed text stays in the box, but the completed address is still added to the list.
    EXPECT_EQ(w.AddressItems(), std::vector<std::string>{"http://other.test/page"})
        << "the history still grows";
    // Once the user has gone elsewhere, the box shows the tab's address again.
    w.wb_home->setFocus();
    // Focus must really leave the edit before the next completion event can refresh the box.
    ASSERT_TRUE(WaitUntil([&] { return !w.cbb_url->lineEdit()->hasFocus(); }));
    w.wb_home->OnDocumentComplete(*w.wb_home, "http://other.test/page");
    EXPECT_EQ(w.cbb_url->currentText(), "http://other.test/page");
}

TEST_F(AddressBar, HomePageLinksFollowTheServerAddress) {
    // The server address comes from this environment variable, so the home page's two styled links
    // must start with it.
    qputenv("WDXREADER3_SERVER1", "http://maker.test");
    Start();
    window->ShowHomePage();
    ASSERT_TRUE(WaitText(QStringLiteral("更多资源")));
    const QStringList hrefs =
        RunJs(Page(), "Array.prototype.map.call(document.querySelectorAll('a[style]'), function (a) {"
                      " return a.getAttribute('href'); })")
            .toStringList();
    // The first link is the resource site and the second is the home page, in that order.
    ASSERT_EQ(hrefs.size(), 2);
    EXPECT_EQ(hrefs[0], QString::fromStdString(Tfm_WDXReader3::ResourceSiteAddress()));
    EXPECT_EQ(hrefs[1], QString::fromStdString(Tfm_WDXReader3::HomePageAddress()));
    EXPECT_TRUE(hrefs[0].startsWith("http://maker.test")) << hrefs[0].toStdString();
    qunsetenv("WDXREADER3_SERVER1");
}

// "导航条" sits at the right end of the tab row: it covers nothing of the page, the tabs or the bars above,
// and its own buttons show their captions whole.
TEST_F(AddressBar, NavigationBarCoversNothingOfThePageTheTabsOrTheBars) {
    Tfm_WDXReader3& w = Start();
    // A fixed window size and three extra tabs leave the tab row crowded enough to test overlap
    // with the bar.
    w.resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 3; ++i)
        w.NewBrowserTab();
    w.mniN_NavForm->trigger();
    ASSERT_TRUE(w.mniN_NavForm->isChecked());
    QToolBar* nav = w.tlb_Nav;
    ASSERT_TRUE(WaitUntil([&] { return nav->isVisible(); }));
    const auto inWindow = [&](QWidget* widget, QRect r) {
        // Each widget's rectangle is moved into window coordinates, so rectangles from different
        // parents can be compared.
        return r.translated(widget->mapTo(&w, QPoint(0, 0)));
    };
    const QRect bar = inWindow(nav, nav->rect());
    for (QWidget* covered : std::initializer_list<QWidget*>{w.tlb1, w.tlb2, w.pnl_addr, w.cbb_Key, w.cbb_url,
                                                            w.pgc_Main->currentWidget()}) {
        EXPECT_FALSE(bar.intersects(inWindow(covered, covered->rect())))
            << covered->objectName().toStdString();
    }
    for (int i = 0; i < w.pgc_Main->count(); ++i)
        EXPECT_FALSE(bar.intersects(inWindow(w.pgc_Main->TabBar(), w.pgc_Main->TabBar()->tabRect(i)))) << i;
    // The bar must lie wholly inside the tab widget's area while missing every tab rectangle.
    EXPECT_TRUE(inWindow(w.pgc_Main, w.pgc_Main->rect()).contains(bar));
    for (QAction* action : nav->actions()) {
        QWidget* button = nav->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
        // Each button is at least its size hint, so its caption is not cut off.
        EXPECT_GE(button->width(), button->sizeHint().width()) << action->text().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << action->text().toStdString();
    }
    // WDX_BINARY_DIR is joined to the path as a string literal. The screenshot is kept for
    // inspection, and saving it must succeed.
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(w.grab().save(WDX_BINARY_DIR "/screenshots/navigation-bar.png"));
    // Triggering the menu action again hides the bar.
    w.mniN_NavForm->trigger();
    EXPECT_FALSE(nav->isVisible());
}
