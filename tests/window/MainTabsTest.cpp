// The browsing tabs and the find bar as a reader sees them: whole titles where the bar has room, the title
// as a tool tip, cut only when many tabs share the bar; a new tab with the home page; the find bar under
// the pages with its count.
#include "SearchBooks.h"

#include "book/BookWriter.h"
#include "common/PageControl.h"
#include "window/FindBar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace wdx;
using namespace wdx::test;

namespace {

// A book whose pages have the given titles, each page "p<n>.htm" holding "page <n>" and the word "apple"
// `apples` times.
std::string PackTitledBook(const std::string& file, const std::vector<std::string>& titles, int apples = 0) {
    TBookWriter w(TBookFields{});
    for (size_t i = 0; i < titles.size(); ++i) {
        std::string body = "<p>page " + std::to_string(i) + "</p>";
        for (int a = 0; a < apples; ++a)
            body += "<p>apple " + std::to_string(a) + "</p>";
        const int32_t record =
            w.AddRecord("<html><head><meta charset=\"gbk\"><title>" + G(titles[i].c_str()) +
                        "</title></head><body>" + body + "</body></html>");
        w.Contents().push_back({G(titles[i].c_str()), "p" + std::to_string(i) + ".htm", record, {}});
    }
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

} // namespace

class MainTabs : public SearchWindow {
protected:
    QRect TabRect(int index) { return window->pgc_Main->TabBar()->tabRect(index); }
};

TEST_F(MainTabs, ACaptionShowsTheWholeTitleWhereThereIsRoomAndAlwaysAsATooltip) {
    Tfm_WDXReader3& w = Start();
    w.resize(1200, 700);
    const std::string title = "第一卷 风起云涌之时 少年初入江湖"; // 17 characters
    const std::string hostile = "<b>粗体</b> & 标题\t带控制字符"; // markup, "&", a tab
    OpenAndWait(PackTitledBook(dir.File("t.wdx"), {title, hostile}), "wdx://reader/p0.htm", "page 0");
    ASSERT_TRUE(WaitUntil([&] { return w.pgc_Main->tabText(0) == QString::fromStdString(title); }))
        << w.pgc_Main->tabText(0).toStdString();
    // The tab is as wide as the caption needs, the close button beside it.
    const QFontMetrics fm = w.pgc_Main->fontMetrics();
    EXPECT_GE(TabRect(0).width(), fm.horizontalAdvance(QString::fromStdString(title)) + w.CloseButtonWidth());
    EXPECT_TRUE(w.pgc_Main->tabToolTip(0).contains(QString::fromStdString(title)));

    w.ShowEntry(w.Server().FindItem("p1.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/p1.htm", "page 1"));
    // One line, "&" shown as itself, markup in the tool tip shown as text.
    ASSERT_TRUE(WaitUntil([&] {
        return TabCaption(w.pgc_Main->tabText(0)) == "<b>粗体</b> & 标题 带控制字符";
    })) << w.pgc_Main->tabText(0).toStdString();
    EXPECT_TRUE(w.pgc_Main->tabToolTip(0).contains("&lt;b&gt;")) << w.pgc_Main->tabToolTip(0).toStdString();

    // Many tabs share the bar: none narrower than the least width, none wider than its share, and the
    // close button of each is hit at its own right end.
    for (int i = 0; i < 7; ++i) {
        w.NewBrowserTab();
        w.SetTabTitle(w.pgc_Main->count() - 1, QString::fromStdString(title));
    }
    QCoreApplication::processEvents();
    const int share = w.pgc_Main->width() / w.pgc_Main->count();
    for (int i = 0; i < w.pgc_Main->count(); ++i) {
        EXPECT_GE(TabRect(i).width(), 130) << i;
        EXPECT_LE(TabRect(i).width(), std::max(130, share)) << i;
    }
    const QRect last = TabRect(w.pgc_Main->count() - 1);
    EXPECT_TRUE(w.CloseButtonHit(QPoint(last.right() - 3, last.top() + 8)));
    EXPECT_FALSE(w.CloseButtonHit(QPoint(last.left() + 10, last.top() + 8)));
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(w.grab().save(WDX_BINARY_DIR "/screenshots/tabs.png"));
}

TEST_F(MainTabs, TheFindBarCountsTheHitsAndCoversNoneOfThem) {
    Tfm_WDXReader3& w = Start();
    w.resize(1000, 600);
    OpenAndWait(PackTitledBook(dir.File("f.wdx"), {"找"}, 40), "wdx://reader/p0.htm", "apple 39");
    EXPECT_FALSE(w.pnl_Find->isVisible());
    w.act_WDXSearch->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->isVisible(); }));
    w.pnl_Find->edt_Find->setText("apple");
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->lbl_Count->text() == "第 1 个，共 40 个"; }))
        << w.pnl_Find->lbl_Count->text().toStdString();
    w.pnl_Find->btn_Next->click();
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->lbl_Count->text() == "第 2 个，共 40 个"; }));
    w.pnl_Find->btn_Previous->click();
    w.pnl_Find->btn_Previous->click();
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->lbl_Count->text() == "第 40 个，共 40 个"; }));
    // The bar lies outside the page: no hit is ever under it.
    const QRect bar(w.pnl_Find->mapTo(&w, QPoint(0, 0)), w.pnl_Find->size());
    const QRect page(w.wb_home->mapTo(&w, QPoint(0, 0)), w.wb_home->size());
    EXPECT_FALSE(bar.intersects(page));
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(w.grab().save(WDX_BINARY_DIR "/screenshots/find-bar.png"));

    w.pnl_Find->edt_Find->setText("pear");
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->lbl_Count->text() == "没有找到"; }));
    w.pnl_Find->btn_Close->click();
    EXPECT_FALSE(w.pnl_Find->isVisible());
}

TEST_F(MainTabs, ANewTabShowsTheHomePage) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackTitledBook(dir.File("n.wdx"), {"一"}), "wdx://reader/p0.htm", "page 0");
    const int before = w.pgc_Main->count();
    w.act_NewTab->trigger();
    ASSERT_EQ(w.pgc_Main->count(), before + 1);
    EXPECT_EQ(w.pgc_Main->currentIndex(), before);
    auto* browser = w.pgc_Main->currentWidget()->findChild<TWebBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return Text(browser).contains("打开文档"); }));
    // The book's tab still shows its page.
    EXPECT_TRUE(Text().contains("page 0"));
}
