// Books named the way people name them: by a path relative to where the reader was started, by two names
// that differ in letter case only, through the address box's completion list; and tabs loading behind the
// one in front.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "support/HttpTestServer.h"
#include "webview/GbkText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string PackTextBook(const std::string& file, const std::string& text) {
    TBookWriter w{TBookFields()};
    w.Contents().push_back(
        {"P",
         "p.htm",
         w.AddRecord("<html><head><title>" + text + "</title></head><body>" + text + "</body></html>"),
         {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// Restores the working folder.
struct WorkingFolder {
    QString saved = QDir::currentPath();
    explicit WorkingFolder(const QString& folder) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(saved); }
};

} // namespace

class OpeningPaths : public WindowFixture {
protected:
    QString BookFile() {
        const TWDXManage* book = window->Server().Book();
        return book ? QString::fromStdString(book->FileName()) : QString();
    }
};

TEST_F(OpeningPaths, ABookNamedRelativeEntersTheHistoryWithItsWholePath) {
    const std::string book = PackTextBook(dir.File("shelf/书/a.wdx"), "PageA");
    Tfm_WDXReader3& w = Start();
    {
        const WorkingFolder here(QString::fromStdString(dir.File("shelf")));
        w.OpenWdx(ToGbk(QString("书/a.wdx")));
    }
    ASSERT_TRUE(WaitText("PageA"));
    const QString whole = QString::fromStdString(book);
    EXPECT_GE(w.cbb_url->findText(whole), 0);
    EXPECT_LT(w.cbb_url->findText("书/a.wdx"), 0);
    EXPECT_EQ(BookFile(), whole);
}

TEST_F(OpeningPaths, TwoNamesThatDifferInLetterCaseAreTwoBooks) {
    const std::string upper = PackTextBook(dir.File("shelf/Book.wdx"), "UpperPage");
    const std::string lower = PackTextBook(dir.File("shelf/book.wdx"), "LowerPage");
    Tfm_WDXReader3& w = Start();
    w.OpenWdx(ToGbk(QString::fromStdString(upper)));
    ASSERT_TRUE(WaitText("UpperPage"));
    w.OpenWdx(ToGbk(QString::fromStdString(lower)));
    ASSERT_TRUE(WaitText("LowerPage"));
    EXPECT_EQ(BookFile(), QString::fromStdString(lower));
    EXPECT_TRUE(messages.Requests().empty()) << messages.LastText().toStdString();
    // The same file by another way to it is the open book.
    w.OpenWdx(ToGbk(QString::fromStdString(dir.File("shelf/../shelf/book.wdx"))));
    EXPECT_EQ(messages.LastText(), "文件已打开");
}

TEST_F(OpeningPaths, EnterOnTheCompletionListOpensTheBookOnce) {
    const std::string book = PackTextBook(dir.File("shelf/a.wdx"), "PageA");
    Tfm_WDXReader3& w = Start();
    w.AddAddress(ToGbk(QString::fromStdString(book)));
    w.cbb_url->setEditText(QString());
    ASSERT_TRUE(WaitText("WDX文件历史记录："));
    // Typed into the box until the completion list offers the book, then Enter on the list.
    w.activateWindow();
    w.cbb_url->lineEdit()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return w.cbb_url->lineEdit()->hasFocus(); }));
    const QString typed = QString::fromStdString(book).chopped(4);
    QTest::keyClicks(w.cbb_url->lineEdit(), typed);
    // The offscreen platform gives the list no window of its own to open in on every key: it is opened as
    // typing opens it.
    QCompleter* completer = w.cbb_url->completer();
    QAbstractItemView* list = completer->popup();
    if (!list->isVisible()) {
        completer->setCompletionPrefix(typed);
        completer->complete();
    }
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // Both activations of the one key have come once the book shows: the second, unchecked, said at once
    // that the book was open.
    ASSERT_TRUE(WaitText("PageA"));
    EXPECT_TRUE(messages.Requests().empty()) << messages.LastText().toStdString();
    EXPECT_EQ(BookFile(), QString::fromStdString(book));
}

TEST_F(OpeningPaths, ATabLoadingBehindLeavesTheCaptionAndTheBookmarkFieldsAlone) {
    HttpTestServer server("<html><head><title>BehindTitle</title></head><body>behind</body></html>", "");
    const std::string book = PackTextBook(dir.File("shelf/a.wdx"), "FrontPage");
    Tfm_WDXReader3& w = Start();
    TWebBrowser* behind = w.NewBrowserTab();
    ASSERT_NE(behind, nullptr);
    w.pgc_Main->setCurrentIndex(0);
    w.OpenWdx(ToGbk(QString::fromStdString(book)));
    ASSERT_TRUE(WaitText("FrontPage"));
    ASSERT_TRUE(WaitUntil([&] { return w.lbledt_bookmark->text() == "FrontPage"; }));
    const QString caption = w.windowTitle();
    behind->Navigate(ToGbk(server.Url("/behind")));
    // The completion's handling ends with the address entering the history.
    ASSERT_TRUE(WaitUntil([&] { return w.cbb_url->findText(server.Url("/behind")) >= 0; }));
    EXPECT_EQ(w.pgc_Main->tabText(1), "BehindTitle");
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(w.lbledt_bookmark->text(), "FrontPage");
    EXPECT_EQ(w.lbledt_bookmark->property("Hint").toString(), "p.htm");
    // Brought to the front, the tab shows its own.
    w.pgc_Main->setCurrentIndex(1);
    EXPECT_EQ(w.lbledt_bookmark->text(), "BehindTitle");
    EXPECT_EQ(w.lbledt_bookmark->property("Hint").toString(), server.Url("/behind"));
    EXPECT_TRUE(w.windowTitle().contains("BehindTitle"));
}
