// Reading a book in the real window with the real engine: opening, the contents tree and the pages
// following each other, refusals and password failures, tabs for new windows, the home page and its
// links, the properties page, and archive resources saved instead of shown.
#include "WindowFixture.h"
#include "support/ImagePixels.h"
#include "support/PageInput.h"
#include "support/TestImages.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "support/GbkLiteral.h"
#include "support/HttpTestServer.h"
#include "webview/GbkText.h"
#include "window/RecentFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::string& kGif = kGif2x1;
// Bytes of the archive resource: binary, with zero bytes.
const char kZipBytes[] = "PK\x03\x04\x14\x00\x00\x00\x08\x00zip\x00\xff\xfe body";
const std::string kZip(kZipBytes, sizeof kZipBytes - 1);

TBookFields DefaultFields() {
    TBookFields f;
    f.Title = G("测试书");
    f.Author = G("原作者");
    f.Maker = G("制作者");
    f.Remark = G("备注文字");
    return f;
}

// A small GBK site: contents 第一章 (index.htm) with the child 第二章 (sub\two.htm), then 第三章
// (three.htm); a style sheet, an image and an archive as resources. The first page links to the second
// page, to the archive and (in a new window) to the third page; the third page opens a new window by script.
std::string PackReadingBook(const std::string& file, const TBookFields& fields = DefaultFields()) {
    TBookWriter w(fields);
    const int32_t index = w.AddRecord(
        G("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
          "<title>第一章</title><link rel=\"stylesheet\" href=\"css/style.css\"></head><body>"
          "<p id=\"t\">第一章正文</p><img id=\"i\" src=\"img/a.gif\">"
          "<a id=\"next\" href=\"sub/two.htm\">下一页</a> <a id=\"zip\" href=\"doc/a.zip\">下载</a> "
          "<a id=\"blank\" href=\"three.htm\" target=\"_blank\">新窗口</a></body></html>"));
    const int32_t two = w.AddRecord(G("<html><head><meta charset=\"gbk\"><title>第二章</title></head>"
                                      "<body><p>第二章正文</p><a id=\"up\" href=\"../index.htm\">上一页</a>"
                                      "</body></html>"));
    const int32_t three =
        w.AddRecord(G("<html><head><meta charset=\"gbk\"><title>第三章</title></head><body><p>第三章正文</p>"
                      "<button id=\"open\" onclick=\"window.open('sub/two.htm')\">打开</button>"
                      "</body></html>"));
    const int32_t css = w.AddRecord("#t { color: rgb(0, 0, 200); }");
    const int32_t gif = w.AddRecord(kGif);
    const int32_t zip = w.AddRecord(kZip);
    w.Contents().push_back({G("第一章"), "index.htm", index, {{G("第二章"), "sub\\two.htm", two, {}}}});
    w.Contents().push_back({G("第三章"), "three.htm", three, {}});
    w.Resources() = {{"css\\style.css", css}, {"img\\a.gif", gif}, {"doc\\a.zip", zip}};
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

QStringList TopTexts(const QTreeView* tree) {
    QStringList out;
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        out << tree->model()->index(i, 0).data().toString();
    return out;
}

QStringList ListTexts(const QListView* list) {
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data().toString();
    return out;
}

// A node of a tree view's model with the given text, searched in tree order.
QModelIndex FindNode(const QAbstractItemModel* model, const QString& text, const QModelIndex& parent = {}) {
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex node = model->index(i, 0, parent);
        if (node.data().toString() == text) return node;
        const QModelIndex below = FindNode(model, text, node);
        if (below.isValid()) return below;
    }
    return {};
}

// The links of the home page's two history tables, "href" per link, the tables separated by "--".
const char kHistoryLinks[] = R"JS(
    (function () {
        var tables = document.querySelectorAll('table[style*="font-size:13px"]');
        var out = [];
        for (var i = 0; i < tables.length; ++i) {
            var links = tables[i].querySelectorAll('a');
            for (var j = 0; j < links.length; ++j) out.push(links[j].getAttribute('href'));
            if (i + 1 < tables.length) out.push('--');
        }
        return out.join('\n');
    })())JS";

} // namespace

class Reading : public WindowFixture {
protected:
    // The book's path as the window takes it (GBK) from a UTF-8 file-system path.
    static std::string G(const std::string& utf8Path) { return Utf8ToGbk(utf8Path); }

