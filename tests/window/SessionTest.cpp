// The session in the real window: a reader killed with SIGKILL comes back, started without a book, with its
// tabs of two books at their pages and scroll positions; not with the setting off; a book changed since is
// left out with a line in the status bar.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "support/TempDir.h"
#include "window/Session.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStatusBar>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace wdx;
using namespace wdx::test;

namespace {

constexpr const char* kSessionChildDirVariable = "WDX_TEST_SESSION_CHILD_DIR";

// Two tall pages with `marker` in their text; with a password when one is given.
std::string PackSessionBook(const std::string& file, const std::string& marker,
                            const std::string& password = {}) {
    TBookFields fields;
    fields.Password = password;
    TBookWriter w(fields);
    auto page = [&](const std::string& name) {
        return w.AddRecord("<html><head><title>" + name + "</title></head><body><p>" + marker + "-" + name +
                           "</p><div style=\"height:6000px\"></div></body></html>");
    };
    w.Contents().push_back({Utf8ToGbk("一"), "one.htm", page("ONE"), {}});
    w.Contents().push_back({Utf8ToGbk("二"), "two.htm", page("TWO"), {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// What the session test expects of each tab: its text and how far it is scrolled.
struct TabState {
    const char* text;
    int y;
};
const TabState kTabs[] = {{"A-ONE", 700}, {"A-TWO", 1500}, {"B-ONE", 2300}};

} // namespace

class Session : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        bookA = PackSessionBook(dir.File("books/a.wdx"), "A");
        bookB = PackSessionBook(dir.File("books/b.wdx"), "B");
    }
    TWebBrowser* Tab(int index) {
        QWidget* page = window->pgc_Main->widget(index);
        return page ? page->findChild<TWebBrowser*>() : nullptr;
    }
    int ScrollY(TWebBrowser* browser) { return RunJs(browser->page(), "Math.round(window.scrollY)").toInt(); }
    void ScrollTo(TWebBrowser* browser, int y) {
        RunJs(browser->page(), QStringLiteral("window.scrollTo(0, %1); 1").arg(y));
        ASSERT_TRUE(WaitUntil([&] { return ScrollY(browser) == y; }));
    }
    // Book A's two pages in two tabs, book B's first page in a third, each scrolled as kTabs says.
    void MakeThreeTabs() {
        window->OpenWdx(Utf8ToGbk(bookA));
        ASSERT_TRUE(WaitText("A-ONE", Tab(0)));
        ScrollTo(Tab(0), kTabs[0].y);
        TWebBrowser* second = window->NewBrowserTab();
        second->Navigate(std::string(Tdm_wdxServer::kBaseURL) + "two.htm");
        ASSERT_TRUE(WaitText("A-TWO", second));
        ScrollTo(second, kTabs[1].y);
        window->NewBrowserTab();
        window->OpenWdx(Utf8ToGbk(bookB));
        ASSERT_TRUE(WaitText("B-ONE", Tab(2)));
        ScrollTo(Tab(2), kTabs[2].y);
    }
    QJsonObject Stored() {
        QFile file(QString::fromStdString(Home(TSession::kFileName)));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    bool StoredThreeTabs() {
        const QJsonArray tabs = Stored().value("tabs").toArray();
        if (tabs.size() != 3) return false;
        for (int i = 0; i < 3; ++i)
            if (tabs[i].toObject().value("y").toInt() != kTabs[i].y) return false;
        return true;
    }
    // The tab `index`, brought to the front, shows its page at its place.
    void ExpectTab(int index) {
        SCOPED_TRACE(index);
        window->pgc_Main->setCurrentIndex(index);
        TWebBrowser* browser = Tab(index);
        ASSERT_TRUE(browser);
        EXPECT_TRUE(WaitText(kTabs[index].text, browser)) << Text(browser).toStdString();
        EXPECT_TRUE(WaitUntil([&] { return ScrollY(browser) == kTabs[index].y; })) << ScrollY(browser);
    }

    std::string bookA, bookB;
};

// The reader of the test below: makes the three tabs and waits to be killed.
TEST_F(Session, DISABLED_ChildMakesTabsAndWaitsToBeKilled) {
    const QByteArray childDir = qgetenv(kSessionChildDirVariable);
    if (childDir.isEmpty()) GTEST_SKIP() << "started only by KilledReaderComesBackWithItsTabs";
    const std::string base = childDir.toStdString();
    qputenv("WDXREADER3_HOME", QByteArray::fromStdString(base + "/home"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(base + "/data"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
    bookA = base + "/books/a.wdx";
    bookB = base + "/books/b.wdx";
    Start();
    MakeThreeTabs();
    WaitUntil([] { return false; }, 600000);
}

TEST_F(Session, KilledReaderComesBackWithItsTabs) {
    // Everything the child needs is made before the fork: the child of a process with threads may only exec.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kSessionChildDirVariable) + "=" + dir.Path().string());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                          "--gtest_filter=Session.DISABLED_ChildMakesTabsAndWaitsToBeKilled", nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(argv[0], const_cast<char**>(argv), envp.data());
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Killed as soon as the last scroll has reached the disk.
    const bool written = WaitUntil([&] { return StoredThreeTabs(); }, 120000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(written) << QJsonDocument(Stored()).toJson().toStdString();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Start();
    ASSERT_EQ(window->pgc_Main->count(), 3);
    // The tab that was in front, book B's, first; then book A's two, which reopen book A.
    EXPECT_EQ(window->pgc_Main->currentIndex(), 2);
    ExpectTab(2);
    ExpectTab(0);
    ExpectTab(1);
}

TEST_F(Session, NothingComesBackWithTheSettingOff) {
    Start();
    MakeThreeTabs();
    window->findChild<QAction*>("act_RestoreSession")->setChecked(false);
    ASSERT_TRUE(WaitUntil([&] { return StoredThreeTabs(); }));
    window.reset();
    Start();
    EXPECT_EQ(window->pgc_Main->count(), 1);
    EXPECT_TRUE(WaitText("")); // the home page
    EXPECT_EQ(window->Server().Book(), nullptr);
}

TEST_F(Session, AChangedBookIsLeftOutAndSaidSo) {
    Start();
    MakeThreeTabs();
    ASSERT_TRUE(WaitUntil([&] { return StoredThreeTabs(); }));
    window.reset();
    PackSessionBook(bookA, "A2"); // rewritten: another size
    Start();
    // Book B's tab only.
    ASSERT_EQ(window->pgc_Main->count(), 1) << QJsonDocument(Stored()).toJson().toStdString();
    EXPECT_TRUE(WaitText("B-ONE")) << Text().toStdString();
    const QString status = window->statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QStringLiteral("a.wdx"))) << status.toStdString();
}

// A book with a password: its tab's page is kept sealed (its address is not on disk in the clear, whatever
// the timing of the writes), and comes back at its place once the password is given again.
TEST_F(Session, ABookWithAPasswordKeepsItsPagesSealedAndBringsThemBackWithThePassword) {
    password = QString("pw");
    const std::string locked = PackSessionBook(dir.File("books/locked.wdx"), "L", "pw");
    Start();
    window->OpenWdx(Utf8ToGbk(locked));
    ASSERT_TRUE(WaitText("L-ONE", Tab(0)));
    ScrollTo(Tab(0), 900);
    // The second page in a tab of its own, read last: the book's reading position is that page, so only the
    // session can bring the first tab back at its place.
    TWebBrowser* second = window->NewBrowserTab();
    second->Navigate(std::string(Tdm_wdxServer::kBaseURL) + "two.htm");
    ASSERT_TRUE(WaitText("L-TWO", second));
    ScrollTo(second, 1500);
    const auto stored = [&] {
        const QJsonArray tabs = Stored().value("tabs").toArray();
        return tabs.size() == 2 && tabs[0].toObject().value("y").toInt() == 900 &&
               tabs[1].toObject().value("y").toInt() == 1500;
    };
    ASSERT_TRUE(WaitUntil(stored));
    const QByteArray bytes = QJsonDocument(Stored()).toJson();
    EXPECT_FALSE(bytes.contains("one.htm") || bytes.contains("two.htm")) << bytes.toStdString();
    for (const QJsonValue& tab : Stored().value("tabs").toArray())
        EXPECT_TRUE(tab.toObject().value("url").toString().startsWith("wdxseal1:")) << bytes.toStdString();
    // Unchanged, it is not written again (a new seal every second would be).
    const QDateTime written = QFileInfo(QString::fromStdString(Home(TSession::kFileName))).lastModified();
    WaitUntil([] { return false; }, 2500);
    EXPECT_EQ(QFileInfo(QString::fromStdString(Home(TSession::kFileName))).lastModified(), written);
    window.reset();

    passwordPrompts.clear();
    Start();
    EXPECT_EQ(passwordPrompts.size(), 1u);
    ASSERT_EQ(window->pgc_Main->count(), 2);
    window->pgc_Main->setCurrentIndex(0);
    EXPECT_TRUE(WaitText("L-ONE", Tab(0))) << Text(Tab(0)).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ScrollY(Tab(0)) == 900; })) << ScrollY(Tab(0));
    EXPECT_TRUE(WaitText("L-TWO", Tab(1))) << Text(Tab(1)).toStdString();
}
