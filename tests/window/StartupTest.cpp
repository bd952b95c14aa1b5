// The window as it comes up: state, actions, menus, and the quit question.
#include "WindowFixture.h"
#include "support/ImagePixels.h"

#include "book/BookWriter.h"
#include "common/PageControl.h"
#include "window/RecentFiles.h"

#include <QDropEvent>
#include <QMimeData>

#include "common/AnsiCodec.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>

using namespace wdx;
using namespace wdx::test;

namespace {

// Turns a menu into its captions, with "-" for each separator, so a whole menu, separators and
// order included, is checked by one EXPECT_EQ; a menu with no actions gives an empty list.
QStringList Entries(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// A book of one page that shows its title.
std::string PackStartupBook(const TempDir& dir, const std::string& name, const std::string& title,
                            const std::string& password = {}) {
    // Only the title and, when one is given, the password are set; the title is both the contents
    // entry's name and the page's whole body text, so WaitText(title) proves the book's page is on
    // screen.
    TBookFields f;
    f.Title = title;
    f.Password = password;
    TBookWriter w(f);
    // The single contents entry names the page "p.htm" and points at the record AddRecord returns;
    // the book is built in memory and written by dir.Write, whose path is returned.
    w.Contents().push_back({title, "p.htm", w.AddRecord("<html><body>" + title + "</body></html>"), {}});
    return dir.Write(name, w.Build());
}

} // namespace

// Adds nothing to WindowFixture: each test uses its Start, window, dir, messages, password and the
// text and script helpers.
class Startup : public WindowFixture {};

TEST_F(Startup, FirstRunState) {
    Tfm_WDXReader3& w = Start();
    // A first run has no stored colour, so these are the values the window picks itself; the
    // default item's Tag holds clBtnFace, not the colour in use.
    EXPECT_EQ(w.Color(), 0xF0CAA6);
    EXPECT_TRUE(w.mniN_ColorBlue->isChecked());
    EXPECT_FALSE(w.mniN_ColorDefault->isChecked());
    EXPECT_EQ(w.mniN_ColorDefault->property("Tag").toInt(), clBtnFace);
    EXPECT_FALSE(w.act_NavTree->isChecked());
    EXPECT_FALSE(w.pgc_navTree->isVisible());
    EXPECT_EQ(w.cbb_url->count(), 0);
    EXPECT_TRUE(w.windowTitle().endsWith("WDXReader3"));
    // With no book named the side bar shows tbs_EbookNav;
    // NamedBookFillsTheHomeTabElseTheHomePageDoes checks that a named book gives tbs_Books
    // instead.
    EXPECT_EQ(w.pgc_navTree->currentWidget(), w.tbs_EbookNav); // no book named
    EXPECT_EQ(w.ActiveBrowser(), w.wb_home);
    EXPECT_EQ(w.pgc_Main->Tag(), 999);
    // The home page with its two empty history tables.
    ASSERT_TRUE(WaitText("WDX文件历史记录："));
    EXPECT_TRUE(Text().contains("浏览器历史记录："));
    // Counts the rows of each table whose style mentions 13px; "0,0" means exactly two such
    // tables, both empty, as a fresh home has no history.
    EXPECT_EQ(RunJs(Page(), "Array.from(document.querySelectorAll('table[style*=\"13px\"]'))"
                            ".map(t => t.rows.length).join()")
                  .toString(),
              "0,0");
    EXPECT_EQ(RunJs(Page(), "document.title").toString(), "首页");
    EXPECT_EQ(w.cbb_url->currentText(), "about:blank");

    // What a user sees first.
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    // A predicate that never holds turns WaitUntil into a fixed 500 ms pause, so the home page can
    // paint before the grab.
    WaitUntil([] { return false; }, 500);
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(WDX_BINARY_DIR "/screenshots/startup.png"));
    // The home page's texts are on the screen, not only in its document.
    const QRect page(w.wb_home->mapTo(&w, QPoint(0, 0)) * shot.devicePixelRatio(),
                     w.wb_home->size() * shot.devicePixelRatio());
    // The grab is in device pixels, so the home browser's rectangle is scaled by the image's
    // devicePixelRatio; more than 200 ink pixels inside it means the texts were really drawn.
    EXPECT_GT(CountPixels(shot, page, IsInk), 200);
}

