// Highlights made as a person makes them, on an X server: a double click selects a word, Ctrl+Shift+H marks
// it, and a click on the mark offers its menu; the keys and clicks go through the X server (xdotool), the
// outcome is read from what the window shows. Skipped without an X server; ctest runs it on Xvfb, where
// it must not skip.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "library/NoteStore.h"
#include "support/RunProcess.h"
#include "window/Notes.h"
#include "window/NotesModel.h"
#include "window/NotesPane.h"

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

// A page with the word "swallow" in paragraph "t"; `before` comes first, `target` is the paragraph.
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

bool OnX() {
    return QGuiApplication::platformName() == "xcb";
}

// Sends input through the X server.
bool Xdotool(std::vector<std::string> args) {
    const QString program = QStandardPaths::findExecutable("xdotool");
    EXPECT_FALSE(program.isEmpty()) << "xdotool is not installed";
    args.insert(args.begin(), program.toStdString());
    const ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0;
}

// Pixels of the grabbed widget within a small distance of the colour.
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

} // namespace

class NotesOnX : public WindowFixture {
protected:
    void SetUp() override {
        if (!OnX()) {
            if (qEnvironmentVariableIsSet("WDX_REQUIRE_X")) FAIL() << "no X server";
            GTEST_SKIP() << "needs an X server";
        }
        WindowFixture::SetUp();
    }
    TWebBrowser* Active() { return dynamic_cast<TWebBrowser*>(window->ActiveBrowser()); }
    // The centre of the word in the page, on the screen.
    QPoint WordOnScreen(const QString& word) {
        const QVariantList r =
            RunJs(
                Page(Active()),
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
        const qreal zoom = Active()->zoomFactor();
        return Active()->mapToGlobal(QPoint(qRound(r[0].toDouble() * zoom), qRound(r[1].toDouble() * zoom)));
    }
    void StartAndOpen(const std::string& book) {
        Start();
        window->resize(1000, 700);
        window->activateWindow();
        window->OpenWdx(Utf8ToGbk(book));
        ASSERT_TRUE(WaitText("ONE-END", Active()));
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    }
    void Restart(const std::string& book) {
        window->close();
        window.reset();
        StartAndOpen(book);
    }
    // A double click on the word through the X server, then Ctrl+Shift+H.
    void MarkByX(const QString& word) {
        const QPoint at = WordOnScreen(word);
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())}));
        ASSERT_TRUE(Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
        ASSERT_TRUE(WaitUntil(
            [&] { return RunJs(Page(Active()), "getSelection().toString().trim()").toString() == word; }));
        ASSERT_TRUE(Xdotool({"key", "ctrl+shift+h"}));
        ASSERT_TRUE(WaitUntil([&] { return Painted() == word; })) << Painted().toStdString();
    }
    QString Count() { return window->Notes()->Pane()->lbl_NotesCount->text(); }
    QString Row(int row) { return window->Notes()->Pane()->Model()->index(row, 0).data().toString(); }
    // What the X server shows of the page.
    QImage Screen() {
        const QRect r(Active()->mapToGlobal(QPoint(0, 0)), Active()->size());
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    }
    QString Painted() {
        return RunJs(Page(Active()), "Array.from(document.querySelectorAll('wdx-mark'))"
                                     ".map(function (m) { return m.textContent; }).join('|')")
            .toString();
    }
    // The paragraph the mark is painted in.
    QString PaintedIn() {
        return RunJs(Page(Active()), "(function () { var m = document.querySelector('wdx-mark');"
                                     " return m ? m.parentElement.id : ''; })()")
            .toString();
    }
};

TEST_F(NotesOnX, DoubleClickAndCtrlShiftHMarkAWordAndAClickOnItOffersItsMenu) {
    const std::string book = PackWordBook(dir.File("books/w.wdx"));
    StartAndOpen(book);
    const QColor yellow("#fff176");
    const int before = PixelsOf(Screen(), yellow);

    const QPoint word = WordOnScreen("swallow");
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(word.x()), std::to_string(word.y())}));
    ASSERT_TRUE(Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(WaitUntil(
        [&] { return RunJs(Page(Active()), "getSelection().toString().trim()").toString() == "swallow"; }));
    ASSERT_TRUE(Xdotool({"key", "ctrl+shift+h"}));
    ASSERT_TRUE(WaitUntil([&] { return Painted() == "swallow"; })) << Painted().toStdString();
    // The window shows it: yellow where there was none.
    EXPECT_TRUE(WaitUntil([&] { return PixelsOf(Screen(), yellow) > before + 100; }));
    if (const char* shot = std::getenv("WDX_NOTES_SCREENSHOT")) Screen().save(shot);
    EXPECT_EQ(window->Notes()->Pane()->lbl_NotesCount->text(), "共 1 条");

    // The same key with the focus in the side bar's filter box: nothing is selected in the page now, so
    // nothing more is marked, but the key reaches the item (the status bar asks for a selection).
    RunJs(Page(Active()), "getSelection().removeAllRanges()");
    window->Notes()->Pane()->edt_NotesFilter->setFocus();
    ASSERT_TRUE(Xdotool({"key", "ctrl+shift+h"}));
    EXPECT_TRUE(WaitUntil([&] { return window->stat1Panel0->text() == "请先在书页中选择文字"; }))
        << window->stat1Panel0->text().toStdString();

    // Ctrl+Shift+N: the note editor (answered here) and a second mark.
    QString edited;
    NoteEditorHook() = [&](const QString& quote, const QString&) -> std::optional<QString> {
        edited = quote;
        return QString("a note");
    };
    const QPoint other = WordOnScreen("world");
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(other.x()), std::to_string(other.y())}));
    ASSERT_TRUE(Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(WaitUntil(
        [&] { return RunJs(Page(Active()), "getSelection().toString().trim()").toString() == "world"; }));
    ASSERT_TRUE(Xdotool({"key", "ctrl+shift+n"}));
    EXPECT_TRUE(WaitUntil([&] { return Painted() == "swallow|world"; })) << Painted().toStdString();
    NoteEditorHook() = nullptr;
    EXPECT_EQ(edited.trimmed(), "world");
    EXPECT_EQ(Count(), "共 2 条");
    EXPECT_EQ(Row(1), "world\na note");

    // A click on the mark at twice the size: its menu, and "删除高亮" takes the mark away.
    Active()->setZoomFactor(2.0);
    ASSERT_TRUE(WaitUntil([&] { return WordOnScreen("swallow").x() != word.x(); }));
    const QPoint zoomed = WordOnScreen("swallow");
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(zoomed.x()), std::to_string(zoomed.y())}));
    ASSERT_TRUE(Xdotool({"click", "1"}));
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        menu = window->findChild<QMenu*>("pm_Mark");
        return menu && menu->isVisible();
    }));
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"编辑笔记…", "更改颜色", "删除高亮"}));
    // A click on "删除高亮".
    const QPoint remove = menu->mapToGlobal(menu->actionGeometry(menu->actions().last()).center());
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(remove.x()), std::to_string(remove.y())}));
    ASSERT_TRUE(Xdotool({"click", "1"}));
    EXPECT_TRUE(WaitUntil([&] { return Painted() == "world"; })) << Painted().toStdString();
    EXPECT_EQ(Count(), "共 1 条");
}

TEST_F(NotesOnX, MarkMadeByHandSurvivesARestartAParagraphBeforeItAndIsReportedWhenItsWordIsGone) {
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