    QString Location(TWebBrowser* browser = nullptr) {
        return TWebBrowser::ReaderAddress(Page(browser)->url());
    }
    // Waits until the browser shows `address` and its text holds `part`.
    bool WaitPage(const QString& address, const QString& part, TWebBrowser* browser = nullptr) {
        return WaitUntil([&] { return Location(browser) == address && Text(browser).contains(part); });
    }
    QModelIndex Node(const QString& text) { return FindNode(window->tv_dirlist->model(), text); }
    QString Selected() { return window->tv_dirlist->currentIndex().data().toString(); }
    // What a mouse click on a tree node does: it becomes the current node, then the click event.
    void ClickNode(const QString& text) {
        const QModelIndex node = Node(text);
        ASSERT_TRUE(node.isValid()) << text.toStdString();
        window->tv_dirlist->setCurrentIndex(node);
        emit window->tv_dirlist->clicked(node);
    }
    // Clicks an element of the live page with the mouse, as the user would.
    void ClickInPage(const QString& selector, TWebBrowser* browser = nullptr) {
        TWebBrowser* target = browser ? browser : window->wb_home;
        ASSERT_TRUE(ClickElement(*target, selector, [&](const QString& s) {
            return RunJs(Page(browser), s);
        })) << selector.toStdString();
    }
    TWebBrowser* TabBrowser(int index) {
        QWidget* page = window->pgc_Main->widget(index);
        return page ? page->findChild<TWebBrowser*>() : nullptr;
    }
    QStringList HistoryLinks() { return RunJs(Page(), kHistoryLinks).toString().split('\n'); }
    // Opens the book and waits for its first page in the home tab.
    void OpenAndWait(const std::string& utf8Path) {
        window->OpenWdx(G(utf8Path));
        ASSERT_NE(window->Server().Book(), nullptr) << utf8Path;
        ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"))
            << Location().toStdString() << " | " << Text().left(200).toStdString();
    }
    // The home page, as closing the home tab shows it.
    void ShowHome() {
        window->pgc_Main->setCurrentIndex(0);
        window->act_CloseWeb->trigger();
        ASSERT_TRUE(WaitUntil([&] {
            return Location() == "about:blank" && Text().contains("WDX文件历史记录：") &&
                   RunJs(Page(), "document.title").toString() == "首页";
        }));
    }
};

TEST_F(Reading, OpeningFillsTheContentsAndShowsTheFirstPage) {
    Tfm_WDXReader3& w = Start();
    const std::string book = PackReadingBook(dir.File("books/book.wdx"));
    ASSERT_EQ(w.pgc_navTree->currentWidget(), w.tbs_EbookNav); // no book on the command line
    w.OpenWdx(G(book));
    ASSERT_NE(w.Server().Book(), nullptr);

    EXPECT_EQ(TopTexts(w.tv_dirlist), (QStringList{"第一章", "第三章"}));
    const QAbstractItemModel* tree = w.tv_dirlist->model();
    ASSERT_EQ(tree->rowCount(tree->index(0, 0)), 1);
    EXPECT_EQ(tree->index(0, 0, tree->index(0, 0)).data().toString(), "第二章");
    EXPECT_EQ(ListTexts(w.lst_Indexs).size(), 3);
    EXPECT_TRUE(ListTexts(w.lst_Indexs).contains("第二章"));
    EXPECT_EQ(ListTexts(w.lst_ResList), (QStringList{"css\\style.css", "img\\a.gif", "doc\\a.zip"}));
    EXPECT_TRUE(w.act_NavTree->isChecked());
    EXPECT_TRUE(w.pgc_navTree->isVisible());
    EXPECT_EQ(w.pgc_Nave->currentWidget(), w.tbs_WdxDir);
    EXPECT_EQ(w.pgc_navTree->currentWidget(), w.tbs_Books);
    EXPECT_TRUE(w.tv_dirlist->isVisible());
    EXPECT_TRUE(w.act_WDXComment->isEnabled());

    // The first node with a page is shown, in the home tab, with its style sheet and image.
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
    EXPECT_EQ(Selected(), "第一章");
    EXPECT_TRUE(w.tv_dirlist->isExpanded(tree->index(0, 0)));
    EXPECT_TRUE(
        WaitUntil([&] { return RunJs(Page(), "document.getElementById('i').naturalWidth").toInt() == 2; }));
    EXPECT_EQ(RunJs(Page(), "getComputedStyle(document.getElementById('t')).color").toString(),
              "rgb(0, 0, 200)");
    // The history holds the book and nothing of the blank pages the start-up loaded.
    EXPECT_EQ(w.AddressItems(), (std::vector<std::string>{G(book)}));
    EXPECT_TRUE(WaitUntil([&] { return w.pgc_Main->tabText(0) == "第一章"; }));
    EXPECT_TRUE(WaitUntil([&] { return w.windowTitle() == "第一章 - 测试书 - WDXReader3"; }))
        << w.windowTitle().toStdString();

    // A node whose page is shown already is not loaded again.
    EXPECT_FALSE(w.ShowEntry(w.Server().FindItem("index.htm"), ""));
}

