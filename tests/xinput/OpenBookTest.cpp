// Opening a second book as a person does it: Ctrl+O typed in the page, or 文件 > 打开 clicked in the menu,
// then the book's path typed into the file dialog and Enter. The book's first page must show and stay:
// neither the key's way through the engine nor the wait for the blank page may end a healthy page.
#include "XInputFixture.h"

#include "commonqt/CommonQtTestSupport.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

using namespace wdx;
using namespace wdx::test;

namespace {

const std::vector<TXPage> kFirst{{"Alpha", "甲书第一页"}, {"Beta", "甲书第二页"}};
const std::vector<TXPage> kSecond{{"One", "乙书第一页"}, {"Two", "乙书第二页"}};

} // namespace

class XInputOpen : public XInput {
protected:
    static constexpr int kHangCheckMs = 1000;

    // Answers the file dialog the next key or click opens: the path typed into its name box, then Enter.
    void AnswerFileDialogWith(const std::string& path) {
        dialogSeen = false;
        WhenModalShown([this, path](QWidget* modal) {
            dialogSeen = qobject_cast<QFileDialog*>(modal) != nullptr;
            XFocusWindow(modal);
            XType(QString::fromStdString(path));
            XKey("Return");
        });
    }
    // Counts the ends of the renderers of the page in front (a crash or a stop for a hang).
    void CountRendererEnds(TWebBrowser* page) {
        // A short watch, so that the wait below covers it: a page it stops was not hung.
        page->SetHangCheckMs(kHangCheckMs);
        QObject::connect(page->page(), &QWebEnginePage::renderProcessTerminated, page,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus) ++rendererEnds;
                         });
    }
    // The second book's first page shows, the caption names it, and the page still answers a script
    // after the time in which the hang watch would have stopped it.
    void ExpectSecondBookShownAndAlive(Tfm_WDXReader3& w) {
        ASSERT_TRUE(WaitUntil([&] { return dialogSeen; })) << "no file dialog";
        // Asked in turns of at most 2 s, so that a page that no longer answers fails the test in time.
        QString shown;
        QElapsedTimer waitedForPage;
        waitedForPage.start();
        while (!shown.contains(QString::fromUtf8("乙书第一页")) && waitedForPage.elapsed() < 20000) {
            shown = RunJs(Front()->page(), "document.body ? document.body.innerText : ''", 2000).toString();
            WaitUntil([] { return false; }, 100);
        }
        ASSERT_TRUE(shown.contains(QString::fromUtf8("乙书第一页"))) << shown.toStdString();
        EXPECT_TRUE(
            WaitUntil([&] { return XWindowName(&w) == QString::fromUtf8("One - 乙书 - WDXReader3"); }, 5000))
            << XWindowName(&w).toStdString();
        TWebBrowser* page = Front();
        // The watch looks after its period and waits as long again for an answer (at most 3 s).
        const int limit = 2 * kHangCheckMs + 2000;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < limit) {
            ASSERT_EQ(
                RunJs(page->page(), "document.body.innerText.indexOf('乙书第一页') >= 0", 2000).toBool(),
                true)
                << "after " << waited.elapsed() << " ms: "
                << RunJs(page->page(), "document.body ? document.body.innerText : ''", 2000)
                       .toString()
                       .toStdString();
            WaitUntil([] { return false; }, 250);
        }
        EXPECT_EQ(rendererEnds, 0);
        EXPECT_FALSE(Text(page).contains(QString::fromUtf8("此页长时间没有响应")));
    }

    bool dialogSeen = false;
    int rendererEnds = 0;
};

TEST_F(XInputOpen, CtrlOTypedInThePageOpensTheChosenBook) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/first.wdx"), "甲书", kFirst), "甲书第一页");
    const std::string second = WriteXBook(dir.File("books/second.wdx"), "乙书", kSecond);
    CountRendererEnds(Front());
    ASSERT_TRUE(ClickIntoPage());

    AnswerFileDialogWith(second);
    ASSERT_TRUE(XKey("ctrl+o"));
    ExpectSecondBookShownAndAlive(w);
}

TEST_F(XInputOpen, OpenFromTheFileMenuOpensTheChosenBook) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/first.wdx"), "甲书", kFirst), "甲书第一页");
    const std::string second = WriteXBook(dir.File("books/second.wdx"), "乙书", kSecond);
    CountRendererEnds(Front());
    ASSERT_TRUE(ClickIntoPage());

    QMenu* file = nullptr;
    for (QObject* o : w.act_openfile->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o); menu && w.mm1->actions().contains(menu->menuAction()))
            file = menu;
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(XClickAt(w.mm1, w.mm1->actionGeometry(file->menuAction()).center()));
    ASSERT_TRUE(WaitUntil([&] { return file->isVisible(); }, 5000));
    AnswerFileDialogWith(second);
    ASSERT_TRUE(XClickAt(file, file->actionGeometry(w.act_openfile).center()));
    ExpectSecondBookShownAndAlive(w);
}
