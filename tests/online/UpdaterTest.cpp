/*
 * Tests TGetUpdater, a worker that sends the query to /wdx on the test server, tries fall-back
 * addresses when needed and hands the lines of an accepted answer to a callback. The fixture
 * removes all network adapters, so the machine id comes from "mac not found". Run creates a
 * worker, waits until it has deleted itself, then processes events so a queued hand-over reaches
 * posted. An answer is posted only when one of its lines is "[[ZareVirEve".
 */
#include "online/Updater.h"
#include "OnlineTestSupport.h"
#include "book/Encrypt.h"
#include "common/NetAdapters.h"
#include "online/NewsDocument.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace wdx::test {
namespace {

using Reply = HttpTestServer::Reply;

Reply UpdatePage(const std::string& body, int status = 200) {
    // The header declares UTF-8, so these bodies are read as UTF-8.
    return Reply::Of(body, "Content-Type: text/html; charset=utf-8\r\n", status);
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no adapters the query's machine id is StrCRC32("mac not found"), as
        // QueryPathAndHandOver expects.
        SetAdapterSource([] { return std::vector<NetAdapter>{}; });
    }
    // The default adapter source is restored so other tests see the real adapters.
    void TearDown() override { SetAdapterSource(nullptr); }

    // Runs one worker to its end; the answers it handed over are in `posted`.
    void Run(std::vector<std::string> fallbacks = {}) {
        // The worker deletes itself when it ends; QPointer turns null then, which is what the wait
        // polls for.
        QPointer<TGetUpdater> worker = new TGetUpdater(
            &target, [this](std::vector<std::string> lines) { posted.push_back(std::move(lines)); },
            "WDXReader3", server.Url("").toStdString(), std::move(fallbacks), 10000);
        ASSERT_TRUE(WaitUntil([&] { return worker.isNull(); }));
        QCoreApplication::processEvents(); // a queued hand-over is delivered
    }
    std::string Fallback(const char* path) { return server.Url(path).toStdString(); }

    HttpTestServer server;
    QObject target;
    std::vector<std::vector<std::string>> posted;
};

TEST_F(UpdaterTest, QueryPathAndHandOver) {
    server.Route("/wdx", UpdatePage("<!-- 1 -->\r\n[[ZareVirEve\r\n<b>kept</b>\n"));
    Run();
    const QByteArray expected =
        "/wdx?cl=WDXReader3&vs=20100208&mc=" + QByteArray::number(StrCRC32("mac not found"));
    EXPECT_EQ(server.CountFor(expected), 1) << server.Requests().value(0).path.toStdString();
    ASSERT_EQ(posted.size(), 1u);
    // The CRLF and LF endings split alike, and the final newline adds no empty line.
    EXPECT_EQ(posted[0], (std::vector<std::string>{"<!-- 1 -->", "[[ZareVirEve", "<b>kept</b>"}))
        << "a primary answer is used unchanged";
}

TEST_F(UpdaterTest, MachineIdOfTheAdapters) {
    SetAdapterSource([] { return std::vector<NetAdapter>{{"eth0", "00:1A:2B:3C:4D:5E", false}}; });
    server.Route("/wdx", UpdatePage("nothing"));
    Run();
    ASSERT_EQ(server.Requests().size(), 1);
    // The MAC address enters the CRC without its colons.
    EXPECT_TRUE(server.Requests()[0].path.endsWith("&mc=" + QByteArray::number(StrCRC32("001A2B3C4D5E"))));
}

TEST_F(UpdaterTest, AnswerWithoutMarkerIsDiscarded) {
    server.Route("/wdx", UpdatePage("<!-- 1 -->\r\n[[FRESS<item><title>x</title></item>]]"));
    Run();
    // The answer has no ZareVirEve line, so it is dropped and nothing is posted.
    EXPECT_TRUE(posted.empty());
}

