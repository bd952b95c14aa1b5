// Bookmarks in the real window with the real engine: adding, deleting and opening them, their store per
// book name, the anchors of web pages and of pages opened from a full-text result, and cut titles.
#include "SearchBooks.h"

#include "book/BookWriter.h"
#include "common/Registry.h"
#include "support/HttpTestServer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

using namespace wdx;
using namespace wdx::test;

// Helpers over the search-book window: Marks reads the shown bookmark list, Select moves its
// current line, Add presses the add button, and Stored and StoredCount read the values kept under
// the book's key. Their fallbacks, "<missing>" and -1, keep an absent value from passing for an
// empty string or a zero count.
class Bookmarks : public SearchWindow {
protected:
    QStringList Marks() { return Lines(window->lst_BookIndex->model()); }
    void Select(int row) {
        window->lst_BookIndex->setCurrentIndex(window->lst_BookIndex->model()->index(row, 0));
    }
    // Adds a bookmark with the title the page gave, or with `title` typed over it.
    void Add(const QString* title = nullptr) {
        // A null title keeps the text the page put in the box. A non-null one is typed over it
        // even when it is empty, which is how the last test stores an empty name.
        if (title) window->lbledt_bookmark->setText(*title);
        window->btn3->click();
    }
    static QString Stored(const char* book, const QString& name) {
        return ReadRegString(QString("Software\\WDXReader3\\%1").arg(book), name, "<missing>");
    }
    // MaskerCount holds the number of bookmarks kept for the book, so it is checked against the
    // shown list after each change.
    static int StoredCount(const char* book) {
        return ReadRegInteger(QString("Software\\WDXReader3\\%1").arg(book), "MaskerCount", -1);
    }
};

// With no page shown there is no anchor to keep, so the add button leaves both the view and the
// model empty.
TEST_F(Bookmarks, AddingBeforeAnyPageDoesNothing) {
    Tfm_WDXReader3& w = Start();
    Add();
    EXPECT_TRUE(Marks().isEmpty());
    EXPECT_EQ(w.BookmarkModel()->rowCount(), 0);
}

