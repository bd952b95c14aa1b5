// The searches in the real window with the real engine: page search with the key box's history, the web
// engines' addresses, the mode menu, the hand-over to the full-text pane, the full-text search on its
// worker threads (stop, key edits, another book or the window's end while it runs), opening results, and
// the index search.
#include "SearchBooks.h"
#include "support/ImagePixels.h"

#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "window/SearchRules.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <fstream>

using namespace wdx;
using namespace wdx::test;

namespace {

QAction* Mode(Tfm_WDXReader3& w, const char* name) {
    for (QAction* a : w.pm_searchItems)
        if (a->objectName() == QLatin1String(name)) return a;
    ADD_FAILURE() << name;
    return w.pm_searchItems.front();
}

QStringList KeyHistory(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class Search : public SearchWindow {
protected:
    // Types into the key box and presses Enter, as the user does.
    void SearchFor(const QString& key) {
        window->cbb_Key->setEditText(key);
        PressKey(window->cbb_Key->lineEdit(), Qt::Key_Return);
    }
    void FullSearch(const QString& key) {
        window->lbledt_FullSearchKey->setText(key);
        window->btn_SearchAll->click();
    }
    bool WaitSearchEnd() {
        return WaitUntil([&] { return !Running() && Status().contains("类似文档"); }, 120000);
    }
    QStringList Results() { return Lines(window->lst_search->model()); }
};

TEST_F(Search, PageSearchHighlightsEveryOccurrenceAndKeepsTheKeyOnce) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    ASSERT_TRUE(w.pm_searchItems[0]->isChecked());

    SearchFor("apple");
    EXPECT_TRUE(WaitUntil([&] { return Highlights() == 3; })) << Highlights();
    EXPECT_EQ(KeyHistory(w.cbb_Key), QStringList{"apple"});
    // The same key in other letter cases, or again, is not added again; the typed text stays.
    SearchFor("APPLE");
    SearchFor("apple");
    EXPECT_EQ(KeyHistory(w.cbb_Key), QStringList{"apple"});
    EXPECT_EQ(w.cbb_Key->currentText(), "apple");
    // A blank key does nothing at all.
    SearchFor("   ");
    EXPECT_EQ(KeyHistory(w.cbb_Key), QStringList{"apple"});
}

TEST_F(Search, TraditionalKeyIsSearchedInSimplifiedCharacters) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    SearchFor("書本");
    ASSERT_TRUE(WaitUntil([&] { return Highlights() == 1; })) << Highlights();
    EXPECT_EQ(
        RunJs(Page(), "document.querySelector('span[style=\"background:yellow\"]').textContent").toString(),
        "书本");
    EXPECT_EQ(KeyHistory(w.cbb_Key), QStringList{"書本"}); // the history keeps the key as typed
}

TEST_F(Search, WebModesNavigateToTheirEnginesWithTheKey) {
    Tfm_WDXReader3& w = Start();
    // The requests stop at the before-navigate event: no network is needed.
    std::vector<std::string> requested;
    auto original = std::move(w.wb_home->OnBeforeNavigate);
    w.wb_home->OnBeforeNavigate = [&](TBrowser& b, const std::string& address, bool& cancel) {
        if (address.rfind("https://", 0) == 0) {
            requested.push_back(address);
            cancel = true;
            return;
        }
        original(b, address, cancel);
    };
    w.cbb_Key->setEditText("  qt widgets ");
    // Choosing a mode from the menu searches at once with the key in the box.
    const std::pair<const char*, std::string> modes[] = {
        {"mniGoolge", "https://www.google.com/search?hl=zh-CN&q=qt widgets"},
        {"mniBing1", "https://www.bing.com/search?q=qt widgets"},
        {"mniBaidu1", "https://www.baidu.com/s?wd=qt widgets"},
    };
    for (const auto& [name, address] : modes) {
        requested.clear();
        Mode(w, name)->trigger();
        EXPECT_TRUE(Mode(w, name)->isChecked());
        ASSERT_TRUE(WaitUntil([&] { return !requested.empty(); })) << name;
        EXPECT_EQ(QUrl(QString::fromStdString(requested.front())), QUrl(QString::fromStdString(address)))
            << requested.front();
    }
    EXPECT_EQ(KeyHistory(w.cbb_Key), QStringList{"qt widgets"});
    EXPECT_FALSE(Mode(w, "mniPage")->isChecked());
    // A key that would split the query reaches the engine whole.
    requested.clear();
    SearchFor("c++ & c#");
    ASSERT_TRUE(WaitUntil([&] { return !requested.empty(); }));
    EXPECT_EQ(QUrl(QString::fromStdString(requested.front())).query(QUrl::FullyDecoded), "wd=c++ & c#");
}

