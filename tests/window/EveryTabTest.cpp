// Behaviour that must hold in every tab, the home tab included, and for the keys the user holds or
// presses in the boxes: protection, the address history, the contents tree, script messages.
#include "WindowFixture.h"
#include "support/DialogWatcher.h"
#include "support/HttpTestServer.h"
#include "support/PageInput.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "window/RecentFiles.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace wdx;
using namespace wdx::test;

class EveryTab : public WindowFixture {
protected:
    // Three pages; each has a print button.
    std::string PackBook(bool canPrint = true) {
        TBookFields fields;
        fields.CanPrint = canPrint;
        TBookWriter w(fields);
        for (const char* name : {"one", "two", "three"}) {
            const int32_t record =
                w.AddRecord(std::string("<html><head><title>") + name +
                            "</title></head><body style=\"margin:0\">"
                            "<button id=\"print\" onclick=\"window.print()\">print</button><p>" +
                            name + "-TEXT</p></body></html>");
            w.Contents().push_back({name, std::string(name) + ".htm", record, {}});
        }
        const std::string file = dir.File("tabs.wdx");
        EXPECT_TRUE(w.WriteFile(file));
        return file;
    }
    void Open(const std::string& file) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
    }
    QString CurrentEntry() { return window->tv_dirlist->currentIndex().data().toString(); }
};

TEST_F(EveryTab, TheHomeTabIsProtectedWhateverShowsABookPageInIt) {
    DialogWatcher dialogs;
    Start();
    // The book opens in a second tab; the home tab then shows one of its pages from the address box.
    TWebBrowser* second = window->NewBrowserTab();
    ASSERT_NE(second, nullptr);
    Open(PackBook(false));
    ASSERT_TRUE(WaitText("one-TEXT", second));
    window->pgc_Main->setCurrentIndex(0);
    window->GoToAddress("wdx://reader/two.htm");
    ASSERT_TRUE(WaitText("two-TEXT"));
    ASSERT_TRUE(ClickElement(*window->wb_home, "#print", [&](const QString& s) { return RunJs(Page(), s); }));
    ASSERT_TRUE(WaitUntil([&] { return !messages.Requests().empty() || !dialogs.seen.empty(); }));
    EXPECT_EQ(messages.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.seen.empty()) << dialogs.seen.front().toStdString();
}

TEST_F(EveryTab, TheTreeFollowsTheTabInFrontAndStepsFromItsPage) {
    Start();
    Open(PackBook());
    ASSERT_TRUE(WaitText("one-TEXT"));
    TWebBrowser* second = window->NewBrowserTab();
    window->ShowEntry(window->Server().FindItem("two.htm"), "");
    ASSERT_TRUE(WaitText("two-TEXT", second));
    EXPECT_EQ(CurrentEntry(), "two");
    window->pgc_Main->setCurrentIndex(0);
    EXPECT_EQ(CurrentEntry(), "one");
    // The next entry after the home tab's own page.
    window->act_WDXNavNext->trigger();
    ASSERT_TRUE(WaitText("two-TEXT"));
    EXPECT_TRUE(Text(second).contains("two-TEXT"));
}

TEST_F(EveryTab, BookPagesNeverEnterTheAddressHistory) {
    // A history file of an earlier version that kept a book page's address.
    ASSERT_TRUE(SaveRecentURLs(QString::fromStdString(Home("RURLs.dat")),
                               {"http://a.test/x", "wdx://reader/old.htm", "/books/b.wdx"}));
    HttpTestServer web("<html><body>WEB-TEXT</body></html>");
    Start();
    EXPECT_EQ(window->AddressItems(), (std::vector<std::string>{"http://a.test/x", "/books/b.wdx"}));
    Open(PackBook());
    ASSERT_TRUE(WaitText("one-TEXT"));
    // A web page in front, while a book page finishes in the background tab.
    TWebBrowser* second = window->NewBrowserTab();
    second->Navigate(web.Url("/").toStdString());
    ASSERT_TRUE(WaitText("WEB-TEXT", second));
    window->wb_home->OnDocumentComplete(*window->wb_home, "wdx://reader/two.htm");
    // And one typed into the address box.
    window->GoToAddress("wdx://reader/three.htm");
    for (const std::string& item : window->AddressItems())
        EXPECT_NE(item.rfind("wdx://", 0), 0u) << item;
}

TEST_F(EveryTab, TheHomeTabKeepsScriptMessagesQuietAsTheMenuSays) {
    Start();
    EXPECT_TRUE(window->N_NoScript->isChecked());
    EXPECT_EQ(window->wb_home->Silent(), window->N_NoScript->isChecked());
}

TEST_F(EveryTab, EnterInTheKeyBoxSearchesThePageOnce) {
    Start();
    Open(PackBook());
    ASSERT_TRUE(WaitText("one-TEXT"));
    QApplication::setActiveWindow(window.get());
    QSignalSpy pageSearch(window->btn_PageSearch, &QToolButton::clicked);
    window->cbb_Key->lineEdit()->setFocus();
    QTest::keyClicks(window->cbb_Key->lineEdit(), "one");
    QTest::keyClick(window->cbb_Key->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(pageSearch.count(), 1);

    // Enter held down in the full-text key box: one search, not a start, stop and start again.
    QSignalSpy fullSearch(window->btn_SearchAll, &QPushButton::clicked);
    QLineEdit* key = window->lbledt_FullSearchKey;
    key->setFocus();
    QTest::keyClicks(key, "TEXT");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(key, &press);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(key, &repeatRelease);
        QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(key, &repeatPress);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(key, &release);
    EXPECT_EQ(fullSearch.count(), 1);
}
