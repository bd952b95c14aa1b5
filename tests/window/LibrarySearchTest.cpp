// The full-text pane's "全部书籍" in the real window: every book of the library is searched, its results
// listed under the book's title with their count, a book with a password named and left unread, and a
// result opens its book at the page with the key marked; "当前文档" keeps its own list and texts.
#include "SearchBooks.h"

#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <functional>
#include <utility>
#include <vector>

using namespace wdx;
using namespace wdx::test;

namespace {

// A book of the given pages (contents name in UTF-8, page as stored), each its own file "p<n>.htm".
std::string PackLibraryBook(const std::string& file, const char* title, const std::string& password,
                            const std::vector<std::pair<const char*, std::string>>& pages) {
    TBookFields fields;
    fields.Title = G(title);
    fields.Password = password;
    TBookWriter writer(fields);
    for (size_t i = 0; i < pages.size(); ++i)
        writer.Contents().push_back(
            {G(pages[i].first), "p" + std::to_string(i) + ".htm", writer.AddRecord(pages[i].second), {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(writer.WriteFile(file));
    return file;
}

std::string Utf8Page(const char* body) {
    return std::string("<html><head><meta charset=\"utf-8\"><title>t</title></head><body>") + body +
           "</body></html>";
}

} // namespace

class LibrarySearch : public SearchWindow {};

TEST_F(LibrarySearch, EveryBookIsSearchedAndAResultOpensItsBookWithTheKeyMarked) {
    Tfm_WDXReader3& w = Start();
    const std::string shelf = dir.File("shelf");
    const std::string first = PackLibraryBook(shelf + "/甲.wdx", "甲书", "",
                                              {{"第一页", SearchPage("第一页", "<p>荷塘 one</p>")},
                                               {"第二页", SearchPage("第二页", "<p>nothing</p>")},
                                               {"第三页", SearchPage("第三页", "<p>月色荷塘</p>")}});
    const std::string second = PackLibraryBook(
        shelf + "/乙.wdx", "乙书", "",
        {{"别处", Utf8Page("<p>nothing here</p>")}, {"荷塘月色", Utf8Page("<p>曲曲折折的荷塘上面</p>")}});
    PackLibraryBook(shelf + "/丙.wdx", "丙书", "", {{"无关", SearchPage("无关", "<p>nothing</p>")}});
    PackLibraryBook(shelf + "/丁.wdx", "丁书", "pw", {{"秘密", SearchPage("秘密", "<p>荷塘</p>")}});
    w.fm_Library->AddFolder(QString::fromStdString(shelf));
    ASSERT_TRUE(WaitUntil([&] {
        return w.fm_Library->Loaded() && w.fm_Library->PendingScans() == 0 &&
               w.fm_Library->Model()->rowCount() == 4;
    }));

    EXPECT_EQ(w.cbb_SearchScope->currentText(), "当前文档"); // the default
    w.cbb_SearchScope->setCurrentIndex(1);
    w.lbledt_FullSearchKey->setText("荷塘");
    w.btn_SearchAll->click();
    EXPECT_EQ(w.btn_SearchAll->text(), "停止");
    ASSERT_TRUE(WaitUntil([&] { return !Running() && Status().startsWith("全部书籍"); }, 120000));
    EXPECT_EQ(Status(), "全部书籍：荷塘, 找到 3 类似文档, 2 本书. 1 本需要密码，未搜索.");
    // Books come in the library's order; each group is its title and count, then its results in order.
    const QStringList lines = Lines(w.lst_search->model());
    const QStringList groups[] = {
        {"甲书 (2)", "    第一页", "    第三页"}, {"乙书 (1)", "    荷塘月色"}, {"丁书 — 需要密码，未搜索"}};
    EXPECT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    for (const QStringList& group : groups)
        EXPECT_EQ(lines.mid(lines.indexOf(group.front()), group.size()), group)
            << lines.join('|').toStdString();
    EXPECT_FALSE(lines.join('|').contains("丙书"));

    // A result of a book that is not open opens it at its page, the key marked; then one of another book.
    const std::pair<std::string, QString> opens[] = {{second, "    荷塘月色"}, {first, "    第三页"}};
    for (const auto& [book, line] : opens) {
        SCOPED_TRACE(line.toStdString());
        const int row = static_cast<int>(lines.indexOf(line));
        ASSERT_GE(row, 0);
        w.lst_search->setCurrentIndex(w.lst_search->model()->index(row, 0));
        PressKey(w.lst_search, Qt::Key_Return);
        ASSERT_NE(w.Server().Book(), nullptr);
        EXPECT_EQ(w.Server().Book()->FileName(), book);
        const QString page = book == second ? "wdx://reader/p1.htm?key=" : "wdx://reader/p2.htm?key=";
        ASSERT_TRUE(WaitUntil([&] { return Location().startsWith(page); })) << Location().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return Highlights() == 1; })) << Highlights();
    }
    // A book's line opens nothing.
    w.lst_search->setCurrentIndex(
        w.lst_search->model()->index(static_cast<int>(lines.indexOf("乙书 (1)")), 0));
    PressKey(w.lst_search, Qt::Key_Return);
    EXPECT_EQ(w.Server().Book()->FileName(), first);