TEST_F(UpdaterTest, FallBacksAreTriedAndReducedToText) {
    server.Route("/wdx", UpdatePage("<html>not found</html>", 404));
    server.Route("/f1", UpdatePage("<html><body>no marker</body></html>"));
    server.Route(
        "/f2",
        UpdatePage(
            "<html><head><title>t</title></head><body><p>&lt;!-- 1 --&gt;</p>"
            "<p>[[ZareVirEve</p><script>document.write('x')</script><p>[[DATA ad]]</p></body></html>"));
    // The 404 primary and f1, which lacks the marker, are rejected. f2's HTML is reduced to text
    // with its script dropped, and its paragraphs become the posted lines.
    Run({Fallback("/f1"), Fallback("/f2")});
    EXPECT_EQ(server.CountFor("/f1"), 1);
    EXPECT_EQ(server.CountFor("/f2"), 1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (std::vector<std::string>{"<!-- 1 -->", "[[ZareVirEve", "[[DATA ad]]"}));
}

TEST_F(UpdaterTest, FirstFallBackWithTheMarkerEndsTheSearch) {
    server.Route("/wdx", UpdatePage("", 500));
    server.Route("/f1", UpdatePage("<p>[[ZareVirEve</p>"));
    Run({Fallback("/f1"), Fallback("/f2")});
    // f1 already holds the marker, so f2 is never asked.
    EXPECT_EQ(server.CountFor("/f2"), 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (std::vector<std::string>{"[[ZareVirEve"}));
}

TEST_F(UpdaterTest, NothingPostedWhenAllFail) {
    Reply closed;
    closed.kind = Reply::Close;
    server.Route("/wdx", closed);
    server.Route("/f1", closed);
    server.Route("/f2", UpdatePage(""));
    Run({Fallback("/f1"), Fallback("/f2")});
    // Status 0 is asked again by the fall-back request (each request object's transport also resends once).
    EXPECT_EQ(server.CountPath("/wdx"), 4);
    EXPECT_TRUE(posted.empty());
}

TEST_F(UpdaterTest, StoppedWhileWaitingOnADeadServer) {
    Reply hang;
    hang.kind = Reply::Hang;
    server.Route("/wdx", hang);
    QPointer<TGetUpdater> worker = new TGetUpdater(
        &target, [this](std::vector<std::string> lines) { posted.push_back(std::move(lines)); }, "WDXReader3",
        server.Url("").toStdString(), {}, 30000);
    // Stop is called only once the worker's request has reached the hanging server.
    ASSERT_TRUE(WaitUntil([&] { return server.CountPath("/wdx") == 1; }));
    QElapsedTimer timer;
    timer.start();
    // Stop waits at most 100 ms for the worker to end.
    EXPECT_TRUE(TGetUpdater::Stop(worker, 100)) << "the worker ends within the 100 ms it is given";
    const qint64 stopped = timer.elapsed();
    std::printf("worker stopped after %lld ms\n", static_cast<long long>(stopped));
    // The server would hold it for the 30 s of its time-out (a bound generous for a loaded machine).
    EXPECT_LT(stopped, 3000);
    EXPECT_TRUE(worker.isNull());
    QCoreApplication::processEvents();
    // A stopped worker hands nothing over, even after queued events are processed.
    EXPECT_TRUE(posted.empty());
}

TEST_F(UpdaterTest, OfflineSwitch) {
    // The variable's earlier value is saved and put back at the end, so the test leaves the
    // environment as it found it.
    const QByteArray before = qgetenv("WDXREADER3_OFFLINE");
    qputenv("WDXREADER3_OFFLINE", "1");
    EXPECT_FALSE(OnlineChannelEnabled(true));
    qputenv("WDXREADER3_OFFLINE", "0");
    EXPECT_TRUE(OnlineChannelEnabled(true));
    // With the argument false the channel is off even when the variable says 0.
    EXPECT_FALSE(OnlineChannelEnabled(false));
    qunsetenv("WDXREADER3_OFFLINE");
    EXPECT_TRUE(OnlineChannelEnabled(true));
    if (!before.isNull()) qputenv("WDXREADER3_OFFLINE", before);
}

} // namespace
} // namespace wdx::test
