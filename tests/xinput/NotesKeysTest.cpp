// Highlights made as a person makes them, through the X server: a double click selects a word, Ctrl+Shift+H
// (or Ctrl+Shift+N, with its note) marks it, and a click on the mark offers its menu. The mark shows on the
// screen, survives a restart and a paragraph put before it, and is reported "未能定位" when its word is gone.
#include "XInputFixture.h"

#include "window/Notes.h"
#include "window/NotesModel.h"
#include "window/NotesPane.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include <cstdlib>

using namespace wdx;
using namespace wdx::test;

namespace {

// A page with the word "swallow" in paragraph "t"; `before` comes first, `target` is the paragraph's text.
std::string PackWordBook(const std::string& file, const std::string& before = "<p>春天来了。</p>",
                         const std::string& target = "hello swallow world") {
    TBookWriter w(TBookFields{});
    const int one =
        w.AddRecord(Utf8ToGbk("<html><head><meta charset=\"gbk\"></head><body style=\"font-size:32px\">" +
                              before + "<p id=\"t\">" + target + "</p><p>ONE-END</p></body></html>"));
    w.Contents().push_back({Utf8ToGbk("第一章"), "one.htm", one, {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// Pixels of the image within a small distance of the colour.
int PixelsOf(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                12)
                ++n;
        }
    return n;
}

class XInputNotes : public XInput {
protected:
    void StartAndOpen(const std::string& book) {
        StartOnScreen();
        OpenBook(book, "ONE-END");
    }
    void Restart(const std::string& book) {
        window->close();
        window.reset();
        StartAndOpen(book);
    }
    // The centre of the word in the page in front, in the page's own coordinates.
    QPoint WordAt(const QString& word) {
        const QVariantList r =
            RunJs(
                Page(Front()),
                QString("(function () { var w = document.createTreeWalker(document.getElementById('t'),"
                        " NodeFilter.SHOW_TEXT); for (var n = w.nextNode(); n; n = w.nextNode()) {"
                        " var i = n.data.indexOf('%1'); if (i < 0) continue; var g = document.createRange();"
                        " g.setStart(n, i); g.setEnd(n, i + %2); var b = g.getBoundingClientRect();"
                        " return [b.left + b.width / 2, b.top + b.height / 2]; } return null; })()")
                    .arg(word)
                    .arg(word.size()))
                .toList();
        EXPECT_EQ(r.size(), 2);
        if (r.size() != 2) return {};
        const qreal zoom = Front()->zoomFactor();
        return QPoint(qRound(r[0].toDouble() * zoom), qRound(r[1].toDouble() * zoom));
    }
    QWidget* Input() { return Front()->focusProxy() ? Front()->focusProxy() : Front(); }
    // A double click on the word: it is selected.
    void SelectByX(const QString& word) {
        ASSERT_TRUE(XClickAt(Input(), WordAt(word), 1, 2));
        ASSERT_TRUE(WaitUntil(
            [&] { return RunJs(Page(Front()), "getSelection().toString().trim()").toString() == word; }));
    }
    void MarkByX(const QString& word) {
        SelectByX(word);
        ASSERT_TRUE(XKey("ctrl+shift+h"));
        ASSERT_TRUE(WaitUntil([&] { return Painted().endsWith(word); })) << Painted().toStdString();
    }
    QString Painted() {
        return RunJs(Page(Front()), "Array.from(document.querySelectorAll('wdx-mark'))"
                                    ".map(function (m) { return m.textContent; }).join('|')")
            .toString();
    }
    // The paragraph the first mark is painted in.
    QString PaintedIn() {
        return RunJs(Page(Front()), "(function () { var m = document.querySelector('wdx-mark');"
                                    " return m ? m.parentElement.id : ''; })()")
            .toString();
    }
    // The side bar is narrow: the fifth tab is reached with the tab bar's arrow, as a person reaches it.
    void ShowNotesTab() {
        TTabBar* bar = window->pgc_Nave->TabBar();
        const int index = window->pgc_Nave->indexOf(window->Notes()->Pane());
        for (int i = 0; i < 10 && !bar->rect().contains(bar->tabRect(index)); ++i) {
            QToolButton* right = nullptr;
            for (QToolButton* b : bar->findChildren<QToolButton*>())
                if (b->isVisible() && b->arrowType() == Qt::RightArrow) right = b;
            ASSERT_NE(right, nullptr);
            ASSERT_TRUE(XClickAt(right, right->rect().center()));
        }
        ASSERT_TRUE(XClickAt(bar, bar->tabRect(index).center()));
        ASSERT_TRUE(WaitUntil([&] { return window->pgc_Nave->currentIndex() == index; }));
    }
    QString Count() { return window->Notes()->Pane()->lbl_NotesCount->text(); }
    QString Row(int row) { return window->Notes()->Pane()->Model()->index(row, 0).data().toString(); }
};

} // namespace

TEST_F(XInputNotes, DoubleClickAndCtrlShiftHMarkAWordAndAClickOnItOffersItsMenu) {
    const std::string book = PackWordBook(dir.File("books/w.wdx"));
    StartAndOpen(book);
    const QColor yellow("#fff176");
    const int before = PixelsOf(XScreenPixels(Front()), yellow);
    const QPoint word = WordAt("swallow");
    MarkByX("swallow");
    // The screen shows it: yellow where there was none.
    EXPECT_TRUE(WaitUntil([&] { return PixelsOf(XScreenPixels(Front()), yellow) > before + 100; }));
    if (const char* shot = std::getenv("WDX_NOTES_SCREENSHOT")) XScreenPixels(window.get()).save(shot);
    EXPECT_EQ(Count(), "共 1 条");

    // The same key with the focus in the side bar's filter box and nothing selected in the page: the key
    // reaches the item, which asks for a selection in the status bar.
    RunJs(Page(Front()), "getSelection().removeAllRanges()");
    ShowNotesTab();
    ClickInto(window->Notes()->Pane()->edt_NotesFilter);
    ASSERT_TRUE(XKey("ctrl+shift+h"));
    EXPECT_TRUE(WaitUntil([&] { return window->stat1Panel0->text() == "请先在书页中选择文字"; }))
        << window->stat1Panel0->text().toStdString();
    EXPECT_EQ(Count(), "共 1 条");

    // Ctrl+Shift+N: the note editor (answered here) and a second mark.
    QString edited;
    NoteEditorHook() = [&](const QString& quote, const QString&) -> std::optional<QString> {
        edited = quote;
        return QString("a note");
    };
    SelectByX("world");
    ASSERT_TRUE(XKey("ctrl+shift+n"));
    EXPECT_TRUE(WaitUntil([&] { return Painted() == "swallow|world"; })) << Painted().toStdString();
    NoteEditorHook() = nullptr;
    EXPECT_EQ(edited.trimmed(), "world");
    EXPECT_EQ(Count(), "共 2 条");
    EXPECT_EQ(Row(1), "world\na note");

    // A click on the mark at twice the size: its menu; a click on "删除高亮" takes the mark away.
    Front()->setZoomFactor(2.0);
    ASSERT_TRUE(WaitUntil([&] { return WordAt("swallow").x() != word.x(); }));
    ASSERT_TRUE(XClickAt(Input(), WordAt("swallow")));
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        menu = window->findChild<QMenu*>("pm_Mark");
        return menu && menu->isVisible();
    }));
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"编辑笔记…", "更改颜色", "删除高亮"}));
    ASSERT_TRUE(XClickAt(menu, menu->actionGeometry(menu->actions().last()).center()));
    EXPECT_TRUE(WaitUntil([&] { return Painted() == "world"; })) << Painted().toStdString();
    EXPECT_EQ(Count(), "共 1 条");
}

