// Where a book was left, in the real window with the real engine: a reopened book shows the page it was
// left at, scrolled as it was, with its contents entry selected — after another book, a restart and a
// killed reader; not with the setting off, not for a book rewritten since or a page it no longer has.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "support/TempDir.h"
#include "window/ReadingPosition.h"

#include <QAction>
#include <QTreeView>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace wdx;
using namespace wdx::test;

namespace {

constexpr int kScroll = 1234;
// The child reader of the killed-reader test finds its folder and book here.
constexpr const char* kChildDirVariable = "WDX_TEST_POSITION_CHILD_DIR";

// Three tall pages (contents "一", "二", "三") and `marker` in each page's text.
std::string PackThreePages(const std::string& file, const std::string& marker, bool withThird = true,
                           const std::string& title = "甲书", const std::string& password = {}) {
    TBookFields fields;
    fields.Title = Utf8ToGbk(title);
    fields.Password = password;
    TBookWriter w(fields);
    auto page = [&](const std::string& name) {
        return w.AddRecord("<html><head><title>" + name + "</title></head><body><p>" + marker + "-" + name +
                           "</p><div style=\"height:6000px\"></div><p>end</p></body></html>");
    };
    w.Contents().push_back({Utf8ToGbk("一"), "one.htm", page("ONE"), {}});
    w.Contents().push_back({Utf8ToGbk("二"), "two.htm", page("TWO"), {}});
    if (withThird) w.Contents().push_back({Utf8ToGbk("三"), "three.htm", page("THREE"), {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

} // namespace

class ReadingPositions : public WindowFixture {
protected:
    // These tests are about a book's own reading position: the tabs of the last session, brought back on a
    // restart, would show the book before the test opens it.
    Tfm_WDXReader3& Start() {
        Tfm_WDXReader3& w = WindowFixture::Start();
        w.findChild<QAction*>("act_RestoreSession")->setChecked(false);
        return w;
    }
    void SetUp() override {
        WindowFixture::SetUp();
        bookA = PackThreePages(dir.File("books/a.wdx"), "A");
        bookB = PackThreePages(dir.File("books/b.wdx"), "B");
    }
    void OpenAndWait(const std::string& file, const QString& text, TWebBrowser* browser = nullptr) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_TRUE(WaitText(text, browser)) << Text(browser).toStdString();
    }
    int ScrollY() { return RunJs(Page(), "window.scrollY").toInt(); }
    QString SelectedEntry() { return window->tv_dirlist->currentIndex().data().toString(); }
    // Book A at its third page, scrolled down.
    void ReadAToPageThree() {
        OpenAndWait(bookA, "A-ONE");
        window->ShowEntry(window->Server().FindItem("three.htm"), "");
        ASSERT_TRUE(WaitText("A-THREE"));
        ASSERT_EQ(RunJs(Page(), QString("window.scrollTo(0, %1); window.scrollY").arg(kScroll)).toInt(),
                  kScroll);
    }
    // Book A shows its third page at the scroll position it was left at.
    void ExpectAAtPageThree() {
        ASSERT_TRUE(WaitText("A-THREE")) << Text().toStdString();
        EXPECT_TRUE(WaitUntil([&] { return ScrollY() == kScroll; })) << ScrollY();
        EXPECT_EQ(SelectedEntry(), "三");
    }
    void ExpectAAtFirstPage() {
        ASSERT_TRUE(WaitText("A-ONE")) << Text().toStdString();
        EXPECT_EQ(ScrollY(), 0);
        EXPECT_EQ(SelectedEntry(), "一");
    }
    void Restart() {
        window->close();
        window.reset();
        Start();
    }

    std::string bookA, bookB;
};

TEST_F(ReadingPositions, ReopenedBookShowsItsPageScrolledAsLeftAfterAnotherBookAndARestart) {
    Start();
    EXPECT_TRUE(window->act_RememberPosition->isChecked());
    ReadAToPageThree();
    OpenAndWait(bookB, "B-ONE");
    OpenAndWait(bookA, "A-THREE");
    ExpectAAtPageThree();

    Restart();
    OpenAndWait(bookA, "A-THREE");
    ExpectAAtPageThree();
    // The other book was left at its first page.
    OpenAndWait(bookB, "B-ONE");
    EXPECT_EQ(ScrollY(), 0);
}

TEST_F(ReadingPositions, FreshProfileAndTheSettingOffOpenTheFirstPage) {
    Start();
    OpenAndWait(bookA, "A-ONE");
    ExpectAAtFirstPage();
    window->ShowEntry(window->Server().FindItem("three.htm"), "");
    ASSERT_TRUE(WaitText("A-THREE"));
    ASSERT_EQ(RunJs(Page(), QString("window.scrollTo(0, %1); window.scrollY").arg(kScroll)).toInt(), kScroll);
    OpenAndWait(bookB, "B-ONE");

    window->act_RememberPosition->trigger(); // off
    OpenAndWait(bookA, "A-ONE");
    ExpectAAtFirstPage();
    OpenAndWait(bookB, "B-ONE");
    // The setting is kept; while it is off nothing is recorded, so the place read before stays.
    Restart();
    EXPECT_FALSE(window->act_RememberPosition->isChecked());
    OpenAndWait(bookA, "A-ONE");
    ExpectAAtFirstPage();
    OpenAndWait(bookB, "B-ONE");
    window->act_RememberPosition->trigger(); // on
    OpenAndWait(bookA, "A-THREE");
    ExpectAAtPageThree();
}

TEST_F(ReadingPositions, RewrittenBookAndAPageNoLongerThereOpenAtTheFirstPage) {
    Start();
    ReadAToPageThree();
    OpenAndWait(bookB, "B-ONE");
    // The same pages under another title: the file and its header changed.
    PackThreePages(bookA, "A", true, "甲书第二版");
    OpenAndWait(bookA, "A-ONE");
    ExpectAAtFirstPage();

    // A position whose file is as it was but whose page the book does not have (a book written again with
    // the same bytes would give this, or a stale file): the first page.
    window->ShowEntry(window->Server().FindItem("three.htm"), "");
    ASSERT_TRUE(WaitText("A-THREE"));
    window->close();
    window.reset();
    const std::string file = Home(TReadingPosition::kFileName);
    std::string positions = ReadFile(file);
    const size_t at = positions.find("three.htm");
    ASSERT_NE(at, std::string::npos) << positions;
    positions.replace(at, 9, "gone.htm");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << positions;
    Start();
    OpenAndWait(bookA, "A-ONE");
    ExpectAAtFirstPage();
}

TEST_F(ReadingPositions, ThePageOfTheTabInFrontIsRemembered) {
    Start();
    OpenAndWait(bookA, "A-ONE");
    // A second tab, made blank and then given a page of the book, is in front when the book is left.
    TWebBrowser* tab = window->NewBrowserTab();
    ASSERT_NE(tab, nullptr);
    tab->Navigate("wdx://reader/two.htm");
    ASSERT_TRUE(WaitText("A-TWO", tab));
    ASSERT_EQ(RunJs(Page(tab), "window.scrollTo(0, 777); window.scrollY").toInt(), 777);
    OpenAndWait(bookB, "B-ONE", tab);
    window->pgc_Main->setCurrentIndex(0);
    OpenAndWait(bookA, "A-TWO");
    EXPECT_TRUE(WaitUntil([&] { return ScrollY() == 777; })) << ScrollY();
    EXPECT_EQ(SelectedEntry(), "二");
}

TEST_F(ReadingPositions, BookWithAPasswordKeepsItsPositionToo) {
    PackThreePages(bookA, "A", true, "甲书", "pw");
    password = QString("pw");
    Start();
    ReadAToPageThree();
    OpenAndWait(bookB, "B-ONE");
    OpenAndWait(bookA, "A-THREE");
    ExpectAAtPageThree();
    EXPECT_EQ(passwordPrompts.size(), 2u);
}

// The reader of the test below: reads book A to its third page, scrolls, and waits to be killed.
TEST_F(ReadingPositions, DISABLED_ChildReadsAndWaitsToBeKilled) {
    const QByteArray childDir = qgetenv(kChildDirVariable);
    if (childDir.isEmpty()) GTEST_SKIP() << "started only by KilledReaderKeepsThePosition";
    const std::string base = childDir.toStdString();
    qputenv("WDXREADER3_HOME", QByteArray::fromStdString(base + "/home"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(base + "/data"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
    bookA = base + "/books/a.wdx";
    Start();
    ReadAToPageThree();
    WaitUntil([] { return false; }, 600000);
}

TEST_F(ReadingPositions, KilledReaderKeepsThePosition) {
    const std::string positions = Home(TReadingPosition::kFileName);
    // Everything the child needs is made before the fork: the child of a process with threads may only exec.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kChildDirVariable) + "=" + dir.Path().string());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                          "--gtest_filter=ReadingPositions.DISABLED_ChildReadsAndWaitsToBeKilled", nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(argv[0], const_cast<char**>(argv), envp.data());
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Killed as soon as the position has reached the disk: a few seconds after the page was shown.
    const std::string expected = "three.htm\t0\t" + std::to_string(kScroll);
    const bool written =
        WaitUntil([&] { return ReadFile(positions).find(expected) != std::string::npos; }, 120000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(written) << ReadFile(positions);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Start();
    OpenAndWait(bookA, "A-THREE");
    ExpectAAtPageThree();
}