TEST_F(Reading, TreeClicksLinksAndStepsMoveTogether) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackReadingBook(dir.File("book.wdx")));

    // A click on a node shows its page.
    ClickNode("第三章");
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "第三章正文"));
    ClickNode("第一章");
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));

    // A link inside the page: the served page moves the tree's selection.
    ClickInPage("#next");
    ASSERT_TRUE(WaitPage("wdx://reader/sub/two.htm", "第二章正文"));
    EXPECT_TRUE(WaitUntil([&] { return Selected() == "第二章"; })) << Selected().toStdString();
    ClickInPage("#up");
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
    EXPECT_TRUE(WaitUntil([&] { return Selected() == "第一章"; })) << Selected().toStdString();

    // Next and previous walk the contents in tree order; past either end nothing changes.
    struct Step {
        QAction* action;
        const char* node;
        const char* address;
        const char* text;
    } steps[] = {
        {w.act_WDXNavNext, "第二章", "wdx://reader/sub/two.htm", "第二章正文"},
        {w.act_WDXNavNext, "第三章", "wdx://reader/three.htm", "第三章正文"},
        {w.act_WDXNavNext, "第三章", "wdx://reader/three.htm", "第三章正文"},
        {w.act_WDXNavPrev, "第二章", "wdx://reader/sub/two.htm", "第二章正文"},
        {w.act_WDXNavPrev, "第一章", "wdx://reader/index.htm", "第一章正文"},
        {w.act_WDXNavPrev, "第一章", "wdx://reader/index.htm", "第一章正文"},
    };
    for (const Step& s : steps) {
        s.action->trigger();
        EXPECT_EQ(Selected(), s.node) << s.action->text().toStdString() << " to " << s.node;
        ASSERT_TRUE(WaitPage(s.address, s.text)) << s.node;
    }

    // The index list shows a line's page on a double click.
    const QAbstractItemModel* index = w.lst_Indexs->model();
    const QModelIndex line =
        index->match(index->index(0, 0), Qt::DisplayRole, "第三章", 1, Qt::MatchExactly).value(0);
    ASSERT_TRUE(line.isValid());
    w.lst_Indexs->setCurrentIndex(line);
    emit w.lst_Indexs->doubleClicked(line);
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "第三章正文"));
    EXPECT_TRUE(WaitUntil([&] { return Selected() == "第三章"; }));

    // Ctrl+Home goes back to the first page.
    w.act_WDXNavHome->trigger();
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
}

TEST_F(Reading, RefreshFetchesTheBookPageAgain) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackReadingBook(dir.File("book.wdx")));
    int served = 0;
    auto select = w.Server().OnNodeServed;
    w.Server().OnNodeServed = [&](TContentItem* item) {
        ++served;
        select(item);
    };
    RunJs(Page(), "window.marker = 7");
    ASSERT_EQ(RunJs(Page(), "window.marker").toInt(), 7);

    w.act_Refresh->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        return RunJs(Page(), "typeof window.marker").toString() == "undefined" &&
               Text().contains("第一章正文");
    }));
    EXPECT_EQ(Location(), "wdx://reader/index.htm");
    EXPECT_TRUE(WaitUntil([&] { return served == 1; })) << served; // from the content server, not a cache
}

