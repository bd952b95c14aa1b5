// Large books in the real window: 100,000 contents entries and 100,000 levels of nesting open, show their
// first page, find index lines by prefix, step and follow pages, and give way to the next book.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/PageControl.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <cstdio>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string PageHtml(const std::string& text) {
    return "<html><head><title>" + text + "</title></head><body><p>" + text + " text</p></body></html>";
}

std::string Number(int n, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", digits, n);
    return buf;
}

// 1,000 chapters of 100 entries (the chapter and 99 sections), each entry with a small page of its own.
std::string PackLarge(const std::string& file) {
    TBookWriter w(TBookFields{});
    for (int c = 0; c < 1000; ++c) {
        const std::string chapter = "Chapter " + Number(c, 3);
        TContentsEntry entry{chapter, "c" + Number(c, 3) + "\\index.htm", w.AddRecord(PageHtml(chapter)), {}};
        for (int s = 0; s < 99; ++s) {
            const std::string section = "Section " + Number(c, 3) + "." + Number(s, 2);
            entry.Children.push_back({section,
                                      "c" + Number(c, 3) + "\\s" + Number(s, 2) + ".htm",
                                      w.AddRecord(PageHtml(section)),
                                      {}});
        }
        w.Contents().push_back(std::move(entry));
    }
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// 100,000 levels, one entry on each, all showing one page by their own paths.
std::string PackDeep(const std::string& file, int levels) {
    TBookWriter w(TBookFields{});
    const int32_t page = w.AddRecord(PageHtml("deep"));
    std::string toc;
    for (int i = 0; i < levels; ++i)
        toc += "<ul>\n<li><param name=\"name\" value=\"L" + std::to_string(i) + "\" id=\"" +
               std::to_string(page) + "\">\n<param name=\"local\" value=\"d" + std::to_string(i) +
               ".htm\">\n";
    for (int i = 0; i < levels; ++i)
        toc += "</ul>\n";
    w.SetContentsText(toc + "end\n");
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

} // namespace

class LargeBook : public WindowFixture {
protected:
    QString Location() { return TWebBrowser::ReaderAddress(Page()->url()); }
    bool WaitPage(const QString& address, const QString& part) {
        return WaitUntil([&] { return Location() == address && Text().contains(part); }, 120000);
    }
    QString Selected() { return window->tv_dirlist->currentIndex().data().toString(); }
    QString CurrentIndexLine() { return window->lst_Indexs->currentIndex().data().toString(); }
    // Types into the index key as a user does: the text changes, then the key comes up.
    void TypeIndexKey(const QString& text, int key) {
        window->lbledt_IndexKey->setText(text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window->lbledt_IndexKey, &release);
    }
};

TEST_F(LargeBook, HundredThousandEntriesOpenAndFindByPrefix) {
    const std::string book = PackLarge(dir.File("large.wdx"));
    Tfm_WDXReader3& w = Start();
    w.resize(1016, 700);
    w.OpenWdx(book);
    // The window answers a queued call right after the open.
    QElapsedTimer clock;
    clock.start();
    qint64 answeredMs = -1;
    QMetaObject::invokeMethod(
        &w, [&] { answeredMs = clock.elapsed(); }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return answeredMs >= 0; }));
    RecordProperty("queued_call_ms", static_cast<int>(answeredMs));
    std::printf("queued call answered %lld ms after the open returned\n", static_cast<long long>(answeredMs));

    ASSERT_TRUE(WaitPage("wdx://reader/c000/index.htm", "Chapter 000 text"));
    const QAbstractItemModel* tree = w.tv_dirlist->model();
    ASSERT_EQ(tree->rowCount(), 1000);
    const QModelIndex first = tree->index(0, 0);
    EXPECT_EQ(first.data().toString(), "Chapter 000");
    EXPECT_EQ(tree->rowCount(first), 99);
    EXPECT_EQ(tree->index(98, 0, first).data().toString(), "Section 000.98");
    EXPECT_TRUE(w.tv_dirlist->isExpanded(first));
    for (int row : {1, 500, 999})
        EXPECT_FALSE(w.tv_dirlist->isExpanded(tree->index(row, 0))) << row;
    EXPECT_EQ(Selected(), "Chapter 000");
    EXPECT_EQ(w.lst_Indexs->model()->rowCount(), 100000);
    EXPECT_EQ(w.lst_Indexs->model()->index(99999, 0).data().toString(), "Section 999.98");

    // The index key finds a line near the end, letter case aside; a key that begins no line keeps it.
    w.pgc_Nave->setCurrentWidget(w.TabSheet5);
    TypeIndexKey("SECTION 998.5", Qt::Key_5);
    EXPECT_EQ(CurrentIndexLine(), "Section 998.50");
    TypeIndexKey("section 998.5x", Qt::Key_X);
    EXPECT_EQ(CurrentIndexLine(), "Section 998.50");
    TypeIndexKey("chapter 99", Qt::Key_9);
    EXPECT_EQ(CurrentIndexLine(), "Chapter 990");
    // Enter opens the selected line; the tree follows into its chapter.
    TypeIndexKey("section 998.5", Qt::Key_Return);
    EXPECT_EQ(CurrentIndexLine(), "Chapter 990"); // Enter does not search
    TypeIndexKey("section 998.50", Qt::Key_0);
    TypeIndexKey("section 998.50", Qt::Key_Return);
    ASSERT_TRUE(WaitPage("wdx://reader/c998/s50.htm", "Section 998.50 text"));
    EXPECT_TRUE(WaitUntil([&] { return Selected() == "Section 998.50"; })) << Selected().toStdString();
    EXPECT_TRUE(w.tv_dirlist->isExpanded(tree->index(998, 0)));

    // Stepping walks over the chapter boundary in tree order.
    const QModelIndex last = tree->index(98, 0, tree->index(998, 0));
    w.tv_dirlist->setCurrentIndex(last);
    w.act_WDXNavNext->trigger();
    EXPECT_EQ(Selected(), "Chapter 999");
    w.act_WDXNavPrev->trigger();
    EXPECT_EQ(Selected(), "Section 998.98");
    ASSERT_TRUE(WaitPage("wdx://reader/c998/s98.htm", "Section 998.98 text"));

    // Expanding everything and collapsing it again.
    w.act_TvExpand->trigger();
    EXPECT_TRUE(w.tv_dirlist->isExpanded(tree->index(999, 0)));
    w.act_TvCollapsed->trigger();
    EXPECT_FALSE(w.tv_dirlist->isExpanded(tree->index(0, 0)));
}