TEST_F(Search, ChoosingPageModeSearchesAtOnce) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    Mode(w, "mniBing1")->setChecked(true);
    w.cbb_Key->setEditText("pie");
    Mode(w, "mniPage")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Highlights() == 1; }));
    EXPECT_EQ(Location(), "wdx://reader/index.htm");
}

TEST_F(Search, FullTextModeHandsTheKeyToTheFullTextPaneFromABookPageOnly) {
    Tfm_WDXReader3& w = Start();
    w.cbb_Key->setEditText(" banana ");
    Mode(w, "mni_FullSearch")->trigger();
    EXPECT_TRUE(w.lbledt_FullSearchKey->text().isEmpty()); // the home page is no book page
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    w.pgc_navTree->setCurrentWidget(w.tbs_EbookNav);
    w.btn_PageSearch->click();
    EXPECT_EQ(w.pgc_navTree->currentWidget(), w.tbs_Books);
    EXPECT_EQ(w.pgc_Nave->currentWidget(), w.ts_FullSearch);
    EXPECT_EQ(w.lbledt_FullSearchKey->text(), "banana");
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Results(), (QStringList{"第二章", "第三章"}));
    EXPECT_EQ(Status(), "搜索完毕：banana, 找到 2 类似文档.");
}

TEST_F(Search, FullTextMatchesRawBytesWithoutLetterCase) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    const std::pair<const char*, QStringList> cases[] = {
        {"APPLE", {"第一章"}},            // capitals find the lower-case text
        {"blockquote", {"第一章"}},       // a tag name counts: the page's bytes are searched
        {"BaNaNa", {"第二章", "第三章"}}, // in record order
        {"正文", {"第二章"}},
        {"no such words", {}},
    };
    for (const auto& [key, expected] : cases) {
        FullSearch(key);
        EXPECT_EQ(w.btn_SearchAll->text(), "停止");
        ASSERT_TRUE(WaitSearchEnd()) << key;
        EXPECT_EQ(Results(), expected) << key;
        EXPECT_EQ(Status(), QString("搜索完毕：%1, 找到 %2 类似文档.").arg(key).arg(expected.size()));
        EXPECT_EQ(w.btn_SearchAll->text(), "搜索");
    }
    // An empty key, or no book, starts nothing.
    w.lbledt_FullSearchKey->setText("  ");
    w.btn_SearchAll->click();
    EXPECT_FALSE(Running());
    EXPECT_EQ(Results(), QStringList{});
}

// Most pages written today are UTF-8: a Chinese key finds them as it finds GBK pages, the full-text pane
// and the page search alike, and an ASCII word right after Chinese text is not swallowed.
TEST_F(Search, UtfAndGbkBooksAnswerTheSameChineseKey) {
    Start();
    const auto pack = [&](const std::string& file, const std::string& page) {
        TBookWriter writer(TBookFields{});
        const int32_t one = writer.AddRecord(page);
        const int32_t two = writer.AddRecord(SearchPage("别处", "<p>nothing here</p>"));
        writer.Contents().push_back({G("荷塘"), "index.htm", one, {}});
        writer.Contents().push_back({G("别处"), "two.htm", two, {}});
        EXPECT_TRUE(writer.WriteFile(file));
        return file;
    };
    const std::string body = "<p id=\"t\">曲曲折折的荷塘上面。Lotus pond</p>";
    const std::string gbk = pack(dir.File("gbk.wdx"), SearchPage("荷塘", body.c_str()));
    const std::string utf8 =
        pack(dir.File("utf8.wdx"), "<html><head><meta charset=\"utf-8\"><title>荷塘</title>"
                                   "</head><body>" +
                                       body + "</body></html>");
    for (const std::string& book : {gbk, utf8}) {
        SCOPED_TRACE(book);
        OpenAndWait(book, "wdx://reader/index.htm", "荷塘上面");
        for (const char* key : {"荷塘", "lotus", "上面。LOTUS"}) {
            FullSearch(key);
            ASSERT_TRUE(WaitSearchEnd()) << key;
            EXPECT_EQ(Results(), QStringList{"荷塘"}) << key;
            EXPECT_EQ(Status(), QString("搜索完毕：%1, 找到 1 类似文档.").arg(key));
        }
        // The page search marks the rendered text.
        SearchFor("荷塘");
        EXPECT_TRUE(WaitUntil([&] { return Highlights() == 1; })) << Highlights();
    }
}