TEST_F(Startup, ActionsCaptionsShortcutsAndTags) {
    Tfm_WDXReader3& w = Start();
    struct Row {
        const char* name;
        const char* caption;
        const char* shortcut;
        int tag;
    } rows[] = {
        {"act_exit", "退出", "", 1},
        {"act_openfile", "打开...", "Ctrl+O", 2},
        {"act_NavTree", "侧边栏", "F12", 3},
        {"act_TvExpand", "全部展开", "", 4},
        {"act_TvCollapsed", "全部收缩", "", 5},
        {"act_FullScreen", "全屏显示", "F11", 7},
        {"act_GoHome", "主页", "", 1},
        {"act_Refresh", "刷新", "", 2},
        {"act_Stop", "停止", "", 3},
        {"act_GoTo", "前进", "", 4},
        {"act_GoBack", "后退", "", 5},
        {"act_print", "打印预览", "", 6},
        {"act_saveas", "另存为...", "Ctrl+S", 8},
        {"act_Favorite", "收藏夹", "", 0},
        {"act_CloseWeb", "关闭该页", "Ctrl+W", 0},
        {"act_NewTab", "新建标签页", "Ctrl+T", 0},
        {"act_browseMode", "文本模式", "", 1},
        {"act_NotImageMode", "无图片模式", "", 2},
        {"act_Help", "打开帮助", "", 1},
        {"atc_about", "关于", "", 2},
        {"act_Update", "软件更新", "", 3},
        {"act1", "历史记录", "", 0},
        {"act_WDXAttr", "文件属性", "", 0},
        {"act_WDXCopy", "复制", "", 1},
        {"act_WDXSelectAll", "全选", "Ctrl+A", 2},
        {"act_WDXSearch", "搜索", "Ctrl+F", 3},
        {"act_WDXAddComent", "添加备注", "", 4},
        {"act_WDXModified", "修改当前内容", "", 5},
        {"act_WDXNavHome", "主页", "Ctrl+Home", 1},
        {"act_WDXNavPrev", "上一页", "Ctrl+Up", 2},
        {"act_WDXNavNext", "下一页", "Ctrl+Down", 3},
        {"act_WDXViewSource", "查看源", "", 6},
        {"act_WDXComment", "评论此文档", "", 7},
        {"act_WDXShared", "共享此文档", "", 8},
        {"act_ref", "更多资源", "", 0},
    };
    // Each row is looked up by object name; ASSERT_NE ends the test at the first missing action,
    // since the checks after it would go through a null pointer.
    for (const Row& r : rows) {
        auto* a = w.findChild<QAction*>(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption)) << r.name;
        // An empty shortcut string stands for no shortcut, as an empty key sequence prints as "".
        EXPECT_EQ(a->shortcut().toString(), r.shortcut) << r.name;
        // Tags repeat across rows (several are 1 or 0), so a tag is only checked together with its
        // action's name.
        EXPECT_EQ(a->property("Tag").toInt(), r.tag) << r.name;
    }
    EXPECT_EQ(w.act_exit->toolTip(), "关闭并退出WDXReader3");
    EXPECT_EQ(w.act_CloseWeb->toolTip(), "双击也可以关闭该页");
    EXPECT_EQ(w.act_WDXComment->toolTip(), "发表、查看此WDX文档的评论");
    // The comment and share actions exist but start disabled, and share is also hidden.
    EXPECT_FALSE(w.act_WDXComment->isEnabled());
    EXPECT_FALSE(w.act_WDXShared->isEnabled());
    EXPECT_FALSE(w.act_WDXShared->isVisible());
    EXPECT_TRUE(w.N_NoScript->isChecked());
    // These widgets are only checked for existence, by name, whatever their type.
    for (const char* name :
         {"tv_dirlist", "lst_Indexs", "lst_ResList", "cbb_url", "cbb_Key", "btn_Test", "wb_home",
          "wb_AdSense", "pgc_Main", "pgc_navTree", "pgc_Nave", "spl_main", "stat1", "tlb1", "tlb2"})
        EXPECT_NE(w.findChild<QObject*>(name), nullptr) << name;
    EXPECT_FALSE(w.btn_Test->isVisible());
    EXPECT_FALSE(w.lst_ResList->isVisible());
}