TEST_F(Reading, WrongOrCancelledPasswordLeavesNoBookOpen) {
    TBookFields fields = DefaultFields();
    fields.Password = G("密码");
    const std::string book = PackReadingBook(dir.File("locked.wdx"), fields);
    const QString first = "输入密码|请输入《测试书》的密码：\n文件：locked.wdx";
    const QString again =
        "输入密码|密码错误，请重新输入（还可以输入 %1 次）。\n请输入《测试书》的密码：\n文件：locked.wdx";
    struct Case {
        const char* name;
        std::optional<QString> answer;
        std::vector<QString> prompts;
        bool told; // a wrong password is said so once the tries are spent; a cancel is the user's own choice
    } cases[] = {
        {"wrong", QString("错误"), {first, again.arg(2), again.arg(1)}, true},
        {"cancelled", std::nullopt, {first}, false},
        {"empty", QString(), {first, again.arg(2), again.arg(1)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        passwordPrompts.clear();
        Tfm_WDXReader3& w = Start();
        const size_t before = messages.Requests().size();
        password = c.answer;
        w.OpenWdx(G(book));
        EXPECT_EQ(passwordPrompts, c.prompts);
        if (c.told) {
            ASSERT_EQ(messages.Requests().size(), before + 1);
            EXPECT_EQ(messages.LastText(), "密码错误, 请输入正确的密码");
            EXPECT_EQ(messages.Requests().back().flags & 0xF0, MB_ICONEXCLAMATION);
        } else {
            EXPECT_EQ(messages.Requests().size(), before);
        }
        EXPECT_EQ(w.Server().Book(), nullptr);
        EXPECT_EQ(w.tv_dirlist->model()->rowCount(), 0);
        EXPECT_FALSE(w.act_WDXComment->isEnabled());
    }
    // The right password opens it.
    password = QString("密码");
    OpenAndWait(book);
    EXPECT_EQ(TopTexts(window->tv_dirlist), (QStringList{"第一章", "第三章"}));
}

TEST_F(Reading, AWrongPasswordAsksAgainAndTheRightOneThenOpens) {
    TBookFields fields = DefaultFields();
    fields.Password = G("密码");
    // A hostile title: line breaks and control characters must not reshape the prompt.
    fields.Title = G("测试\r\n书\x1b\t名");
    const std::string book = PackReadingBook(dir.File("locked.wdx"), fields);
    Tfm_WDXReader3& w = Start();
    std::vector<QString> answers = {"错一", "密码"};
    std::vector<InputDialogRequest> asked;
    InputDialogHook() = [&](const InputDialogRequest& r) -> std::optional<QString> {
        asked.push_back(r);
        return asked.size() <= answers.size() ? answers[asked.size() - 1] : QString();
    };
    const size_t before = messages.Requests().size();
    w.OpenWdx(G(book));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].masked);
    EXPECT_EQ(asked[0].prompt, "请输入《测试 书 名》的密码：\n文件：locked.wdx");
    EXPECT_EQ(asked[1].prompt,
              "密码错误，请重新输入（还可以输入 2 次）。\n请输入《测试 书 名》的密码：\n文件：locked.wdx");
    EXPECT_TRUE(asked[1].value.isEmpty()); // the wrong password is not offered again
    EXPECT_EQ(messages.Requests().size(), before);
    ASSERT_NE(w.Server().Book(), nullptr);
    EXPECT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
}

TEST_F(Reading, AFailedOpenKeepsTheOpenBookWorking) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackReadingBook(dir.File("open.wdx")));
    const TWDXManage* open = w.Server().Book();
    TBookFields locked = DefaultFields();
    locked.Password = G("密码");
    const std::string lockedBook = PackReadingBook(dir.File("locked.wdx"), locked);
    const std::string notABook = dir.Write("not-a-book.wdx", "this is no book at all");
    struct Case {
        std::string path;
        std::optional<QString> answer;
        size_t told; // message boxes: none for a cancel
    } cases[] = {
        {lockedBook, std::nullopt, 0}, {lockedBook, QString("错误"), 1}, {notABook, std::nullopt, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        password = c.answer;
        const size_t before = messages.Requests().size();
        w.OpenWdx(G(c.path));
        EXPECT_EQ(messages.Requests().size(), before + c.told);
        // The book, its tree, its page and its commands are all still there and working.
        EXPECT_EQ(w.Server().Book(), open);
        EXPECT_EQ(TopTexts(w.tv_dirlist), (QStringList{"第一章", "第三章"}));
        EXPECT_TRUE(w.act_WDXComment->isEnabled());
        w.ShowEntry(w.Server().FindItem("three.htm"), "");
        EXPECT_TRUE(WaitPage("wdx://reader/three.htm", "第三章正文"));
        w.ShowEntry(w.Server().FindItem("index.htm"), "");
        EXPECT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
    }
}