TEST_F(Search, BookWithTwoRecordTableEntriesEndsAtOnce) {
    Tfm_WDXReader3& w = Start();
    TBookWriter writer(TBookFields{});
    const std::string book = dir.File("empty.wdx");
    ASSERT_TRUE(writer.WriteFile(book));
    w.OpenWdx(book);
    ASSERT_NE(w.Server().Book(), nullptr);
    ASSERT_EQ(w.Server().Book()->Header.EntryCount, 2);
    FullSearch("k");
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Status(), "搜索完毕：k, 找到 0 类似文档.");
    EXPECT_EQ(w.btn_SearchAll->text(), "搜索");
}

TEST_F(Search, StopMidWayKeepsTheResultsAndCountsThem) {
    Tfm_WDXReader3& w = Start();
    constexpr int kPages = 20000;
    OpenAndWait(PackManyPages(dir.File("many.wdx"), kPages), "wdx://reader/p0.htm", "common 0");
    // The stop is clicked as soon as the first results are listed, while the search runs.
    bool clicked = false;
    QObject::connect(w.lst_search->model(), &QAbstractItemModel::rowsInserted, &w, [&] {
        if (clicked || !Running()) return;
        clicked = true;
        EXPECT_EQ(w.btn_SearchAll->text(), "停止");
        w.btn_SearchAll->click();
        EXPECT_EQ(w.btn_SearchAll->text(), "搜索"); // the flag drops at once; the end follows
    });
    FullSearch("COMMON");
    ASSERT_TRUE(WaitSearchEnd());
    ASSERT_TRUE(clicked);
    const QStringList found = Results();
    EXPECT_GT(found.size(), 0);
    EXPECT_LT(found.size(), kPages) << "the search ended before the stop";
    EXPECT_EQ(found.front(), "P0");
    EXPECT_EQ(found.back(), QString("P%1").arg(found.size() - 1)); // records in order, none left out
    EXPECT_EQ(Status(), QString("搜索完毕：COMMON, 找到 %1 类似文档.").arg(found.size()));
    // Results stay listed after the stop.
    QCoreApplication::processEvents();
    EXPECT_EQ(Results().size(), found.size());
}

TEST_F(Search, ProgressTextsAndClearingTheKeyStopsTheSearch) {
    Tfm_WDXReader3& w = Start();
    constexpr int kPages = 20000;
    OpenAndWait(PackManyPages(dir.File("many.wdx"), kPages), "wdx://reader/p0.htm", "common 0");
    QStringList progress;
    QObject::connect(w.lst_search->model(), &QAbstractItemModel::rowsInserted, &w, [&] {
        if (Status().contains("已找到")) progress << Status();
        if (Running() && !w.lbledt_FullSearchKey->text().isEmpty() && w.lst_search->model()->rowCount() > 100)
            w.lbledt_FullSearchKey->clear();
    });
    FullSearch(" Common ");
    ASSERT_TRUE(WaitSearchEnd());
    const int found = w.lst_search->model()->rowCount();
    EXPECT_GT(found, 100);
    EXPECT_LT(found, kPages) << "the search ended before the key was cleared";
    EXPECT_EQ(Status(), QString("搜索完毕：, 找到 %1 类似文档.").arg(found));
    // Progress names the key as compared, a record divisible by 50, the book's entries and the count.
    ASSERT_FALSE(progress.isEmpty());
    static const QRegularExpression form("^正在搜索：common, (\\d+)/20002，已找到：(\\d+)个$");
    for (const QString& text : progress) {
        const auto m = form.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_EQ(m.captured(1).toInt() % 50, 0);
        EXPECT_EQ(m.captured(2).toInt(), m.captured(1).toInt() - 1); // every record 2.. has its entry
    }
}

TEST_F(Search, OpeningAResultHighlightsTheKeyAndASecondOpenDoesNotReload) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    FullSearch("正文");
    ASSERT_TRUE(WaitSearchEnd());
    ASSERT_EQ(Results(), QStringList{"第二章"});
    w.lst_search->setCurrentIndex(w.lst_search->model()->index(0, 0));
    emit w.lst_search->doubleClicked(w.lst_search->currentIndex());
    ASSERT_TRUE(WaitUntil([&] { return Location().startsWith("wdx://reader/sub/two.htm?key="); }))
        << Location().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Highlights() == 1; })) << Highlights();
    EXPECT_EQ(
        RunJs(Page(), "document.querySelector('span[style=\"background:yellow\"]').textContent").toString(),
        "正文");
    // The same result again: the page stays as it is, highlight included.
    int loads = 0;
    QObject::connect(Page(), &QWebEnginePage::loadStarted, &w, [&] { ++loads; });
    w.Button1->click();
    PressKey(w.lst_search, Qt::Key_Return);
    EXPECT_FALSE(WaitUntil([&] { return loads > 0; }, 1500));
    EXPECT_EQ(Highlights(), 1);
    // Without a selected line nothing opens.
    w.lst_search->setCurrentIndex({});
    w.Button1->click();
    EXPECT_EQ(loads, 0);
}