TEST_F(Startup, MenusInOrder) {
    Tfm_WDXReader3& w = Start();
    QStringList titles;
    for (const QAction* a : w.mm1->actions())
        titles << a->text();
    // Top-level menus are the menu bar's actions, compared by caption in order.
    EXPECT_EQ(titles, (QStringList{"文件", "编辑", "视图", "工具", "帮助"}));
    EXPECT_EQ(Entries(w.mm1File), (QStringList{"新建标签页", "打开...", "书架...", "另存为...", "-",
                                               "打印预览", "文件属性", "-", "退出"}));
    EXPECT_EQ(Entries(w.mm1Edit), (QStringList{"复制", "全选", "-", "搜索", "查看源", "-", "撤销删除书签",
                                               "-", "高亮", "高亮颜色", "添加笔记…", "导出笔记…"}));
    // The trailing spaces in the forward entry are part of the expected caption: a trimmed caption
    // fails this check.
    EXPECT_EQ(Entries(w.mm1View),
              (QStringList{"导航条", "侧边栏", "-", "主页", "刷新", "显示比例", "-", "前进      ", "后退",
                           "停止", "-", "全屏显示", "-", "页面主题", "字体与版式…"}));
    EXPECT_EQ(Entries(w.Nweb_Scle), (QStringList{"还原", "放大", "缩小"}));
    EXPECT_EQ(Entries(w.mm1Tools), (QStringList{"更多资源", "-", "评论此文档", "共享此文档", "-", "配色方案",
                                                "-", "记住阅读位置", "启动时恢复上次打开的书"}));
    EXPECT_EQ(Entries(w.mniColorScheme), (QStringList{"默认", "粉蓝", "粉绿", "粉红", "自定义"}));
    EXPECT_EQ(Entries(w.mm1Help), (QStringList{"打开帮助", "软件更新", "-", "关于"}));
    EXPECT_EQ(Entries(w.pm_Main), (QStringList{"更多资源", "-", "浏览模式", "新建标签页", "关闭该页",
                                               "关闭脚本提示", "全屏显示", "-", "评论此文档", "共享此文档"}));
    EXPECT_EQ(Entries(w.pm_Webwdx),
              (QStringList{"更多资源", "-",      "上一页",   "下一页",     "侧边栏",     "-",
                           "主页",     "后退",   "前进",     "-",          "复制",       "全选",
                           "搜索",     "查看源", "-",        "评论此文档", "共享此文档", "文件属性",
                           "-",        "高亮",   "高亮颜色", "添加笔记…",  "导出笔记…"}));
    EXPECT_EQ(Entries(w.pm_pgcNave),
              (QStringList{"全部展开", "全部收缩", "-", "评论此文档", "共享此文档", "-", "文件属性", "-"}));
    EXPECT_EQ(Entries(w.pm_search),
              (QStringList{"页面搜索", "全文搜索", "Goolge搜索", "Bing搜索", "Baidu搜索"}));
    // The first search entry, page search, starts checked.
    EXPECT_TRUE(w.pm_search->actions()[0]->isChecked());
}

