// Highlights and notes in the real window with the real engine: a mark made on a selection is painted on
// its page, in every tab and after a restart, found again when the book is rewritten around it, reported
// "未能定位" when its text is gone; the pane lists and filters marks and shows a mark's page; a password
// book keeps none of its words and its export needs the password; a damaged notes file is set aside.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "library/NoteStore.h"
#include "window/Notes.h"
#include "window/NotesModel.h"
#include "window/NotesPane.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <filesystem>
#include <string>

using namespace wdx;
using namespace wdx::test;

namespace {

const char kTarget[] = "燕子在屋檐下做窝";

struct TBookText {
    std::string before = "<p>第一段：春天来了。</p>";
    std::string target = std::string("<p id=\"t\">") + kTarget + "，小燕子飞来飞去。</p>";
};

// A book of two pages: the first holds the target paragraph far down, after `text.before`.
std::string PackNotesBook(const std::string& file, const TBookText& text = {},
                          const std::string& password = {}, bool noCopy = false) {
    TBookFields fields;
    fields.Title = Utf8ToGbk("燕子书");
    fields.Author = Utf8ToGbk("某人");
    fields.Password = password;
    if (noCopy) fields.CanCopy = 0;
    TBookWriter w(fields);
    const int one = w.AddRecord(Utf8ToGbk("<html><head><meta charset=\"gbk\"><title>一</title></head><body>" +
                                          text.before + "<div style=\"height:3000px\"></div>" + text.target +
                                          "<div style=\"height:3000px\"></div><p>ONE-END</p></body></html>"));
    const int two = w.AddRecord("<html><body><p>TWO</p></body></html>");
    w.Contents().push_back({Utf8ToGbk("第一章"), "one.htm", one, {}});
    w.Contents().push_back({Utf8ToGbk("第二章"), "two.htm", two, {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// Selects the first `what` in the element with id `id`, in the page's own world.
QString SelectScript(const QString& id, const QString& what) {
    return QString("(function () { var n = document.getElementById('%1').firstChild;"
                   " var i = n.data.indexOf('%2'); var r = document.createRange();"
                   " r.setStart(n, i); r.setEnd(n, i + %3); var s = getSelection(); s.removeAllRanges();"
                   " s.addRange(r); return s.toString(); })()")
        .arg(id, what)
        .arg(what.size());
}

// The marks painted on a page: "text@paragraph id" for each, in document order.
QString PaintedScript() {
    return "Array.from(document.querySelectorAll('wdx-mark')).map(function (m) {"
           " var p = m.closest('p'); return m.textContent + '@' + (p ? p.id : ''); }).join('|')";
}

} // namespace

class Notes : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        book = PackNotesBook(dir.File("books/a.wdx"));
    }
    TNotes& N() { return *window->Notes(); }
    void OpenAndWait(const std::string& file, TWebBrowser* browser = nullptr) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_TRUE(WaitText("ONE-END", browser)) << Text(browser).toStdString();
    }
    TWebBrowser* Active() { return dynamic_cast<TWebBrowser*>(window->ActiveBrowser()); }
    QString Painted(TWebBrowser* browser = nullptr) {
        return RunJs(Page(browser), PaintedScript()).toString();
    }
    bool WaitPainted(const QString& expected, TWebBrowser* browser = nullptr) {
        return WaitUntil([&] { return Painted(browser) == expected; });
    }
    // Selects the target word and highlights it as the menu item does.
    void HighlightTarget(const QString& word = "燕子") {
        ASSERT_TRUE(window->UpdateActiveBrowser());
        ASSERT_EQ(RunJs(Page(Active()), SelectScript("t", word)).toString(), word);
        N().act_Highlight->trigger();
        ASSERT_TRUE(WaitPainted(word + "@t", Active())) << Painted(Active()).toStdString();
    }
    QString Count() { return N().Pane()->lbl_NotesCount->text(); }
    QString Row(int row) { return N().Pane()->Model()->index(row, 0).data().toString(); }
    void Restart() {
        window->close();
        window.reset();
        Start();
    }
    std::string NotesFile() { return Home(TNoteStore::kFileName); }

    std::string book;
};

TEST_F(Notes, MarkShowsSurvivesARestartARewriteAroundItAndIsReportedWhenItsTextIsGone) {
    Start();
    OpenAndWait(book);
    HighlightTarget();
    EXPECT_EQ(Count(), "共 1 条");
    EXPECT_EQ(Row(0), "燕子");
    // The colour the user chose is what the page shows.
    EXPECT_EQ(RunJs(Page(Active()), "getComputedStyle(document.querySelector('wdx-mark')).backgroundColor")
                  .toString(),
              "rgb(255, 241, 118)");

    Restart();
    OpenAndWait(book);
    EXPECT_TRUE(WaitPainted("燕子@t", Active())) << Painted(Active()).toStdString();

    // The book rewritten: a paragraph that also holds the word comes before the mark's.
    window->close();
    window.reset();
    TBookText moved;
    moved.before = "<p id=\"new\">新加的一段：燕子也在这里。</p>" + moved.before;
    PackNotesBook(book, moved);
    Start();
    OpenAndWait(book);
    EXPECT_TRUE(WaitPainted("燕子@t", Active())) << Painted(Active()).toStdString();
    EXPECT_EQ(Count(), "共 1 条");
    EXPECT_FALSE(Row(0).contains("未能定位"));

    // The marked words deleted: nothing painted, the mark kept and listed as not found.
    window->close();
    window.reset();
    TBookText gone;
    gone.target = "<p id=\"t\">屋檐下空空的。</p>";
    PackNotesBook(book, gone);
    Start();
    OpenAndWait(book);
    EXPECT_TRUE(WaitUntil([&] { return Row(0).contains("未能定位"); })) << Row(0).toStdString();
    EXPECT_EQ(Painted(Active()), "");
    EXPECT_EQ(Count(), "共 1 条");
    TNoteStore store;
    ASSERT_TRUE(store.Open(NotesFile()));
    const auto marks = store.AllMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].Lost);
}