TEST_F(Reading, SameFileMissingFileAndOtherFilesWithABookOpen) {
    Tfm_WDXReader3& w = Start();
    const std::string book = PackReadingBook(dir.File("book.wdx"));
    OpenAndWait(book);
    const TWDXManage* open = w.Server().Book();

    struct Case {
        std::string path;
        QString message;
        unsigned icon;
    } cases[] = {
        {book, "文件已打开", MB_ICONINFORMATION},
        // File names keep their letter case here: another name is another file, and it is not there.
        {dir.File("BOOK.WDX"), QString::fromStdString("文件不存在：" + dir.File("BOOK.WDX")),
         MB_ICONEXCLAMATION},
        {dir.File("missing.wdx"), QString::fromStdString("文件不存在：" + dir.File("missing.wdx")),
         MB_ICONEXCLAMATION},
        {dir.File("中文/缺少.htm"), QString::fromStdString("文件不存在：" + dir.File("中文/缺少.htm")),
         MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t before = messages.Requests().size();
        w.OpenWdx(G(c.path));
        ASSERT_EQ(messages.Requests().size(), before + 1);
        EXPECT_EQ(messages.LastText(), c.message);
        EXPECT_EQ(messages.Requests().back().flags & 0xF0, c.icon);
        EXPECT_EQ(w.Server().Book(), open);
        EXPECT_EQ(Location(), "wdx://reader/index.htm");
    }

    // An existing page that is not a book is shown in the browser; the book stays open.
    const std::string page =
        dir.Write("本地/page.htm", G("<html><head><meta charset=\"gbk\"><title>本地页</title></head>"
                                     "<body><p>本地页面内容</p></body></html>"));
    const size_t before = messages.Requests().size();
    w.OpenWdx(G(page));
    ASSERT_TRUE(WaitUntil([&] { return Text().contains("本地页面内容"); }));
    EXPECT_EQ(Page()->url().toLocalFile().toStdString(), page);
    EXPECT_EQ(messages.Requests().size(), before);
    EXPECT_EQ(w.Server().Book(), open);
    EXPECT_EQ(TopTexts(w.tv_dirlist), (QStringList{"第一章", "第三章"}));
    const std::vector<std::string> items = w.AddressItems();
    EXPECT_NE(std::find(items.begin(), items.end(), G(page)), items.end());
    // The tree still shows the book's pages.
    ClickNode("第三章");
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "第三章正文"));
}

TEST_F(Reading, NewWindowsOpenInTabsThatCloseAgain) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackReadingBook(dir.File("book.wdx")));
    ASSERT_EQ(w.pgc_Main->count(), 1);

    // A link with target=_blank opens a tab of its own.
    ClickInPage("#blank");
    ASSERT_TRUE(WaitUntil([&] { return w.pgc_Main->count() == 2; }));
    EXPECT_EQ(w.pgc_Main->currentIndex(), 1);
    TWebBrowser* second = TabBrowser(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "第三章正文", second));
    EXPECT_TRUE(WaitUntil([&] { return w.pgc_Main->tabText(1) == "第三章"; }))
        << w.pgc_Main->tabText(1).toStdString();
    EXPECT_EQ(w.ActiveBrowser(), second);
    EXPECT_EQ(Location(), "wdx://reader/index.htm"); // the first tab keeps its page

    // window.open from the page's script: one more tab.
    ClickInPage("#open", second);
    ASSERT_TRUE(WaitUntil([&] { return w.pgc_Main->count() == 3; }));
    TWebBrowser* third = TabBrowser(2);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(WaitPage("wdx://reader/sub/two.htm", "第二章正文", third));
    EXPECT_EQ(w.pgc_Main->currentIndex(), 2);

    // Ctrl+W closes the active tab; the one before becomes active.
    w.act_CloseWeb->trigger();
    EXPECT_EQ(w.pgc_Main->count(), 2);
    EXPECT_EQ(w.pgc_Main->currentIndex(), 1);
    EXPECT_EQ(w.ActiveBrowser(), second);
    w.pgc_Main->setCurrentIndex(1);
    w.act_CloseWeb->trigger();
    EXPECT_EQ(w.pgc_Main->count(), 1);
    EXPECT_EQ(w.pgc_Main->currentWidget(), w.tbs_htmlHome);

    // The home tab is not closed: it shows the home page again.
    w.act_CloseWeb->trigger();
    EXPECT_EQ(w.pgc_Main->count(), 1);
    ASSERT_TRUE(
        WaitUntil([&] { return Location() == "about:blank" && Text().contains("WDX文件历史记录："); }));
    EXPECT_TRUE(Text().contains("book.wdx"));
    EXPECT_EQ(w.cbb_url->currentText(), "about:blank");
}