    // "当前文档" searches the open book as before, in its own list; the library's list is kept.
    w.cbb_SearchScope->setCurrentIndex(0);
    w.btn_SearchAll->click();
    ASSERT_TRUE(WaitUntil([&] { return !Running() && Status().contains("类似文档"); }, 120000));
    EXPECT_EQ(Lines(w.lst_search->model()), (QStringList{"第一页", "第三页"}));
    EXPECT_EQ(Status(), "搜索完毕：荷塘, 找到 2 类似文档.");
    w.cbb_SearchScope->setCurrentIndex(1);
    EXPECT_EQ(Lines(w.lst_search->model()), lines);
}

// "停止" and another key end the search with its final text, its list holding whole books only; closing
// the window while it runs ends it too.
TEST_F(LibrarySearch, StopAndAnotherKeyEndTheSearchAndTheWindowClosesDuringOne) {
    Tfm_WDXReader3& w = Start();
    const std::string shelf = dir.File("shelf");
    constexpr int kBooks = 40;
    for (int i = 0; i < kBooks; ++i)
        // Pages of some length, so that the search is still running after its first books.
        PackLibraryBook(
            shelf + "/b" + std::to_string(i) + ".wdx", "书", "",
            {{"页", SearchPage("页", ("<p>" + std::string(300000, 'x') + "</p><p>荷塘</p>").c_str())}});
    w.fm_Library->AddFolder(QString::fromStdString(shelf));
    ASSERT_TRUE(WaitUntil([&] {
        return w.fm_Library->Loaded() && w.fm_Library->PendingScans() == 0 &&
               w.fm_Library->Model()->rowCount() == kBooks;
    }));
    w.cbb_SearchScope->setCurrentIndex(1);
    const std::function<void()> ends[] = {[&] { w.btn_SearchAll->click(); },
                                          [&] { w.lbledt_FullSearchKey->setText("荷"); }};
    for (const auto& end : ends) {
        w.lbledt_FullSearchKey->setText("荷塘");
        w.btn_SearchAll->click();
        ASSERT_TRUE(Running());
        // Stopped once it has found a book, so that what the list keeps is checked below.
        ASSERT_TRUE(
            WaitUntil([&] { return Lines(w.lst_search->model()).size() >= 2 || !Running(); }, 120000));
        ASSERT_TRUE(Running()) << "the search of all the books ended before the stop";
        end();
        EXPECT_FALSE(Running());
        EXPECT_EQ(w.btn_SearchAll->text(), "搜索");
        ASSERT_TRUE(WaitUntil([&] { return Status().startsWith("全部书籍"); }, 120000));
        const QStringList lines = Lines(w.lst_search->model());
        EXPECT_EQ(lines.size() % 2, 0);
        EXPECT_GE(lines.size(), 2);
        EXPECT_LT(lines.size(), 2 * kBooks) << "stopped, not run to its end";
        for (int i = 0; i + 1 < lines.size(); i += 2)
            EXPECT_EQ(lines.mid(i, 2), (QStringList{"书 (1)", "    页"}));
        EXPECT_EQ(Status(), QString("全部书籍：荷塘, 找到 %1 类似文档, %1 本书.").arg(lines.size() / 2));
    }
    w.lbledt_FullSearchKey->setText("荷塘");
    w.btn_SearchAll->click();
    ASSERT_TRUE(Running());
    window->close();
    window.reset();
}