TEST_F(Startup, StoredColourAndSideBarToggle) {
    {
        Start();
        // The setting is written through a first window, and that window is destroyed, so the
        // second Start must read the colour back from storage.
        window->WriteSettingInteger("FackColor-WDXReader3", 0x123456);
        window.reset();
    }
    Tfm_WDXReader3& w = Start();
    EXPECT_EQ(w.Color(), 0x123456);
    // A stored colour the menu has no fixed item for checks the custom item, whose Tag then
    // carries that colour.
    EXPECT_TRUE(w.mniN_customcolor->isChecked());
    EXPECT_EQ(w.mniN_customcolor->property("Tag").toInt(), 0x123456);
    // Two triggers in a row show the side bar and then hide it again.
    w.act_NavTree->trigger();
    EXPECT_TRUE(w.pgc_navTree->isVisible());
    w.act_NavTree->trigger();
    EXPECT_FALSE(w.pgc_navTree->isVisible());
}

TEST_F(Startup, QuitQuestionKeepsOrSavesTheHistory) {
    Tfm_WDXReader3& w = Start();
    w.AddAddress("http://example.test/a");
    // Cancelling the question makes close() return false; the window stays and the address history
    // is not written.
    messages.setAnswer(IDCANCEL);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(messages.LastText(), "确定要退出 WDXReader3？");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Home("RURLs.dat"))));
    // Confirming lets close() go through, and RURLs.dat then holds exactly the one address added
    // above.
    messages.setAnswer(IDOK);
    EXPECT_TRUE(w.close());
    std::vector<std::string> saved;
    ASSERT_TRUE(LoadRecentURLs(QString::fromStdString(Home("RURLs.dat")), saved));
    EXPECT_EQ(saved, (std::vector<std::string>{"http://example.test/a"}));
    // The search words are written when the window goes.
    w.cbb_Key->addItem("关键字");
    // The search words are written only when the window is destroyed, after the close above; they
    // are stored in GBK, hence Utf8ToGbk in the expected list.
    window.reset();
    std::vector<std::string> keys;
    LoadSearchKeys(QString::fromStdString(Home("SearchKey.dat")), keys);
    EXPECT_EQ(keys, (std::vector<std::string>{Utf8ToGbk("关键字")}));
}

TEST_F(Startup, DroppedFilesOpenOnlyTheFirstExistingOne) {
    // Two real books: dropping both opens only the first; a path that does not exist does nothing.
    const std::string first = PackStartupBook(dir, "first.wdx", "First"),
                      second = PackStartupBook(dir, "second.wdx", "Second");
    Tfm_WDXReader3& w = Start();
    // Each drop carries a fresh QMimeData with the given URLs and is sent straight to the window,
    // not through a real drag.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // As the desktop delivers a drop: the drag enters the window first, then drops.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    ASSERT_TRUE(w.acceptDrops());
    // With a path that does not exist listed first, no book opens, even though the second path is
    // a real book.
    drop({QUrl::fromLocalFile(QString::fromStdString(dir.File("missing.wdx"))),
          QUrl::fromLocalFile(QString::fromStdString(first))});
    EXPECT_EQ(w.Server().Book(), nullptr);
    // Both books exist: only the first is opened, as the book's file name shows.
    drop({QUrl::fromLocalFile(QString::fromStdString(first)),
          QUrl::fromLocalFile(QString::fromStdString(second))});
    ASSERT_NE(w.Server().Book(), nullptr) << messages.LastText().toStdString();
    EXPECT_EQ(w.Server().Book()->FileName(), first);
    EXPECT_TRUE(WaitText("First"));
}

TEST_F(Startup, CommentHostFromTheEnvironment) {
    // The variable is read while the window starts; it is removed right after, so later tests
    // start without it, and CommentHost keeps the value it got.
    qputenv("WDXREADER3_COMMENT_HOST", "comments.test");
    Tfm_WDXReader3& w = Start();
    qunsetenv("WDXREADER3_COMMENT_HOST");
    EXPECT_EQ(w.Server().CommentHost, "comments.test");
}