TEST_F(Reading, HomePageListsTheHistoryAndItsLinksWork) {
    HttpTestServer server("<html><head><title>web</title></head><body>网络页面</body></html>", "");
    Tfm_WDXReader3& w = Start();
    const std::string a = PackReadingBook(dir.File("shelf/a.wdx"));
    const std::string b = PackReadingBook(dir.File("shelf/b.wdx"));
    const QString web = server.Url("/page");

    OpenAndWait(a);
    w.GoToAddress(ToGbk(web));
    ASSERT_TRUE(WaitPage(web, "网络页面"));
    w.OpenWdx(G(b));
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
    ASSERT_EQ(w.Server().Book()->FileName(), b);

    // Books on the left and web addresses on the right, the newest first.
    ShowHome();
    EXPECT_EQ(HistoryLinks(),
              (QStringList{"open://|" + QString::fromStdString(b) + "|",
                           "commnet://|" + QString::fromStdString(b) + "|",
                           "open://|" + QString::fromStdString(a) + "|",
                           "commnet://|" + QString::fromStdString(a) + "|", "--", "open://|" + web + "|"}));

    // The book link of the older book opens it again.
    ClickInPage(QString("a[href=\"open://|%1|\"]").arg(QString::fromStdString(a)));
    ASSERT_TRUE(WaitUntil([&] { return w.Server().Book() && w.Server().Book()->FileName() == a; }));
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));

    // The link of the book that is open says so.
    ShowHome();
    const size_t before = messages.Requests().size();
    ClickInPage(QString("a[href=\"open://|%1|\"]").arg(QString::fromStdString(a)));
    ASSERT_TRUE(WaitUntil([&] { return messages.Requests().size() == before + 1; }));
    EXPECT_EQ(messages.LastText(), "文件已打开");

    // The comment link of the open book does not open it again; it goes to the book's comment page.
    w.Server().CommentHost = server.Url("").mid(7).toStdString();
    const TWDXManage* open = w.Server().Book();
    ClickInPage(QString("a[href=\"commnet://|%1|\"]").arg(QString::fromStdString(a)));
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : server.Requests())
            if (r.path.startsWith("/q?cl=WDXReader3&")) return true;
        return false;
    }));
    EXPECT_TRUE(WaitUntil([&] { return Location().startsWith(server.Url("/q?")); }));
    EXPECT_EQ(w.Server().Book(), open);
    EXPECT_EQ(messages.Requests().size(), before + 1);

    // "clear:(wdx)" empties the book half; the file keeps only the web addresses.
    const QString rurls = QString::fromStdString(Home("RURLs.dat"));
    ShowHome();
    ClickInPage("a[href=\"clear:(wdx)\"]");
    ASSERT_TRUE(WaitUntil([&] { return HistoryLinks().value(0) == "--"; }))
        << HistoryLinks().join(' ').toStdString();
    EXPECT_TRUE(HistoryLinks().contains("open://|" + web + "|"));
    std::vector<std::string> saved;
    ASSERT_TRUE(LoadRecentURLs(rurls, saved));
    ASSERT_FALSE(saved.empty());
    for (const std::string& item : saved)
        EXPECT_TRUE(item.rfind("http://127.0.0.1:", 0) == 0) << item;
    EXPECT_NE(std::find(saved.begin(), saved.end(), ToGbk(web)), saved.end());

    // "clear:(url)" empties the web half as well; the file is empty.
    ClickInPage("a[href=\"clear:(url)\"]");
    ASSERT_TRUE(WaitUntil([&] { return HistoryLinks() == QStringList{"--"}; }))
        << HistoryLinks().join(' ').toStdString();
    ASSERT_TRUE(LoadRecentURLs(rurls, saved));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(Text().contains("浏览器历史记录："));
}

TEST_F(Reading, WebHistoryLinksGoToTheWebWithEitherSchemeOrNone) {
    // A secure address and one typed without a scheme but with a folder part are web addresses, with or
    // without a book open: no book is opened for them and nothing is said.
    HttpTestServer server("<html><head><title>news</title></head><body>新闻页面</body></html>", "");
    Tfm_WDXReader3& w = Start();
    const std::string book = PackReadingBook(dir.File("shelf/a.wdx"));
    const QString typed = server.Url("/news").mid(QString("http://").size()); // "127.0.0.1:PORT/news"
    const QString secure = "https://127.0.0.1:1/secure";                      // nothing answers there
    w.AddAddress(ToGbk(typed));
    w.AddAddress(ToGbk(secure));
    for (const bool bookOpen : {false, true}) {
        SCOPED_TRACE(bookOpen ? "a book open" : "no book open");
        if (bookOpen) OpenAndWait(book);
        const size_t said = messages.Requests().size();
        ShowHome();
        ClickInPage(QString("a[href=\"open://|%1|\"]").arg(typed));
        ASSERT_TRUE(WaitPage(server.Url("/news"), "新闻页面")) << Location().toStdString();
        ShowHome();
        ClickInPage(QString("a[href=\"open://|%1|\"]").arg(secure));
        // Its failed load ends (the engine's error page) before the next step opens a book into this tab.
        EXPECT_TRUE(WaitUntil([&] { return Location() == secure && !w.wb_home->Busy(); }))
            << Location().toStdString();
        EXPECT_EQ(messages.Requests().size(), said) << messages.LastText().toStdString();
        EXPECT_EQ(w.Server().Book() != nullptr, bookOpen);
    }
}

