// What the full-text pane shows of each result in the real window: the words around the key with the key
// marked, made only for the lines on screen; both scripts alike unless "区分繁简" is ticked; the order by
// relevance; pages of one title told apart; and the same snippets in the list of every book.
#include "SearchBooks.h"

#include "common/PageControl.h"
#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"
#include "window/SearchResultsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace wdx;
using namespace wdx::test;

namespace {

// 200 pages: even ones say 龍井 in traditional characters, odd ones 龙井; page 7 says it three times and
// page 9 has it in its title; every page's title is "索引" under one of two chapters.
std::string PackTeaBook(const std::string& file, const char* title) {
    TBookFields fields;
    fields.Title = G(title);
    TBookWriter w(fields);
    TContentsEntry first{G("上篇"), "a.htm", w.AddRecord(SearchPage("上篇", "<p>上篇</p>")), {}};
    TContentsEntry second{G("下篇"), "b.htm", w.AddRecord(SearchPage("下篇", "<p>下篇</p>")), {}};
    for (int i = 0; i < 200; ++i) {
        std::string body =
            "<p>第" + std::to_string(i) + "页：西湖" + (i % 2 ? "龙井" : "龍井") + "产于杭州。</p>";
        if (i == 7) body += "<p>又是龙井，还是龙井。</p>";
        const std::string name = i == 9 ? "龙井茶" : "索引";
        auto& chapter = i < 100 ? first : second;
        chapter.Children.push_back({G(name.c_str()),
                                    "p" + std::to_string(i) + ".htm",
                                    w.AddRecord(SearchPage(name.c_str(), body.c_str())),
                                    {}});
    }
    w.Contents().push_back(std::move(first));
    w.Contents().push_back(std::move(second));
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

QStringList SnippetAt(const QAbstractItemModel* model, int row) {
    return model->index(row, 0).data(kSnippetRole).toStringList();
}

// What the user sees, in the build's screenshots folder.
void Keep(QWidget* widget, const char* name) {
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(widget->grab().save(QString(WDX_BINARY_DIR "/screenshots/") + name + ".png"));
}

} // namespace

class SearchSnippets : public SearchWindow {
protected:
    bool SearchToEnd(const QString& key) {
        window->lbledt_FullSearchKey->setText(key);
        window->btn_SearchAll->click();
        return WaitUntil([&] { return !Running() && Status().contains("类似文档"); }, 120000);
    }
};

TEST_F(SearchSnippets, ResultsShowTheKeyInItsWordsBothScriptsAndRelevance) {
    Tfm_WDXReader3& w = Start();
    w.resize(1000, 700);
    OpenAndWait(PackTeaBook(dir.File("tea.wdx"), "茶书"), "wdx://reader/a.htm", "上篇");
    w.pgc_navTree->setCurrentWidget(w.tbs_Books);
    w.pgc_Nave->setCurrentWidget(w.ts_FullSearch);
    ASSERT_FALSE(w.chk_ExactScript->isChecked()); // both scripts alike by default

    ASSERT_TRUE(SearchToEnd("龙井"));
    TSearchResultsModel* model = w.SearchModel();
    ASSERT_EQ(model->rowCount(), 200);
    // Pages of one title say which chapter they sit under, and their place among those that share it.
    const QStringList lines = Lines(model);
    EXPECT_EQ(lines[0], "索引 — 上篇 (A)");
    EXPECT_EQ(lines[1], "索引 — 上篇 (B)");
    EXPECT_EQ(lines[9], "龙井茶");
    EXPECT_EQ(lines[100], "索引 — 下篇 (A)");

    // Snippets are made for the lines the list shows, not for all 200.
    // The list paints once the pane's layout has settled.
    ASSERT_TRUE(WaitUntil([&] {
        w.lst_search->viewport()->grab();
        return model->SnippetsMade() > 0;
    }));
    const int shown = w.lst_search->viewport()->height() / w.lst_search->sizeHintForRow(0) + 2;
    EXPECT_LE(model->SnippetsMade(), shown);
    EXPECT_EQ(SnippetAt(model, 0), (QStringList{"第0页：西湖", "龍井", "产于杭州。", ""}));
    EXPECT_EQ(SnippetAt(model, 1), (QStringList{"第1页：西湖", "龙井", "产于杭州。", ""}));
    EXPECT_EQ(SnippetAt(model, 7),
              (QStringList{"第7页：西湖", "龙井", "产于杭州。 又是龙井，还是龙井。", "等 3 处"}));
    Keep(&w, "snippets-open-book");

    // By relevance after a search in book order: the page whose title has the key first, the rest in book
    // order (the hits were not counted).
    w.cbb_SearchOrder->setCurrentIndex(1);
    EXPECT_EQ(Lines(model)[0], "龙井茶");
    EXPECT_EQ(SnippetAt(model, 1)[0], "第0页：西湖");
    // A search by relevance counts them: the page that has the key most comes next.
    ASSERT_TRUE(SearchToEnd("龙井"));
    EXPECT_EQ(Lines(model)[0], "龙井茶");
    EXPECT_EQ(SnippetAt(model, 1)[0], "第7页：西湖");
    EXPECT_EQ(SnippetAt(model, 2)[0], "第0页：西湖");
    w.cbb_SearchOrder->setCurrentIndex(0);
    EXPECT_EQ(Lines(model), lines);

    // "区分繁简": the exact comparison of the characters as typed.
    w.chk_ExactScript->setChecked(true);
    ASSERT_TRUE(SearchToEnd("龙井"));
    EXPECT_EQ(model->rowCount(), 100);
    EXPECT_EQ(SnippetAt(model, 0), (QStringList{"第1页：西湖", "龙井", "产于杭州。", ""}));
    ASSERT_TRUE(SearchToEnd("龍井"));
    EXPECT_EQ(model->rowCount(), 100);
    w.chk_ExactScript->setChecked(false);
    ASSERT_TRUE(SearchToEnd("龍井"));
    EXPECT_EQ(model->rowCount(), 200);
}

TEST_F(SearchSnippets, EveryBookListShowsSnippetsOfTheLinesOnScreen) {
    Tfm_WDXReader3& w = Start();
    w.resize(1000, 700);
    const std::string shelf = dir.File("shelf");
    PackTeaBook(shelf + "/甲.wdx", "甲书");
    PackTeaBook(shelf + "/乙.wdx", "乙书");
    w.fm_Library->AddFolder(QString::fromStdString(shelf));
    ASSERT_TRUE(WaitUntil([&] {
        return w.fm_Library->Loaded() && w.fm_Library->PendingScans() == 0 &&
               w.fm_Library->Model()->rowCount() == 2;
    }));
    OpenAndWait(shelf + "/甲.wdx", "wdx://reader/a.htm", "上篇");
    w.pgc_navTree->setCurrentWidget(w.tbs_Books);
    w.pgc_Nave->setCurrentWidget(w.ts_FullSearch);
    w.cbb_SearchScope->setCurrentIndex(1);
    w.lbledt_FullSearchKey->setText("龍井");
    w.btn_SearchAll->click();
    ASSERT_TRUE(WaitUntil([&] { return !Running() && Status().startsWith("全部书籍"); }, 120000));
    const QAbstractItemModel* model = w.lst_search->model();
    ASSERT_EQ(model->rowCount(), 2 + 2 * 200);
    EXPECT_EQ(model->index(1, 0).data().toString(), "    索引 — 上篇 (A)");
    EXPECT_TRUE(SnippetAt(model, 0).isEmpty()); // a book's heading
    EXPECT_EQ(SnippetAt(model, 2), (QStringList{"第1页：西湖", "龙井", "产于杭州。", ""}));
    Keep(&w, "snippets-every-book");
}
