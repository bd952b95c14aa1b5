// What a book page does without the user, in the real window: dialogs in a loop, script prints, windows
// and archive saves, a page that hangs and a renderer that dies.
#include "WindowFixture.h"
#include "support/HttpTestServer.h"
#include "support/PageInput.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>

using namespace wdx;
using namespace wdx::test;

namespace {

// Answers the page dialogs as a patient user would: "确定" each time, and the offer to stop the page's
// dialogs once it comes. Counts them, the most open at once, and how long a queued call waited while one
// was open.
class PageDialogAnswerer {
public:
    PageDialogAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    int shown = 0;
    int mostOpen = 0;
    int offers = 0;
    bool queuedCallRanWhileOpen = false;
    qint64 longestQueuedWaitMs = 0;

private:
    void Answer() {
        int open = 0;
        QDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "pageDialog") {
                ++open;
                dialog = static_cast<QDialog*>(w);
            }
        mostOpen = std::max(mostOpen, open);
        if (!dialog || dialog == last_) return;
        last_ = dialog;
        ++shown;
        // The window answers a queued call while the box is up.
        QElapsedTimer posted;
        posted.start();
        QPointer<QDialog> guard(dialog);
        QMetaObject::invokeMethod(
            qApp,
            [this, posted, guard] {
                queuedCallRanWhileOpen = queuedCallRanWhileOpen || (guard && guard->isVisible());
                longestQueuedWaitMs = std::max(longestQueuedWaitMs, posted.elapsed());
            },
            Qt::QueuedConnection);
        QTimer::singleShot(30, dialog, [this, guard] {
            if (!guard) return;
            if (auto* stop = guard->findChild<QCheckBox*>("stopDialogs")) {
                ++offers;
                stop->setChecked(true);
            }
            guard->accept();
        });
    }
    QTimer timer_;
    QPointer<QDialog> last_; // a new box may take the address of the one before
};

} // namespace

class PageActions : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        SaveDialogHook() = [this](const QString& name) {
            saveRequests.push_back(name);
            return QString::fromStdString(dir.File("saved-" + name.toStdString()));
        };
    }
    // A book of two pages, an archive and `script` run by the first page.
    std::string PackBook(const std::string& script, bool canPrint = true) {
        TBookFields fields;
        fields.CanPrint = canPrint;
        TBookWriter w(fields);
        const int32_t one =
            w.AddRecord("<html><head><title>one</title></head><body style=\"margin:0\">"
                        "<button id=\"print\" onclick=\"window.print()\">print</button> "
                        "<button id=\"open\" onclick=\"window.open('two.htm')\">open</button> "
                        "<a id=\"zip\" href=\"a.zip\">zip</a><p>ONE-TEXT</p><script>" +
                        script + "</script></body></html>");
        const int32_t two = w.AddRecord("<html><head><title>two</title></head><body>TWO-TEXT</body></html>");
        const int32_t zip = w.AddRecord("PK-ARCHIVE");
        w.Contents().push_back({"one", "one.htm", one, {}});
        w.Contents().push_back({"two", "two.htm", two, {}});
        w.Resources() = {{"a.zip", zip}};
        const std::string file = dir.File("actions.wdx");
        EXPECT_TRUE(w.WriteFile(file));
        return file;
    }
    void OpenAndWait(const std::string& file) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Text().contains("ONE-TEXT"); }));
    }
    bool ClickInPage(const QString& selector) {
        return ClickElement(*window->wb_home, selector, [&](const QString& s) { return RunJs(Page(), s); });
    }
    TContentItem* Entry(const char* path) { return window->Server().FindItem(path); }
    // The page's text, without waiting long on a page that does not answer.
    QString QuickText() {
        return RunJs(Page(), "document.body ? document.body.innerText : ''", 500).toString();
    }

    std::vector<QString> saveRequests;
};

TEST_F(PageActions, DialogsInALoopComeOneAtATimeUntilTheUserStopsThem) {
    PageDialogAnswerer answerer;
    Start();
    // Script messages on: "关闭脚本提示" is checked by default.
    window->N_NoScript->trigger();
    ASSERT_FALSE(window->wb_home->Silent());
    OpenAndWait(
        PackBook("window.startLoop = function () { setTimeout(function () {"
                 " for (var i = 0; i < 1000; ++i) alert('loop ' + i); window.loopDone = true; }, 0); };"));
    RunJs(Page(), "startLoop(); 1");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "!!window.loopDone", 500).toBool(); }, 60000));
    // The fourth in a row offers to stop them, and the user takes it: the rest never show.
    EXPECT_EQ(answerer.shown, 4);
    EXPECT_EQ(answerer.offers, 1);
    EXPECT_EQ(answerer.mostOpen, 1);
    EXPECT_TRUE(answerer.queuedCallRanWhileOpen);
    std::printf("longest wait of a queued call while a page dialog was open: %lld ms\n",
                static_cast<long long>(answerer.longestQueuedWaitMs));
    // Another document of the page may speak again.
    window->ShowEntry(Entry("two.htm"), "");
    ASSERT_TRUE(WaitText("TWO-TEXT"));
    RunJs(Page(), "setTimeout(function () { alert('again'); window.again = true; }, 0); 1");
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "!!window.again", 500).toBool(); }));
    EXPECT_EQ(answerer.shown, 5);
}