TEST_F(Reading, ClearingTheWebHalfKeepsTheBooksOnFile) {
    HttpTestServer server("<html><body>网络页面</body></html>", "");
    Tfm_WDXReader3& w = Start();
    const std::string a = PackReadingBook(dir.File("a.wdx"));
    OpenAndWait(a);
    const QString web = server.Url("/x");
    w.GoToAddress(ToGbk(web));
    ASSERT_TRUE(WaitPage(web, "网络页面"));
    ShowHome();
    ClickInPage("a[href=\"clear:(url)\"]");
    ASSERT_TRUE(WaitUntil([&] {
        return HistoryLinks() == QStringList({"open://|" + QString::fromStdString(a) + "|",
                                              "commnet://|" + QString::fromStdString(a) + "|", "--"});
    })) << HistoryLinks().join(' ').toStdString();
    std::vector<std::string> saved;
    ASSERT_TRUE(LoadRecentURLs(QString::fromStdString(Home("RURLs.dat")), saved));
    EXPECT_EQ(saved, (std::vector<std::string>{G(a)}));
    // The refused link leaves the browser idle: the window's waits for a page end at once.
    EXPECT_TRUE(WaitUntil([&] { return !w.wb_home->Busy(); }));
    EXPECT_NE(w.Server().Book(), nullptr); // clearing the history closes nothing
}

// The engine reports a completed load after a script round trip; by then the home page may stand where the
// book page was. The late report of the book page must not put the book address into the address history.
TEST_F(Reading, LateCompletionOfABookPageStaysOutOfTheAddressHistory) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackReadingBook(dir.File("a.wdx")));
    ShowHome();
    ASSERT_TRUE(w.wb_home->OnDocumentComplete);
    w.wb_home->OnDocumentComplete(*w.wb_home, "wdx://reader/index.htm");
    for (const std::string& item : w.AddressItems())
        EXPECT_EQ(item.rfind("wdx:", 0), std::string::npos) << item;
    // A web page's late report still counts as the page the tab showed.
    w.wb_home->OnDocumentComplete(*w.wb_home, "http://127.0.0.1:1/late");
    const std::vector<std::string> items = w.AddressItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "http://127.0.0.1:1/late"), items.end());
}

TEST_F(Reading, OpenDocumentLinkAsksForTheFile) {
    Tfm_WDXReader3& w = Start();
    const std::string book = PackReadingBook(dir.File("a.wdx"));
    int asked = 0;
    QString answer;
    OpenDialogHook() = [&] {
        ++asked;
        return answer;
    };
    ASSERT_TRUE(WaitText("打开文档"));
    ClickInPage("a[href=\"open:(wdx)\"]");
    ASSERT_TRUE(WaitUntil([&] { return asked == 1; }));
    EXPECT_EQ(w.Server().Book(), nullptr); // cancelled
    answer = QString::fromStdString(book);
    ClickInPage("a[href=\"open:(wdx)\"]");
    ASSERT_TRUE(WaitUntil([&] { return asked == 2 && w.Server().Book(); }));
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "第一章正文"));
}

TEST_F(Reading, PropertiesPageShowsTheBookFields) {
    TBookFields fields = DefaultFields();
    fields.CanModify = false;
    fields.CanCopy = false;
    fields.CreateTime = ((44u << 9 | 5u << 5 | 6u) << 16) | (7u << 11 | 8u << 5 | 5u); // 2024-05-06 07:08:10
    // A folder and a file name outside ASCII: the page is GBK, the file system's names are not.
    const std::string book = PackReadingBook(dir.File("书库/属性.wdx"), fields);
    Tfm_WDXReader3& w = Start();
    OpenAndWait(book);

    w.act_WDXAttr->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Text().contains("文档备注："); }));
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%08X",
                  static_cast<unsigned>(w.Server().Book()->Header.Checksum));
    ASSERT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(checksum).hasMatch());
    const QStringList expected{
        "属性.wdx 的属性",
        QString::fromStdString("文档路径：" + book),
        "文档主题：测试书",
        "文档版本：20090626",
        QString("文档校验：") + checksum,
        "创建日期：2024-05-06 07:08:10",
        "原版作者：原作者",
        "制作作者：制作者",
        "可否修改：False",
        "可否打印：True",
        "可否复制：False",
        "文档备注：备注文字",
    };
    QStringList lines = Text().split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(RunJs(Page(), "document.title").toString(), "属性.wdx 的属性");
    EXPECT_EQ(RunJs(Page(), "document.body.getAttribute('bgcolor')").toString(), "#FFFFFF");

    // On a web page with a book open: the page's own properties first, then the book's.
    const std::string page =
        dir.Write("page.htm", "<html><head><title>web</title></head><body>local</body></html>");
    w.OpenWdx(G(page));
    ASSERT_TRUE(WaitUntil([&] { return Text().contains("local"); }));
    const size_t before = messages.Requests().size();
    w.act_WDXAttr->trigger();
    ASSERT_EQ(messages.Requests().size(), before + 1);
    EXPECT_TRUE(messages.LastText().contains("file://" + QString::fromStdString(page)))
        << messages.LastText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Text().contains("文档备注：备注文字"); }));
}

