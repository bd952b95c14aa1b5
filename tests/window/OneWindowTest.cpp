// One reader window per profile, with the real program: a second start hands its book to the reader already
// running and ends; the book opens in a new tab of the first (read from the session the first one keeps);
// a socket left behind by a killed reader does not stop the next start.
#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "support/EngineWait.h"
#include "support/TempDir.h"
#include "window/Session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string PackMarkedBook(const std::string& file, const std::string& marker) {
    TBookWriter w(TBookFields{});
    const int32_t record = w.AddRecord("<html><body><p>" + marker + "</p></body></html>");
    w.Contents().push_back({Utf8ToGbk("一"), marker + ".htm", record, {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

class OneWindow : public ::testing::Test {
protected:
    void SetUp() override {
        bookA = PackMarkedBook(dir.File("books/a.wdx"), "pageA");
        bookB = PackMarkedBook(dir.File("books/b.wdx"), "pageB");
        QDir().mkpath(QString::fromStdString(dir.File("home")));
        QDir().mkpath(QString::fromStdString(dir.File("run")));
        QFile::setPermissions(QString::fromStdString(dir.File("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("WDXREADER3_HOME", QString::fromStdString(dir.File("home")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(dir.File("data")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.File("config")));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(dir.File("cache")));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.File("run")));
        environment.insert("WDXREADER3_OFFLINE", "1");
    }
    void TearDown() override {
        for (auto& reader : readers)
            if (reader->state() != QProcess::NotRunning) {
                reader->kill();
                reader->waitForFinished(30000);
            }
    }

    QProcess& Launch(const QStringList& arguments) {
        readers.push_back(std::make_unique<QProcess>());
        QProcess& reader = *readers.back();
        reader.setProcessEnvironment(environment);
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QStringLiteral(WDX_READER_PATH), arguments);
        EXPECT_TRUE(reader.waitForStarted(30000));
        return reader;
    }
    // The tabs the running reader keeps in its session: each tab's address and book.
    QJsonArray Tabs() {
        QFile file(QString::fromStdString(dir.File("home/") + TSession::kFileName));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("tabs").toArray();
    }
    bool TabShows(int index, const std::string& book, const char* page) {
        const QJsonArray tabs = Tabs();
        if (tabs.size() <= index) return false;
        const QJsonObject tab = tabs[index].toObject();
        return tab.value("book").toString() == QString::fromStdString(book) &&
               tab.value("url").toString().endsWith(QLatin1String(page), Qt::CaseInsensitive);
    }
    // The sockets in the readers' runtime folder.
    QStringList Sockets() {
        return QDir(QString::fromStdString(dir.File("run")))
            .entryList({QStringLiteral("*.sock")}, QDir::System);
    }

    TempDir dir;
    std::string bookA, bookB;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> readers;
};

} // namespace

TEST_F(OneWindow, ASecondStartHandsItsBookToTheFirstAndEnds) {
    QProcess& first = Launch({QString::fromStdString(bookA)});
    ASSERT_TRUE(WaitUntil([&] { return TabShows(0, bookA, "pageA.htm"); }, 120000))
        << QJsonDocument(Tabs()).toJson().toStdString();

    QElapsedTimer clock;
    clock.start();
    QProcess& second = Launch({QString::fromStdString(bookB)});
    ASSERT_TRUE(second.waitForFinished(60000));
    const qint64 took = clock.elapsed();
    RecordProperty("second_start_ms", static_cast<int>(took));
    std::printf("the second start ended after %lld ms\n", static_cast<long long>(took));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // Book B in a new tab of the first reader; book A's tab still there.
    EXPECT_TRUE(WaitUntil([&] { return TabShows(1, bookB, "pageB.htm"); }, 60000))
        << QJsonDocument(Tabs()).toJson().toStdString();
    EXPECT_EQ(Tabs().size(), 2);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(OneWindow, AStaleSocketDoesNotStopTheNextStart) {
    QProcess& killed = Launch({QString::fromStdString(bookA)});
    ASSERT_TRUE(WaitUntil([&] { return TabShows(0, bookA, "pageA.htm"); }, 120000));
    killed.kill(); // SIGKILL: the socket stays behind
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_EQ(Sockets().size(), 1); // left behind
    QFile::remove(QString::fromStdString(dir.File("home/") + TSession::kFileName));

    // The next start is a reader of its own, which takes the hand-over of the one after.
    QProcess& next = Launch({QString::fromStdString(bookA)});
    ASSERT_TRUE(WaitUntil([&] { return TabShows(0, bookA, "pageA.htm"); }, 120000));
    QProcess& after = Launch({QString::fromStdString(bookB)});
    ASSERT_TRUE(after.waitForFinished(60000));
    EXPECT_EQ(after.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return TabShows(1, bookB, "pageB.htm"); }, 60000));
    EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(OneWindow, NewInstanceKeepsAReaderOfItsOwn) {
    QProcess& first = Launch({QString::fromStdString(bookA)});
    ASSERT_TRUE(WaitUntil([&] { return TabShows(0, bookA, "pageA.htm"); }, 120000));
    // A reader of its own with the same profile: it writes the session too, with its one tab of book B.
    QProcess& own = Launch({QStringLiteral("--new-instance"), QString::fromStdString(bookB)});
    EXPECT_TRUE(WaitUntil([&] { return TabShows(0, bookB, "pageB.htm"); }, 120000));
    EXPECT_EQ(own.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}