TEST_F(Bookmarks, BookPageBookmarksAreStoredUnderTheBookAndOpenAgain) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("a/Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    // The title box is filled from the shown page's title.
    EXPECT_EQ(w.lbledt_bookmark->text(), "第一章");
    Add();
    // FindItem takes the contents path with a backslash, while the stored anchor below uses a
    // forward slash.
    w.ShowEntry(w.Server().FindItem("sub\\two.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/sub/two.htm", "banana"));
    Add();
    EXPECT_EQ(Marks(), (QStringList{"第一章", "第二章"}));
    EXPECT_EQ(StoredCount("Guide"), 2);
    EXPECT_EQ(Stored("Guide", "BookName0"), "第一章");
    EXPECT_EQ(Stored("Guide", "BookAnchor0"), "index.htm");
    EXPECT_EQ(Stored("Guide", "BookAnchor1"), "sub/two.htm");

    // The three ways of opening a bookmark each act on the current line: the open button, Return
    // in the list, and a double click.
    Select(0);
    w.btn5->click();
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "APPLE"));
    Select(1);
    PressKey(w.lst_BookIndex, Qt::Key_Return);
    ASSERT_TRUE(WaitPage("wdx://reader/sub/two.htm", "banana"));
    Select(0);
    emit w.lst_BookIndex->doubleClicked(w.lst_BookIndex->currentIndex());
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "APPLE"));

    // A book of the same file name elsewhere shows the same bookmarks.
    OpenAndWait(PackSearchBook(dir.File("b/Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    EXPECT_EQ(Marks(), (QStringList{"第一章", "第二章"}));
    // Another file name gives another key, so its list starts empty.
    OpenAndWait(PackSearchBook(dir.File("b/Other.wdx")), "wdx://reader/index.htm", "APPLE");
    EXPECT_TRUE(Marks().isEmpty());
}

TEST_F(Bookmarks, ADeletionIsStoredAndCanBeUndone) {
    Tfm_WDXReader3& w = Start();
    const std::string guide = PackSearchBook(dir.File("Guide.wdx"));
    const std::string other = PackSearchBook(dir.File("Other.wdx"));
    OpenAndWait(guide, "wdx://reader/index.htm", "APPLE");
    const QString one = "one", two = "two", three = "three";
    Add(&one);
    Add(&two);
    Add(&three);
    // Nothing has been deleted yet, so there is nothing to undo.
    EXPECT_FALSE(w.act_UndoBookmark->isEnabled());
    Select(1);
    // btn2 deletes the current line, here the middle one. The count in the store drops at once,
    // without waiting for the book to close.
    w.btn2->click();
    EXPECT_EQ(Marks(), (QStringList{"one", "three"}));
    EXPECT_EQ(StoredCount("Guide"), 2);
    EXPECT_TRUE(w.act_UndoBookmark->isEnabled());
    EXPECT_TRUE(w.btn_UndoBookmark->isVisibleTo(&w));
    EXPECT_EQ(w.stat1Panel0->text(), "已删除书签“two”");
    // Undo puts it back where it was, in the store too.
    w.act_UndoBookmark->trigger();
    EXPECT_EQ(Marks(), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(Stored("Guide", "BookName1"), "two");
    EXPECT_EQ(StoredCount("Guide"), 3);
    EXPECT_FALSE(w.act_UndoBookmark->isEnabled());
    EXPECT_FALSE(w.btn_UndoBookmark->isVisibleTo(&w));

    // Deleted again, then another book and this one again: the deletion was kept.
    Select(0);
    // This second deletion is not undone before the other book opens.
    w.btn2->click();
    OpenAndWait(other, "wdx://reader/index.htm", "APPLE");
    // The undo belongs to the book it was made in.
    EXPECT_FALSE(w.act_UndoBookmark->isEnabled());
    OpenAndWait(guide, "wdx://reader/index.htm", "APPLE");
    EXPECT_EQ(Marks(), (QStringList{"two", "three"}));
    EXPECT_EQ(StoredCount("Guide"), 2);
    // Deleting without a selected line does nothing.
    w.lst_BookIndex->setCurrentIndex({});
    // With no current index the delete button removes nothing and leaves the undo off.
    w.btn2->click();
    EXPECT_EQ(Marks().size(), 2);
    EXPECT_FALSE(w.act_UndoBookmark->isEnabled());
}

// The scroll offset is kept as its own value, BookScrollY followed by the bookmark's number, next
// to the name and the anchor.
TEST_F(Bookmarks, ABookmarkKeepsHowFarItsPageWasScrolled) {
    TBookWriter writer(TBookFields{});
    const int32_t tall =
        writer.AddRecord("<html><head><title>Tall</title></head><body style=\"margin:0\">"
                         "<div style=\"height:6000px\">top</div><p>bottom</p></body></html>");
    const int32_t other =
        writer.AddRecord("<html><head><title>Other</title></head><body>other</body></html>");
    writer.Contents().push_back({"Tall", "tall.htm", tall, {}});
    writer.Contents().push_back({"Other", "other.htm", other, {}});
    const std::string book = dir.File("Tall.wdx");
    ASSERT_TRUE(writer.WriteFile(book));
    Tfm_WDXReader3& w = Start();
    OpenAndWait(book, "wdx://reader/tall.htm", "top");
    // The 6000-pixel block with a zero body margin makes 2500 an offset the page can actually
    // reach.
    RunJs(Page(), "window.scrollTo(0, 2500)");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "window.scrollY").toInt() == 2500; }));
    Add();
    // The store is polled rather than read once, because the offset may be written after the click
    // returns.
    ASSERT_TRUE(WaitUntil([&] { return Stored("Tall", "BookScrollY0") == "2500"; }))
        << Stored("Tall", "BookScrollY0").toStdString();

    // Elsewhere, then the bookmark: the page comes back scrolled where it was.
    w.ShowEntry(w.Server().FindItem("other.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/other.htm", "other"));
    Select(0);
    w.btn5->click();
    ASSERT_TRUE(WaitPage("wdx://reader/tall.htm", "top"));
    EXPECT_TRUE(WaitUntil([&] { return RunJs(Page(), "window.scrollY").toInt() == 2500; }))
        << RunJs(Page(), "window.scrollY").toInt();

    // And after a restart, from the store.
    window.reset();
    Start();
    OpenAndWait(book, "wdx://reader/tall.htm", "top");
    window->ShowEntry(window->Server().FindItem("other.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/other.htm", "other"));
    Select(0);
    window->btn5->click();
    ASSERT_TRUE(WaitPage("wdx://reader/tall.htm", "top"));
    EXPECT_TRUE(WaitUntil([&] { return RunJs(Page(), "window.scrollY").toInt() == 2500; }));
}