TEST_F(PageActions, ScriptPrintsWindowsAndSavesWaitForTheUsersInput) {
    Start();
    OpenAndWait(PackBook("setTimeout(function () {"
                         " for (var i = 0; i < 20; ++i) window.print();"
                         " for (var j = 0; j < 50; ++j) window.open('two.htm');"
                         " window.scriptDone = true; location.href = 'a.zip'; }, 0);",
                         false));
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "!!window.scriptDone").toBool(); }));
    WaitUntil([] { return false; }, 1000); // the archive navigation and any late window
    EXPECT_EQ(messages.Requests().size(), 0u) << "no refusal for a print nobody asked for";
    EXPECT_EQ(window->pgc_Main->count(), 1);
    EXPECT_TRUE(saveRequests.empty());

    // The user's own clicks: one refusal, one window, one save each.
    ASSERT_TRUE(ClickInPage("#print"));
    ASSERT_TRUE(WaitUntil([&] { return messages.Requests().size() == 1; }));
    ASSERT_TRUE(ClickInPage("#open"));
    ASSERT_TRUE(WaitUntil([&] { return window->pgc_Main->count() == 2; }));
    window->pgc_Main->setCurrentIndex(0);
    ASSERT_TRUE(ClickInPage("#zip"));
    ASSERT_TRUE(WaitUntil([&] { return saveRequests.size() == 1; }));
    EXPECT_EQ(saveRequests.front(), "a.zip");
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(window->pgc_Main->count(), 2);
}

TEST_F(PageActions, AHungPageIsStoppedAndItsTabGoesOn) {
    HttpTestServer web("<html><body>WEB-TEXT</body></html>");
    Start();
    window->wb_home->SetHangCheckMs(1000);
    OpenAndWait(PackBook("window.hang = function () { setTimeout(function () { for (;;) {} }, 50); };"));
    // Another tab with a page of its own renderer.
    TWebBrowser* other = window->NewBrowserTab();
    ASSERT_NE(other, nullptr);
    other->Navigate(web.Url("/").toStdString());
    ASSERT_TRUE(WaitText("WEB-TEXT", other));
    window->pgc_Main->setCurrentIndex(0);

    RunJs(Page(), "hang(); 1");
    // The page stops answering.
    ASSERT_TRUE(WaitUntil([&] { return !RunJs(Page(), "1", 300).isValid(); }));
    window->ShowEntry(Entry("two.htm"), "");
    // The choice cannot show while the page hangs; the tab then says so and offers to load it again.
    ASSERT_TRUE(WaitUntil([&] { return QuickText().contains(QStringLiteral("重新载入")); }, 30000))
        << TWebBrowser::ReaderAddress(Page()->url()).toStdString();
    EXPECT_TRUE(Text().contains(QStringLiteral("没有响应")));
    EXPECT_EQ(TWebBrowser::ReaderAddress(window->wb_home->LostUrl()), "wdx://reader/two.htm");
    // The other tab and the window answered all along.
    EXPECT_TRUE(Text(other).contains("WEB-TEXT"));
    ASSERT_TRUE(ClickInPage("a"));
    ASSERT_TRUE(WaitText("TWO-TEXT"));
    // And a new choice shows too.
    window->ShowEntry(Entry("one.htm"), "");
    ASSERT_TRUE(WaitText("ONE-TEXT"));
}

TEST_F(PageActions, ALostRendererIsToldInItsTab) {
    Start();
    OpenAndWait(PackBook(""));
    const qint64 pid = Page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return QuickText().contains(QStringLiteral("重新载入")); }, 30000));
    EXPECT_TRUE(Text().contains(QStringLiteral("意外结束")));
    EXPECT_EQ(TWebBrowser::ReaderAddress(window->wb_home->LostUrl()), "wdx://reader/one.htm");
    // The reader's own link, written in the reader's page, works on the user's click only.
    RunJs(Page(), "document.querySelector('a').click(); 1");
    WaitUntil([] { return false; }, 500);
    EXPECT_TRUE(Text().contains(QStringLiteral("重新载入")));
    ASSERT_TRUE(ClickInPage("a"));
    ASSERT_TRUE(WaitText("ONE-TEXT"));
}
