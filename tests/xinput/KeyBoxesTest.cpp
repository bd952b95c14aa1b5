// Enter in the window's key boxes, typed through the X server into the box a person clicked into: the tool
// bar's key box marks the key in the page, the full-text box searches, the index box shows the entry, the
// address box goes to the address picked from its completion list.
#include "XInputFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::vector<TXPage> kKeyBoxPages{
    {"Alpha", "第一页正文 apple"},
    {"Beta", "第二页正文 apple pie apple"},
    {"Gamma", "第三页正文 grape"},
};

// The marks the tool bar's search leaves in the page.
const char kMarks[] =
    "Array.from(document.querySelectorAll('span[style*=\"yellow\"]')).map(e => e.textContent).join('|')";

} // namespace

TEST_F(XInput, EnterInTheToolBarKeyBoxMarksTheKeyInThePage) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kKeyBoxPages), "第一页正文");
    ASSERT_TRUE(XKey("ctrl+Down")); // to the page with two of the key
    ASSERT_TRUE(WaitText("第二页正文", Front()));
    ClickInto(w.cbb_Key);
    ASSERT_TRUE(XType("apple"));
    ASSERT_EQ(w.cbb_Key->currentText(), "apple");
    ASSERT_TRUE(XKey("Return"));
    EXPECT_TRUE(WaitUntil([&] { return RunJs(Front()->page(), kMarks).toString() == "apple|apple"; }, 5000))
        << RunJs(Front()->page(), kMarks).toString().toStdString();
    // The key went into the box's history.
    EXPECT_EQ(w.cbb_Key->findText("apple"), 0);
}

TEST_F(XInput, EnterInTheFullTextKeyBoxSearchesTheBook) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kKeyBoxPages), "第一页正文");
    ClickInto(w.lbledt_FullSearchKey);
    ASSERT_TRUE(XType("apple"));
    ASSERT_TRUE(XKey("Return"));
    // Two pages hold the key: Alpha and Beta.
    auto rows = [&] {
        QStringList texts;
        for (int row = 0; row < w.lst_search->model()->rowCount(); ++row)
            texts << w.lst_search->model()->index(row, 0).data().toString();
        return texts;
    };
    EXPECT_TRUE(WaitUntil([&] { return rows().size() == 2; })) << rows().join('|').toStdString();
    EXPECT_TRUE(rows().join('|').contains("Alpha")) << rows().join('|').toStdString();
    EXPECT_TRUE(rows().join('|').contains("Beta")) << rows().join('|').toStdString();
}

TEST_F(XInput, EnterInTheIndexKeyBoxShowsTheEntryTyped) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kKeyBoxPages), "第一页正文");
    ClickInto(w.lbledt_IndexKey);
    ASSERT_TRUE(XType("gam"));
    ASSERT_TRUE(WaitUntil([&] { return w.lst_Indexs->currentIndex().data().toString() == "Gamma"; }, 5000))
        << w.lst_Indexs->currentIndex().data().toString().toStdString();
    ASSERT_TRUE(XKey("Return"));
    EXPECT_TRUE(WaitText("第三页正文", Front()));
}

TEST_F(XInput, EnterInTheAddressBoxWithItsCompletionListOpenGoesToTheAddressPicked) {
    Tfm_WDXReader3& w = StartOnScreen();
    const std::string first = WriteXBook(dir.File("books/first.wdx"), "甲书", kKeyBoxPages);
    const std::string second =
        WriteXBook(dir.File("books/second.wdx"), "乙书", {{"One", "乙书第一页"}, {"Two", "乙书第二页"}});
    const std::string third =
        WriteXBook(dir.File("books/third.wdx"), "丙书", {{"One", "丙书第一页"}, {"Two", "丙书第二页"}});
    OpenBook(first, "第一页正文");
    OpenBook(second, "乙书第一页");
    // A path that is in no history: no list opens, Enter goes to it.
    ClickInto(w.cbb_url);
    ASSERT_TRUE(XKey("ctrl+a BackSpace"));
    ASSERT_TRUE(XType(QString::fromStdString(third)));
    ASSERT_FALSE(w.cbb_url->completer()->popup()->isVisible());
    ASSERT_TRUE(XKey("Return"));
    EXPECT_TRUE(WaitText("丙书第一页", Front()));
    // Both books are in the address history now; the first letters of the first one open the list.
    ClickInto(w.cbb_url);
    ASSERT_TRUE(XKey("ctrl+a BackSpace"));
    const QString typed = QString::fromStdString(dir.File("books/fi"));
    ASSERT_TRUE(XType(typed));
    QAbstractItemView* popup = w.cbb_url->completer()->popup();
    ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }, 5000)) << "no completion list";
    ASSERT_TRUE(XKey("Down"));
    ASSERT_TRUE(WaitUntil([&] { return popup->currentIndex().isValid(); }, 5000));
    EXPECT_TRUE(popup->currentIndex().data().toString().endsWith("first.wdx"))
        << popup->currentIndex().data().toString().toStdString();
    ASSERT_TRUE(XKey("Return"));
    EXPECT_TRUE(WaitText("第一页正文", Front()));
    EXPECT_FALSE(popup->isVisible());
    ASSERT_NE(w.Server().Book(), nullptr);
    EXPECT_EQ(w.Server().Book()->FileName(), first);
}