// A page outside the book keeps its whole address, query included, because only addresses under
// the book's own scheme are cut to an anchor.
TEST_F(Bookmarks, WebPageBookmarkKeepsItsFullAddress) {
    HttpTestServer server("<html><head><title>web</title></head><body>网络页面</body></html>", "");
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    const QString web = server.Url("/page.htm?x=1");
    // GoToAddress takes GBK bytes, so the URL is converted first.
    w.GoToAddress(ToGbk(web));
    ASSERT_TRUE(WaitPage(web, "网络页面"));
    Add();
    EXPECT_EQ(Marks(), QStringList{"web"});
    EXPECT_EQ(Stored("Guide", "BookAnchor0"), web);
    w.ShowEntry(w.Server().FindItem("three.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "cherry"));
    Select(0);
    w.btn5->click();
    EXPECT_TRUE(WaitPage(web, "网络页面"));
}

// A full-text result opens its page with "?key=" and the word, which gives one highlight. The
// anchor drops that part, so the bookmark opens the plain page.
TEST_F(Bookmarks, PageFromAFullTextResultIsStoredWithoutTheKey) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    w.lbledt_FullSearchKey->setText("cherry");
    w.btn_SearchAll->click();
    // The result list is read only once the search has stopped and holds exactly the one matching
    // page.
    ASSERT_TRUE(WaitUntil([&] { return !Running() && w.lst_search->model()->rowCount() == 1; }));
    w.lst_search->setCurrentIndex(w.lst_search->model()->index(0, 0));
    w.Button1->click();
    ASSERT_TRUE(
        WaitUntil([&] { return Location() == "wdx://reader/three.htm?key=cherry" && Highlights() == 1; }));
    Add();
    EXPECT_EQ(Stored("Guide", "BookAnchor0"), "three.htm");
    w.ShowEntry(w.Server().FindItem("index.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "APPLE"));
    Select(0);
    w.btn5->click();
    EXPECT_TRUE(WaitPage("wdx://reader/three.htm", "cherry"));
}

TEST_F(Bookmarks, LongTitlesAreCutAndEmptyTitlesStillOpen) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    // 254 bytes of ASCII and then a Chinese character: cut before it, never inside it.
    const QString longTitle = QString(254, 'a') + "章" + QString(44, 'b');
    Add(&longTitle);
    const QString empty;
    w.ShowEntry(w.Server().FindItem("three.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "cherry"));
    // An empty title is still stored, as its own line.
    Add(&empty);
    EXPECT_EQ(Marks(), (QStringList{QString(254, 'a'), ""}));
    EXPECT_EQ(Stored("Guide", "BookName0"), QString(254, 'a'));
    EXPECT_EQ(Stored("Guide", "BookName1"), "");
    w.ShowEntry(w.Server().FindItem("index.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "APPLE"));
    Select(1);
    w.btn5->click();
    EXPECT_TRUE(WaitPage("wdx://reader/three.htm", "cherry"));
}