TEST_F(Search, AnotherBookDuringASearchStopsItFirst) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackManyPages(dir.File("many.wdx"), 20000), "wdx://reader/p0.htm", "common 0");
    const std::string other = PackSearchBook(dir.File("other.wdx"));
    FullSearch("common");
    ASSERT_TRUE(WaitUntil([&] { return w.lst_search->model()->rowCount() > 0; }));
    ASSERT_TRUE(Running());
    w.OpenWdx(other);
    EXPECT_FALSE(Running());
    EXPECT_EQ(w.btn_SearchAll->text(), "搜索");
    EXPECT_TRUE(Results().isEmpty());
    ASSERT_TRUE(WaitPage("wdx://reader/index.htm", "APPLE"));
    // Nothing of the old search arrives later; the new book searches as usual.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Results().isEmpty());
    FullSearch("banana");
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Results(), (QStringList{"第二章", "第三章"}));
}

TEST_F(Search, ClosingTheWindowDuringASearchStopsItFirst) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackManyPages(dir.File("many.wdx"), 20000), "wdx://reader/p0.htm", "common 0");
    FullSearch("common");
    ASSERT_TRUE(WaitUntil([&] { return w.lst_search->model()->rowCount() > 0; }));
    ASSERT_TRUE(Running());
    messages.setAnswer(IDOK);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(Running());
    window.reset(); // the book and its items go; no worker may still read them
}

TEST_F(Search, IndexPrefixSelectsAndEnterOpensAlsoFromTheBookmarkTitle) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackSearchBook(dir.File("book.wdx")), "wdx://reader/index.htm", "APPLE");
    w.lbledt_IndexKey->setText("第三");
    PressKey(w.lbledt_IndexKey, Qt::Key_3);
    EXPECT_EQ(w.lst_Indexs->currentIndex().data().toString(), "第三章");
    PressKey(w.lbledt_IndexKey, Qt::Key_Return);
    ASSERT_TRUE(WaitPage("wdx://reader/three.htm", "cherry"));

    // The bookmark title shares the key handler: other keys match the index key again, Enter opens.
    w.lbledt_IndexKey->setText("第二");
    PressKey(w.lbledt_bookmark, Qt::Key_A);
    EXPECT_EQ(w.lst_Indexs->currentIndex().data().toString(), "第二章");
    PressKey(w.lbledt_bookmark, Qt::Key_Return);
    ASSERT_TRUE(WaitPage("wdx://reader/sub/two.htm", "banana"));
    // "显示" and Enter in the list open the selected line too.
    w.lst_Indexs->setCurrentIndex(w.lst_Indexs->model()->index(0, 0));
    const QString first = w.lst_Indexs->currentIndex().data().toString();
    w.btn_SearchIndexKey->click();
    EXPECT_TRUE(WaitUntil([&] { return Text().contains(first == "第一章" ? "APPLE" : "banana"); }));
}

TEST_F(Search, HistoryComesFromTheFileAndGoesBackAtTheEnd) {
    { std::ofstream(Home("SearchKey.dat"), std::ios::binary) << "old\r\n" + G("中文") + "\r\n"; }
    Tfm_WDXReader3& w = Start();
    EXPECT_EQ(KeyHistory(w.cbb_Key), (QStringList{"old", "中文"}));
    EXPECT_TRUE(w.cbb_Key->currentText().isEmpty());
    SearchFor("OLD");
    SearchFor("new key");
    EXPECT_EQ(KeyHistory(w.cbb_Key), (QStringList{"old", "中文", "new key"}));
    window.reset();
    EXPECT_EQ(ReadFile(Home("SearchKey.dat")), "old\r\n" + G("中文") + "\r\nnew key\r\n");
}

TEST_F(Search, AHistoryThatCannotBeSavedIsOnlyLogged) {
    std::filesystem::create_directories(Home("SearchKey.dat"));
    std::vector<std::string> tags;
    SetDebugLogSink([&](std::string_view tag, std::string_view) { tags.emplace_back(tag); });
    Start();
    SearchFor("key");
    window.reset();
    SetDebugLogSink(nullptr);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "Tfm_WDXReader3.FormDestroy"), tags.end());
    EXPECT_TRUE(std::filesystem::is_directory(Home("SearchKey.dat")));
}

