// What the reader says back to a person's keys and clicks, through the X server: a copy or print key in a
// protected book is explained in the status bar, Ctrl+T opens the home page in a new tab, Ctrl+F docks the
// find bar with its count, a wrong password typed into the prompt is asked for again, and a deleted bookmark
// comes back with "撤销".
#include "XInputFixture.h"

#include "window/FindBar.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::vector<TXPage> kFeedbackPages{
    {"Alpha", "第一页正文 apple apple apple"},
    {"Beta", "第二页正文"},
};

std::string WriteBookWith(const std::string& file, const TBookFields& fields,
                          const std::vector<TXPage>& pages) {
    TBookWriter w(fields);
    for (size_t i = 0; i < pages.size(); ++i) {
        const int32_t record =
            w.AddRecord(Utf8ToGbk("<html><head><meta charset=\"gbk\"><title>" + pages[i].title +
                                  "</title></head><body><p>" + pages[i].body + "</p></body></html>"));
        w.Contents().push_back({Utf8ToGbk(pages[i].title), "p" + std::to_string(i) + ".htm", record, {}});
    }
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

} // namespace

TEST_F(XInput, CopyAndPrintKeysInAProtectedBookAreExplainedInTheStatusBar) {
    Tfm_WDXReader3& w = StartOnScreen();
    TBookFields fields;
    fields.Title = Utf8ToGbk("保护");
    fields.CanCopy = false;
    fields.CanPrint = false;
    window->OpenWdx(Utf8ToGbk(WriteBookWith(dir.File("books/p.wdx"), fields, kFeedbackPages)));
    ASSERT_TRUE(WaitText("第一页正文", Front()));
    ASSERT_TRUE(ClickIntoPage());
    const size_t boxes = messages.Requests().size();
    ASSERT_TRUE(XKey("ctrl+c"));
    EXPECT_TRUE(WaitUntil([&] {
        return w.stat1Panel0->text() == "作者版权受到保护，不允许复制、另存为，详情请查看文件属性。";
    })) << w.stat1Panel0->text().toStdString();
    ASSERT_TRUE(XKey("ctrl+p"));
    EXPECT_TRUE(WaitUntil([&] {
        return w.stat1Panel0->text() == "作者版权受到保护，不允许打印，详情请查看文件属性。";
    })) << w.stat1Panel0->text().toStdString();
    // Said, not asked: no box stops the reader.
    EXPECT_EQ(messages.Requests().size(), boxes);
}

TEST_F(XInput, CtrlTOpensTheHomePageInANewTabFromThePageOrTheAddressBox) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kFeedbackPages), "第一页正文");
    ASSERT_TRUE(ClickIntoPage());
    ASSERT_TRUE(XKey("ctrl+t"));
    ASSERT_EQ(w.pgc_Main->count(), 2);
    EXPECT_EQ(w.pgc_Main->currentIndex(), 1);
    EXPECT_TRUE(WaitText("打开文档", Front()));
    // The address box has the focus: the next thing wanted is an address. Ctrl+T from there opens another.
    EXPECT_TRUE(w.cbb_url->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == w.cbb_url);
    ASSERT_TRUE(XKey("ctrl+t"));
    EXPECT_EQ(w.pgc_Main->count(), 3);
    // The book's own tab still shows its page.
    EXPECT_TRUE(WaitText("第一页正文", w.wb_home));
}

TEST_F(XInput, CtrlFDocksTheFindBarWhichCountsTheHitsAndEscClosesIt) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kFeedbackPages), "第一页正文");
    ASSERT_TRUE(ClickIntoPage());
    ASSERT_TRUE(XKey("ctrl+f"));
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), w.pnl_Find->edt_Find);
    ASSERT_TRUE(XType("apple"));
    const auto count = [&] { return w.pnl_Find->lbl_Count->text(); };
    EXPECT_TRUE(WaitUntil([&] { return count() == "第 1 个，共 3 个"; })) << count().toStdString();
    ASSERT_TRUE(XKey("Return"));
    EXPECT_TRUE(WaitUntil([&] { return count() == "第 2 个，共 3 个"; })) << count().toStdString();
    ASSERT_TRUE(XKey("shift+Return"));
    EXPECT_TRUE(WaitUntil([&] { return count() == "第 1 个，共 3 个"; })) << count().toStdString();
    // Nothing of the page is under the bar.
    const QRect bar(w.pnl_Find->mapToGlobal(QPoint(0, 0)), w.pnl_Find->size());
    const QRect page(Front()->mapToGlobal(QPoint(0, 0)), Front()->size());
    EXPECT_FALSE(bar.intersects(page));
    ASSERT_TRUE(XKey("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return !w.pnl_Find->isVisible(); }));
}

TEST_F(XInput, AWrongPasswordTypedIntoThePromptIsAskedForAgain) {
    StartOnScreen();
    TBookFields fields;
    fields.Title = Utf8ToGbk("密书");
    fields.Password = "right";
    const std::string book = WriteBookWith(dir.File("books/locked.wdx"), fields, kFeedbackPages);
    InputDialogHook() = nullptr; // the real prompt
    const QStringList typed{"wrong", "right"};
    QStringList prompts;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->property("answered").toBool() || prompts.size() >= typed.size()) return;
        dialog->setProperty("answered", true);
        auto* prompt = dialog->findChild<QLabel*>(kInputDialogPromptName);
        prompts << (prompt ? prompt->text() : QString());
        const QString word = typed[prompts.size() - 1];
        XFocusWindow(dialog);
        XType(word);
        XKey("Return");
    });
    answer.start();
    window->OpenWdx(Utf8ToGbk(book));
    answer.stop();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[0], "请输入《密书》的密码：\n文件：locked.wdx");
    EXPECT_EQ(prompts[1],
              "密码错误，请重新输入（还可以输入 2 次）。\n请输入《密书》的密码：\n文件：locked.wdx");
    ASSERT_NE(window->Server().Book(), nullptr);
    EXPECT_TRUE(WaitText("第一页正文", Front()));
}

TEST_F(XInput, ADeletedBookmarkComesBackWithTheUndoButton) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/a.wdx"), "甲书", kFeedbackPages), "第一页正文");
    ShowTabsHolding(w.lst_BookIndex);
    XClickAt(w.btn3, w.btn3->rect().center()); // 添加
    ASSERT_EQ(w.BookmarkModel()->rowCount(), 1);
    XClickAt(w.lst_BookIndex, w.lst_BookIndex->visualRect(w.BookmarkModel()->index(0)).center());
    XClickAt(w.btn2, w.btn2->rect().center()); // 删除
    ASSERT_EQ(w.BookmarkModel()->rowCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return w.btn_UndoBookmark->isVisible(); }));
    XClickAt(w.btn_UndoBookmark, w.btn_UndoBookmark->rect().center());
    EXPECT_EQ(w.BookmarkModel()->rowCount(), 1);
    EXPECT_FALSE(w.btn_UndoBookmark->isVisible());
}
