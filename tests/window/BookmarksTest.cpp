// Bookmarks in the real window with the real engine: adding, deleting and opening them, their store per
// book name, the anchors of web pages and of pages opened from a full-text result, and cut titles.
#include "SearchBooks.h"

#include "common/Registry.h"
#include "support/HttpTestServer.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace wdx;
using namespace wdx::test;

class Bookmarks : public SearchWindow {
protected:
    QStringList Marks() { return Lines(window->lst_BookIndex->model()); }
    void Select(int row) {
        window->lst_BookIndex->setCurrentIndex(window->lst_BookIndex->model()->index(row, 0));
    }
    // Adds a bookmark with the title the page gave, or with `title` typed over it.
    void Add(const QString* title = nullptr) {
        if (title) window->lbledt_bookmark->setText(*title);
        window->btn3->click();
    }
    static QString Stored(const char* book, const QString& name) {
        return ReadRegString(QString("Software\\WDXReader3\\%1").arg(book), name, "<missing>");
    }
    static int StoredCount(const char* book) {
        return ReadRegInteger(QString("Software\\WDXReader3\\%1").arg(book), "MaskerCount", -1);
    }
};

TEST_F(Bookmarks, AddingBeforeAnyPageDoesNothing) {
    Tfm_WDXReader3& w = Start();
    Add();
    EXPECT_TRUE(Marks().isEmpty());
    EXPECT_EQ(w.BookmarkModel()->rowCount(), 0);
}

TEST_F(Bookmarks, BookPageBookmarksAreStoredUnderTheBookAndOpenAgain) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("a/Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    EXPECT_EQ(w.lbledt_bookmark->text(), "第一章");
    Add();
    w.ShowEntry(w.Server().FindItem("sub\\two.htm"), "");
    ASSERT_TRUE(WaitPage("wdx://reader/sub/two.htm", "banana"));
    Add();
    EXPECT_EQ(Marks(), (QStringList{"第一章", "第二章"}));
    EXPECT_EQ(StoredCount("Guide"), 2);
    EXPECT_EQ(Stored("Guide", "BookName0"), "第一章");
    EXPECT_EQ(Stored("Guide", "BookAnchor0"), "index.htm");
    EXPECT_EQ(Stored("Guide", "BookAnchor1"), "sub/two.htm");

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
    OpenAndWait(PackSearchBook(dir.File("b/Other.wdx")), "wdx://reader/index.htm", "APPLE");
    EXPECT_TRUE(Marks().isEmpty());
}

TEST_F(Bookmarks, DeletionIsStoredOnlyWithTheNextAdd) {
    Tfm_WDXReader3& w = Start();
    const std::string guide = PackSearchBook(dir.File("Guide.wdx"));
    const std::string other = PackSearchBook(dir.File("Other.wdx"));
    OpenAndWait(guide, "wdx://reader/index.htm", "APPLE");
    const QString one = "one", two = "two", three = "three";
    Add(&one);
    Add(&two);
    Select(0);
    w.btn2->click();
    EXPECT_EQ(Marks(), QStringList{"two"});
    // Another book, then this one again: the deleted bookmark is back.
    OpenAndWait(other, "wdx://reader/index.htm", "APPLE");
    OpenAndWait(guide, "wdx://reader/index.htm", "APPLE");
    EXPECT_EQ(Marks(), (QStringList{"one", "two"}));
    // Deleting and then adding makes the deletion permanent.
    Select(1);
    w.btn2->click();
    Add(&three);
    EXPECT_EQ(Marks(), (QStringList{"one", "three"}));
    OpenAndWait(other, "wdx://reader/index.htm", "APPLE");
    OpenAndWait(guide, "wdx://reader/index.htm", "APPLE");
    EXPECT_EQ(Marks(), (QStringList{"one", "three"}));
    EXPECT_EQ(StoredCount("Guide"), 2);
    // Deleting without a selected line does nothing.
    w.lst_BookIndex->setCurrentIndex({});
    w.btn2->click();
    EXPECT_EQ(Marks().size(), 2);
}

TEST_F(Bookmarks, WebPageBookmarkKeepsItsFullAddress) {
    HttpTestServer server("<html><head><title>web</title></head><body>网络页面</body></html>", "");
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    const QString web = server.Url("/page.htm?x=1");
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

TEST_F(Bookmarks, PageFromAFullTextResultIsStoredWithoutTheKey) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("Guide.wdx")), "wdx://reader/index.htm", "APPLE");
    w.lbledt_FullSearchKey->setText("cherry");
    w.btn_SearchAll->click();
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