TEST_F(Notes, EveryTabShowingThePageShowsTheMarkAndItsRemoval) {
    Start();
    OpenAndWait(book);
    HighlightTarget();
    TWebBrowser* first = Active();
    TWebBrowser* second = window->NewBrowserTab();
    second->Navigate(std::string(Tdm_wdxServer::kBaseURL) + "one.htm");
    ASSERT_TRUE(WaitText("ONE-END", second));
    EXPECT_TRUE(WaitPainted("燕子@t", second)) << Painted(second).toStdString();
    // Zoomed, the mark is still there, and a reload paints it again.
    second->setZoomFactor(2.0);
    int paints = 0;
    QObject::connect(&N(), &TNotes::PagePainted, [&](TWebBrowser* b, int count) {
        if (b == second && count == 1) ++paints;
    });
    second->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return paints == 1; }));
    EXPECT_EQ(Painted(second), "燕子@t");

    TNoteStore store;
    ASSERT_TRUE(store.Open(NotesFile()));
    const auto marks = store.AllMarks();
    ASSERT_EQ(marks.size(), 1u);
    N().SetColour(marks[0].Id, 1);
    EXPECT_TRUE(WaitUntil([&] {
        return RunJs(Page(second), "getComputedStyle(document.querySelector('wdx-mark')).backgroundColor")
                   .toString() == "rgb(174, 213, 129)";
    }));
    N().RemoveMark(marks[0].Id);
    EXPECT_TRUE(WaitPainted("", second));
    EXPECT_TRUE(WaitPainted("", first));
    EXPECT_EQ(Count(), "共 0 条");
}