TEST_F(Search, ScreenshotOfFullTextResults) {
    Tfm_WDXReader3& w = Start();
    w.resize(1016, 600);
    OpenAndWait(PackManyPages(dir.File("书库/很多页.wdx"), 300), "wdx://reader/p0.htm", "common 0");
    w.pgc_Nave->setCurrentWidget(w.ts_FullSearch);
    FullSearch("Common 2");
    ASSERT_TRUE(WaitSearchEnd());
    w.lst_search->setCurrentIndex(w.lst_search->model()->index(3, 0));
    w.Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return Highlights() == 1; }));
    // Let the engine paint the page it has laid out.
    WaitUntil([] { return false; }, 500);
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(WDX_BINARY_DIR "/screenshots/search-results.png"));
    // The mark is on the screen in the page, the results in their list.
    const auto area = [&](QWidget* widget) {
        return QRect(widget->mapTo(&w, QPoint(0, 0)) * shot.devicePixelRatio(),
                     widget->size() * shot.devicePixelRatio());
    };
    EXPECT_GT(CountPixels(shot, area(w.wb_home), IsMarkYellow), 50);
    EXPECT_GT(CountPixels(shot, area(w.lst_search->viewport()), IsInk), 50);
}

TEST_F(Search, ASearchAskedForWhileTheBookLoadsFindsEveryPage) {
    Start();
    const std::string file = PackManyPages(dir.File("books/many.wdx"), 3000);
    // The click comes while the window processes its events during the open.
    QTimer::singleShot(0, window.get(), [&] { FullSearch("common"); });
    window->OpenWdx(Utf8ToGbk(file));
    ASSERT_NE(window->Server().Book(), nullptr);
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Results().size(), 3000);
    FullSearch("common");
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Results().size(), 3000);
}

TEST_F(Search, TheOpenBooksIndexIsMadeInTheBackgroundAndFindsWhatTheFullReadFinds) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackManyPages(dir.File("books/many.wdx"), 600), "wdx://reader/p0.htm", "common 0");
    ASSERT_TRUE(WaitUntil([&] { return w.BookIndex().Idle(); }, 120000));
    ASSERT_TRUE(w.BookIndex().Ready());
    const std::filesystem::path cache = dir.File("cache/WDXReader3");
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(cache))
            names.push_back(e.path().filename().string());
        return names;
    };
    ASSERT_EQ(files().size(), 1u);
    TRecordCandidates candidates;
    ASSERT_TRUE(w.BookIndex().Candidates(SearchKeyOf("common 12"), candidates));
    EXPECT_EQ(candidates.Candidates.size(), 11u); // pages 12 and 120 .. 129: only they are read
    const QStringList expected = {"P12",  "P120", "P121", "P122", "P123", "P124",
                                  "P125", "P126", "P127", "P128", "P129"};
    for (const QString& key : QStringList{"Common 12", "COMMON 12 "}) {
        FullSearch(key);
        ASSERT_TRUE(WaitSearchEnd());
        EXPECT_EQ(Results(), expected);
        const QString indexedText = Status();
        // The same search reading every record shows the same.
        w.BookIndex().Forget();
        FullSearch(key);
        ASSERT_TRUE(WaitSearchEnd());
        EXPECT_EQ(Results(), expected);
        EXPECT_EQ(indexedText, Status());
        EXPECT_EQ(Status(), QString("搜索完毕：%1, 找到 11 类似文档.").arg(key));
        w.BookIndex().Follow(*w.Server().Book()); // as at the book's open: the index is looked up again
        ASSERT_TRUE(WaitUntil([&] { return w.BookIndex().Ready(); }, 120000));
    }
    // A book with a password is never indexed.
    TBookFields fields;
    fields.Password = "pw";
    TBookWriter writer(fields);
    writer.Contents().push_back(
        {"S", "s.htm", writer.AddRecord("<html><body>secret common 12</body></html>"), {}});
    ASSERT_TRUE(writer.WriteFile(dir.File("books/secret.wdx")));
    password = "pw";
    OpenAndWait(dir.File("books/secret.wdx"), "wdx://reader/s.htm", "secret");
    ASSERT_TRUE(WaitUntil([&] { return w.BookIndex().Idle(); }, 120000));
    EXPECT_FALSE(w.BookIndex().Ready());
    EXPECT_EQ(files().size(), 1u);
    FullSearch("common 12");
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Results(), QStringList{"S"});
}