TEST_F(LargeBook, HundredThousandLevelsOpenStepFollowAndGiveWay) {
    const int levels = 100000;
    const std::string deep = PackDeep(dir.File("deep.wdx"), levels);
    Tfm_WDXReader3& w = Start();
    w.OpenWdx(deep);
    ASSERT_TRUE(WaitPage("wdx://reader/d0.htm", "deep text"));
    const QAbstractItemModel* tree = w.tv_dirlist->model();
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(Selected(), "L0");
    EXPECT_TRUE(w.tv_dirlist->isExpanded(tree->index(0, 0)));
    EXPECT_FALSE(w.tv_dirlist->isExpanded(tree->index(0, 0, tree->index(0, 0))));

    w.act_WDXNavNext->trigger();
    w.act_WDXNavNext->trigger();
    EXPECT_EQ(Selected(), "L2");
    ASSERT_TRUE(WaitPage("wdx://reader/d2.htm", "deep text"));

    // The deepest entry: found in the index, shown, and the tree follows it down.
    TypeIndexKey("l99999", Qt::Key_9);
    EXPECT_EQ(CurrentIndexLine(), "L99999");
    TypeIndexKey("l99999", Qt::Key_Enter);
    ASSERT_TRUE(WaitPage("wdx://reader/d99999.htm", "deep text"));
    EXPECT_TRUE(WaitUntil([&] { return Selected() == "L99999"; })) << Selected().toStdString();
    w.act_WDXNavPrev->trigger();
    EXPECT_EQ(Selected(), "L99998");

    w.act_TvExpand->trigger();
    w.act_TvCollapsed->trigger();
    EXPECT_FALSE(w.tv_dirlist->isExpanded(tree->index(0, 0)));

    // The next book replaces the deep one in every view.
    TBookWriter small(TBookFields{});
    small.Contents().push_back({"Only", "only.htm", small.AddRecord(PageHtml("only")), {}});
    ASSERT_TRUE(small.WriteFile(dir.File("small.wdx")));
    w.OpenWdx(dir.File("small.wdx"));
    ASSERT_TRUE(WaitPage("wdx://reader/only.htm", "only text"));
    EXPECT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->rowCount(tree->index(0, 0)), 0);
    EXPECT_EQ(Selected(), "Only");
    EXPECT_EQ(w.lst_Indexs->model()->rowCount(), 1);
    EXPECT_EQ(w.Contents().Index.size(), 1u);
}