TEST_F(Startup, NamedBookFillsTheHomeTabElseTheHomePageDoes) {
    // A book named on the command line shows its first page in the home tab; a book that does not open
    // leaves the home page there. Either way the home page, with the history, is there when asked for.
    struct Case {
        const char* what;
        std::string file;
        std::optional<QString> password; // the answer to the password prompt; none: cancelled
        QString page;                    // the text of the book's first page; empty: the book does not open
    };
    // "password refused" reuses locked.wdx written by the case before it; array elements are
    // initialized in order, so the file exists by then.
    const Case cases[] = {
        {"plain book", PackStartupBook(dir, "plain.wdx", "PlainPage"), std::nullopt, "PlainPage"},
        {"password given", PackStartupBook(dir, "locked.wdx", "LockedPage", "pw"), QString("pw"),
         "LockedPage"},
        {"password refused", dir.File("locked.wdx"), std::nullopt, {}},
        {"not a book", dir.Write("junk.wdx", std::string(300, 'Z')), std::nullopt, {}},
    };
    // Each case gets its own window: the answer to the password prompt is set before Start, and
    // the window is destroyed at the end of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        password = c.password;
        Tfm_WDXReader3& w = Start({QString::fromStdString(c.file)});
        // With a file named, the side bar shows tbs_Books whether or not the book opens.
        EXPECT_EQ(w.pgc_navTree->currentWidget(), w.tbs_Books);
        EXPECT_EQ(w.pgc_Main->count(), 1);
        EXPECT_EQ(w.ActiveBrowser(), w.wb_home);
        const QString name = QFileInfo(QString::fromStdString(c.file)).fileName();
        const bool opens = !c.page.isEmpty();
        if (opens) {
            ASSERT_NE(w.Server().Book(), nullptr) << messages.LastText().toStdString();
            EXPECT_TRUE(WaitText(c.page));
            // Closing the home tab shows the home page in it, the book in its history.
            w.act_CloseWeb->trigger();
        } else {
            EXPECT_EQ(w.Server().Book(), nullptr);
        }
        ASSERT_TRUE(WaitText("WDX文件历史记录："));
        EXPECT_EQ(RunJs(Page(), "document.title").toString(), "首页");
        // The home page's history names the file only when the book opened.
        EXPECT_EQ(Text().contains(name), opens) << Text().toStdString();
        window.reset();
    }
}

TEST_F(Startup, TheWindowIsLaidOutBeforeItsFirstFrame) {
    // Tab widgets lay themselves out only once shown, and each pass asks the layouts above for another: the
    // geometry a shown window has when its first frame is painted is the one it keeps.
    const std::string book = PackStartupBook(dir, "laid.wdx", "LaidPage");
    Tfm_WDXReader3& w = Start({QString::fromStdString(book)});
    // The geometry of every visible widget is taken right after Start returns, before the book's
    // page has loaded.
    std::vector<std::pair<QWidget*, QRect>> shown;
    for (QWidget* part : w.findChildren<QWidget*>())
        if (part->isVisible()) shown.emplace_back(part, part->geometry());
    // More than 20 visible widgets shows the window really was shown and laid out when the
    // geometries were taken.
    ASSERT_GT(shown.size(), 20u);
    ASSERT_TRUE(WaitText("LaidPage"));
    // A 300 ms pause lets any layout passes still queued run before the comparison.
    WaitUntil([] { return false; }, 300);
    for (const auto& [part, rect] : shown) {
        // The browsing tabs' row follows the page's title: not the layout's doing.
        if (part == w.pgc_Main->TabBar() || w.pgc_Main->TabBar()->isAncestorOf(part)) continue;
        // Any difference means a later layout pass moved or resized this widget after it had been
        // shown.
        EXPECT_EQ(part->geometry(), rect)
            << part->metaObject()->className() << " " << part->objectName().toStdString();
    }
}
