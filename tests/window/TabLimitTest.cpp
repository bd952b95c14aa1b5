// Pages open tabs within bounds, in the real window with the real engine and the user's own clicks: past
// the total the window opens no more and its status bar says so.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "support/PageInput.h"

#include <QLabel>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

// "first.htm" and "link.htm": a link that opens "link.htm" in a new tab.
std::string PackTabBook(const std::string& file) {
    TBookFields fields;
    TBookWriter w(fields);
    w.Contents().push_back({"first", "first.htm", w.AddRecord("<html><body><p>FIRST</p></body></html>"), {}});
    w.Contents().push_back(
        {"link",
         "link.htm",
         w.AddRecord("<html><body><p>LINK</p><a id=l target=_blank href='link.htm' "
                     "style='display:block;width:200px;height:80px'>again</a></body></html>"),
         {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

} // namespace

class TabLimit : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        book = PackTabBook(dir.File("books/tabs.wdx"));
    }
    TWebBrowser* Current() { return window->pgc_Main->currentWidget()->findChild<TWebBrowser*>(); }
    bool Click(const QString& selector) {
        TWebBrowser* browser = Current();
        return ClickElement(*browser, selector,
                            [&](const QString& script) { return RunJs(Page(browser), script); });
    }
    QString Status() { return window->stat1Panel0->text(); }
    std::string book;
};

TEST_F(TabLimit, PastTheTotalNoTabOpensAndTheStatusBarSaysSo) {
    Start({QString::fromStdString(book)});
    ASSERT_TRUE(WaitText("FIRST"));
    window->ShowEntry(window->Server().FindItem("link.htm"), "");
    ASSERT_TRUE(WaitText("LINK"));
    // Each click opens one tab, which comes to the front and is clicked next.
    while (window->pgc_Main->count() < Tfm_WDXReader3::kMaxTabs) {
        const int before = window->pgc_Main->count();
        ASSERT_TRUE(WaitText("LINK", Current()));
        ASSERT_TRUE(Click("#l"));
        ASSERT_TRUE(WaitUntil([&] { return window->pgc_Main->count() == before + 1; })) << before;
    }
    ASSERT_TRUE(WaitText("LINK", Current()));
    ASSERT_TRUE(Click("#l"));
    EXPECT_TRUE(WaitUntil([&] { return Status().contains(QString::fromUtf8("已打开 50 个标签页")); }))
        << Status().toStdString();
    EXPECT_EQ(window->pgc_Main->count(), Tfm_WDXReader3::kMaxTabs);
}