TEST_F(Reading, ArchiveLinksAreSavedInsteadOfShown) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackReadingBook(dir.File("book.wdx")));
    std::vector<QString> offered;
    QString answer = QString::fromStdString(dir.File("saved/a copy.zip"));
    QDir().mkpath(QString::fromStdString(dir.File("saved")));
    SaveDialogHook() = [&](const QString& name) {
        offered.push_back(name);
        return answer;
    };

    // The link in the page: the save dialog offers the file name, the record's bytes are written.
    ClickInPage("#zip");
    ASSERT_TRUE(WaitUntil([&] { return offered.size() == 1; }));
    EXPECT_EQ(offered[0], "a.zip");
    EXPECT_EQ(ReadFile(answer.toStdString()), kZip);
    EXPECT_TRUE(WaitUntil([&] { return !w.wb_home->Busy(); }));
    // The navigation was cancelled: the page is still there, as it was.
    RunJs(Page(), "window.still = 1");
    EXPECT_EQ(Location(), "wdx://reader/index.htm");
    EXPECT_EQ(RunJs(Page(), "window.still").toInt(), 1);
    EXPECT_TRUE(Text().contains("第一章正文"));
    EXPECT_EQ(messages.Requests().size(), 0u);

    // Straight calls: which addresses are archives of the book.
    answer.clear(); // the dialog is cancelled from here on
    struct Case {
        const char* address;
        bool saved;
        bool asked;
    } cases[] = {
        {"wdx://reader/doc/a.zip", true, true},
        {"wdx://reader/DOC/a.zip", true, true},   // looked up without the letter case of its folder
        {"wdx://reader/doc/A.ZIP", false, false}, // the extension is compared as written
        {"wdx://reader/doc/a.Zip", false, false},
        {"wdx://reader/doc/other.zip", false, false}, // not in the book
        {"wdx://reader/index.htm", false, false},
        {"wdx://reader/img/a.gif", false, false},
    };
    for (const Case& c : cases) {
        offered.clear();
        EXPECT_EQ(w.SaveArchiveRecord(c.address), c.saved) << c.address;
        EXPECT_EQ(offered.size(), c.asked ? 1u : 0u) << c.address;
    }
    EXPECT_EQ(messages.Requests().size(), 0u);

    // A file that cannot be written is reported; the navigation is still cancelled.
    answer = QString::fromStdString(dir.File("no/such/folder/a.zip"));
    EXPECT_TRUE(w.SaveArchiveRecord("wdx://reader/doc/a.zip"));
    EXPECT_EQ(messages.LastText(), "读取文件失败");
    EXPECT_EQ(messages.Requests().back().flags & 0xF0, MB_ICONINFORMATION);
}

TEST_F(Reading, ScreenshotOfAnOpenBook) {
    Tfm_WDXReader3& w = Start();
    w.resize(1016, 600);
    OpenAndWait(PackReadingBook(dir.File("书库/测试书.wdx")));
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "document.getElementById('i').complete").toBool(); }));
    ASSERT_TRUE(WaitUntil([&] { return w.pgc_Main->tabText(0) == "第一章"; }));
    // Let the engine paint the page it has laid out.
    WaitUntil([] { return false; }, 500);
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(WDX_BINARY_DIR "/screenshots/book-open.png"));
    // The page's text and the contents tree's entries are on the screen.
    const auto area = [&](QWidget* widget) {
        return QRect(widget->mapTo(&w, QPoint(0, 0)) * shot.devicePixelRatio(),
                     widget->size() * shot.devicePixelRatio());
    };
    EXPECT_GT(CountPixels(shot, area(w.wb_home), IsInk), 50);
    EXPECT_GT(CountPixels(shot, area(w.tv_dirlist->viewport()), IsInk), 50);
}