TEST_F(Notes, PaneFiltersSimplifiedAndTraditionalAlikeAndShowsTheMarksPlace) {
    Start();
    OpenAndWait(book);
    NoteEditorHook() = [](const QString& quote, const QString&) -> std::optional<QString> {
        EXPECT_EQ(quote, "屋檐");
        return QString("燕子归来\n第二行");
    };
    ASSERT_EQ(RunJs(Page(Active()), SelectScript("t", "屋檐")).toString(), "屋檐");
    N().act_AddNote->trigger();
    ASSERT_TRUE(WaitPainted("屋檐@t", Active()));
    NoteEditorHook() = nullptr;
    ASSERT_EQ(RunJs(Page(Active()), SelectScript("t", "燕子")).toString(), "燕子");
    N().act_Highlight->trigger();
    ASSERT_TRUE(WaitPainted("燕子@t|屋檐@t", Active())) << Painted(Active()).toStdString();
    // Reading order: by place in the page.
    EXPECT_EQ(Count(), "共 2 条");
    EXPECT_EQ(Row(0), "燕子");
    EXPECT_EQ(Row(1), "屋檐\n燕子归来…");

    QLineEdit* filter = N().Pane()->edt_NotesFilter;
    filter->setText("歸來"); // traditional
    EXPECT_EQ(Count(), "共 1 条");
    EXPECT_EQ(Row(0), "屋檐\n燕子归来…");
    filter->setText("屋檐 第一章"); // the quote, and the chapter's name
    EXPECT_EQ(Count(), "共 1 条");
    filter->setText("没有这个");
    EXPECT_EQ(Count(), "共 0 条");
    filter->clear();
    EXPECT_EQ(Count(), "共 2 条");

    // Another page in front, then the pane's row: the mark's page is shown scrolled to the mark.
    window->ShowEntry(window->Server().FindItem("two.htm"), "");
    ASSERT_TRUE(WaitText("TWO"));
    QListView* list = N().Pane()->lst_Notes;
    emit list->clicked(list->model()->index(1, 0));
    ASSERT_TRUE(WaitText("ONE-END"));
    EXPECT_TRUE(WaitUntil([&] {
        return RunJs(Page(Active()), "var r = document.querySelector('wdx-mark');"
                                     "r ? r.getBoundingClientRect().top > 0 && "
                                     "r.getBoundingClientRect().bottom < innerHeight : false")
            .toBool();
    }));
    EXPECT_GT(RunJs(Page(Active()), "scrollY").toInt(), 1000);

    // Across books: another book's marks come in with "全部书籍".
    const std::string other = PackNotesBook(dir.File("books/b.wdx"));
    OpenAndWait(other);
    EXPECT_EQ(Count(), "共 0 条");
    N().Pane()->chk_AllBooks->setChecked(true);
    EXPECT_EQ(Count(), "共 2 条");
    EXPECT_TRUE(Row(0).startsWith("《燕子书》")) << Row(0).toStdString();
}

TEST_F(Notes, PasswordBookKeepsNoWordsAndItsExportNeedsThePassword) {
    const std::string locked = PackNotesBook(dir.File("books/locked.wdx"), {}, "pw");
    password = QString("pw");
    Start();
    OpenAndWait(locked);
    HighlightTarget();
    EXPECT_EQ(
        Row(0),
        "第 " +
            QString::number(RunJs(Page(Active()), "document.body.textContent.indexOf('燕子')").toInt() + 1) +
            " 字起的 2 字");
    // A restart paints it again from the digests alone.
    Restart();
    OpenAndWait(locked);
    EXPECT_TRUE(WaitPainted("燕子@t", Active()));
    const std::string bytes = ReadFile(NotesFile());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("燕子"), std::string::npos);
    const std::u16string words = u"燕子";
    EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(words.data()), 4)), std::string::npos);

    const std::string exported = dir.File("out.md");
    SaveDialogHook() = [&](const QString&) { return QString::fromStdString(exported); };
    password = QString("wrong");
    N().act_ExportNotes->trigger();
    EXPECT_FALSE(std::filesystem::exists(exported));
    EXPECT_EQ(messages.LastText(), "密码不正确。");
    password = QString("pw");
    N().act_ExportNotes->trigger();
    const std::string text = ReadFile(exported);
    EXPECT_NE(text.find("# 燕子书"), std::string::npos);
    EXPECT_NE(text.find("## 第一章"), std::string::npos);
    EXPECT_NE(text.find("本书设有密码"), std::string::npos);
    EXPECT_EQ(text.find("燕子在"), std::string::npos);
}

TEST_F(Notes, NoCopyBookExportsNotesWithoutItsWords) {
    const std::string book2 = PackNotesBook(dir.File("books/nocopy.wdx"), {}, {}, true);
    Start();
    OpenAndWait(book2);
    HighlightTarget("燕子在屋檐");
    // Within the reader the pane shows the quote.
    EXPECT_EQ(Row(0), "燕子在屋檐");
    const std::string exported = dir.File("out.html");
    SaveDialogHook() = [&](const QString&) { return QString::fromStdString(exported); };
    N().act_ExportNotes->trigger();
    const std::string html = ReadFile(exported);
    EXPECT_NE(html.find("<h2>第一章</h2>"), std::string::npos) << html;
    EXPECT_NE(html.find("不允许复制"), std::string::npos);
    EXPECT_EQ(html.find("燕子在屋檐"), std::string::npos);
}

TEST_F(Notes, DamagedNotesFileIsSetAsideWithAMessage) {
    std::filesystem::create_directories(dir.File("home"));
    dir.Write("home/" + std::string(TNoteStore::kFileName), std::string(3000, 'x'));
    Start();
    EXPECT_TRUE(WaitUntil([&] { return messages.LastText().contains("已损坏"); }));
    OpenAndWait(book);
    HighlightTarget();
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("home")))
        aside |= e.path().filename().string().find(".damaged-") != std::string::npos;
    EXPECT_TRUE(aside);
}