TEST_F(XInputNotes, MarkMadeByHandSurvivesARestartAParagraphBeforeItAndIsReportedWhenItsWordIsGone) {
    const std::string book = PackWordBook(dir.File("books/w.wdx"));
    StartAndOpen(book);
    MarkByX("swallow");
    EXPECT_EQ(PaintedIn(), "t");

    Restart(book);
    EXPECT_TRUE(WaitUntil([&] { return Painted() == "swallow"; })) << Painted().toStdString();
    EXPECT_EQ(PaintedIn(), "t");

    // The book rewritten with a paragraph before the mark's that holds the same word.
    window->close();
    window.reset();
    PackWordBook(book, "<p id=\"new\">a swallow came first</p><p>春天来了。</p>");
    StartAndOpen(book);
    EXPECT_TRUE(WaitUntil([&] { return Painted() == "swallow"; })) << Painted().toStdString();
    EXPECT_EQ(PaintedIn(), "t");
    EXPECT_EQ(Count(), "共 1 条");
    EXPECT_EQ(Row(0), "swallow");

    // The word deleted from its paragraph: kept, listed as not found, nothing painted.
    window->close();
    window.reset();
    PackWordBook(book, "<p id=\"new\">a swallow came first</p><p>春天来了。</p>", "hello world");
    StartAndOpen(book);
    EXPECT_TRUE(WaitUntil([&] { return Row(0).startsWith("未能定位"); })) << Row(0).toStdString();
    EXPECT_EQ(Painted(), "");
    EXPECT_EQ(Count(), "共 1 条");
}
