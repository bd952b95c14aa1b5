/*
 * Tests the fetch helpers: address normalization, XML detection, charset conversion, and
 * XMLHttpGet and ServerXMLHTTPGet against a local HttpTestServer. The server maps each path to
 * canned replies that can answer, hang, close the connection or arrive late. A typical test routes
 * a reply, fetches it, then checks the returned text, how many requests the server counted and
 * which lines a LogRecorder caught. Expected text is built with Gbk or Utf8ToGbk because the fetch
 * returns GBK text.
 */
#include "online/HttpFetch.h"
#include "OnlineTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace wdx::test {
namespace {

using Reply = HttpTestServer::Reply;

// Builds a routed reply. The default header names text/html with no charset, so the page's own
// meta tag is all that decides its decoding unless a test passes other headers.
Reply Page(const std::string& body, const QByteArray& headers = "Content-Type: text/html\r\n",
           int status = 200) {
    return Reply::Of(body, headers, status);
}

// Ten seconds by default; only the time-out tests pass a shorter or negative wait.
std::string Get(const QString& url, int timeoutMs = 10000) {
    return XMLHttpGet(url, timeoutMs);
}

TEST(NormalizeRequestUrl, InnerAddressRules) {
    // The cases fix the boundary. An inner http starting at the 5th character (abcdhttp) or after
    // a query is requested alone. One at the 4th (abchttp) or 2nd (xhttp) character leaves the
    // address unchanged, as does text with no inner address, including the empty string.
    const struct {
        const char* address;
        const char* requested;
    } cases[] = {
        {"abcdhttp://x/y", "http://x/y"},
        {"http://a/b?u=http://c/d", "http://c/d"},
        {"http://a/b", "http://a/b"},
        {"abchttp://x/y", "abchttp://x/y"}, // the inner address would start at the 4th character
        {"xhttp://a/b", "xhttp://a/b"},
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRequestUrl(c.address), c.requested) << c.address;
}

TEST(IsXmlText, LeadingBlanksAndCase) {
    // Leading blanks, and even the bytes 0x01 and 0x02, are skipped. After them only a lower-case
    // rss tag or a declaration with double quotes counts: capitals, single quotes or any tag first
    // give false.
    const struct {
        const char* text;
        bool xml;
    } cases[] = {
        {" \r\n\t<rss version=\"2.0\">", true},
        {"<RSS version=\"2.0\">", false},
        {"<?xml version=\"1.0\"?><a/>", true},
        {"\x01\x02<?xml version=\"1.0\"?>", true},
        {"<?xml version='1.0'?>", false},
        {"<?XML version=\"1.0\"?>", false},
        {"<html><rss>", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsXmlText(c.text), c.xml) << c.text;
}

TEST(ConvertCharset, KnownAndUnknownNames) {
    // Output is GBK in each case: a GB2312 source comes back unchanged and the three UTF-8 bytes
    // of one character become its two GBK bytes.
    EXPECT_EQ(ConvertCharset(Gbk("中文"), "gb2312"), Gbk("中文"));
    EXPECT_EQ(ConvertCharset("\xE4\xB8\xAD", "utf-8"), Gbk("中"));
    // GBK-only characters on a page labelled GB2312 survive.
    EXPECT_EQ(ConvertCharset(Gbk("镕"), "GB2312"), Gbk("镕"));
    // An unknown charset name is an exception, not an empty result.
    EXPECT_THROW(ConvertCharset("abc", "no-such-charset"), std::invalid_argument);
}

TEST(XMLHttpGet, RequestIsFreshAndCarriesIfModifiedSince) {
    HttpTestServer server;
    Get(server.Url("/p"));
    ASSERT_EQ(server.CountFor("/p"), 1);
    // The search begins with a CRLF, so the match must be a header line of its own, with the value
    // 0.
    EXPECT_TRUE(server.Requests().first().headers.contains("\r\nif-modified-since: 0"));
}

TEST(XMLHttpGet, RequestsTheInnerAddress) {
    HttpTestServer server;
    // Only the inner address is checked. The outer host is under the reserved .invalid domain,
    // which never resolves.
    Get("http://a.invalid/b?u=" + server.Url("/inner"));
    EXPECT_EQ(server.CountFor("/inner"), 1);
}

TEST(XMLHttpGet, GbkPageDecodedByItsMetaCharset) {
    HttpTestServer server;
    const std::string body =
        Gbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
            "<body>中文页面</body></html>");
    server.Route("/gbk", Page(body));
    // A GB2312 meta declaration makes the raw GBK body come back byte for byte.
    EXPECT_EQ(Get(server.Url("/gbk")), body);
}

TEST(XMLHttpGet, Utf8PageReturnedInGbk) {
    HttpTestServer server;
    const std::string body =
        "<html><head><META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"text/html; CHARSET=UTF-8\">"
        "</head><body>中文页面</body></html>";
    // The header names another character set: the page's own declaration decides.
    server.Route("/utf8", Page(body, "Content-Type: text/html; charset=iso-8859-1\r\n"));
    // The upper-case HTTP-EQUIV and CHARSET attributes are still recognised, and the whole UTF-8
    // body is converted to GBK.
    EXPECT_EQ(Get(server.Url("/utf8")), Gbk(body.c_str()));
}

TEST(XMLHttpGet, MetaWithHttpEquivAfterContentGivesTheRawText) {
    HttpTestServer server;
    const std::string body =
        Gbk("<html><head><meta content=\"text/html; charset=gbk\" http-equiv=\"Content-Type\"></head>"
            "<body>中文页面</body></html>");
    server.Route("/late", Page(body));
    const std::string result = Get(server.Url("/late"));
    // The response text read as UTF-8 (no charset in the header), not the GBK body.
    EXPECT_EQ(result, Utf8ToGbk(body));
    EXPECT_EQ(result.find(Gbk("中文页面")), std::string::npos);
}

TEST(XMLHttpGet, UnreadableXmlNamingGb2312InCapitals) {
    HttpTestServer server;
    // The channel element is never closed, so the text is not well-formed XML; the declared GB2312
    // still yields the body unchanged.
    const std::string body = Gbk("<?xml version=\"1.0\" encoding=\"GB2312\"?><rss><channel>中文</rss>");
    server.Route("/x", Page(body, "Content-Type: text/xml\r\n"));
    EXPECT_EQ(Get(server.Url("/x")), body);
}

TEST(XMLHttpGet, UnreadableXmlNamingUtf8GivesTheRawText) {
    HttpTestServer server;
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>中文</rss>";
    // The header's character set makes the raw text differ from a decoding of the body as UTF-8.
    server.Route("/x", Page(body, "Content-Type: text/xml; charset=iso-8859-1\r\n"));
    const std::string result = Get(server.Url("/x"));
    // The expected value is the body decoded as ISO-8859-1 and then converted to GBK, so the XML
    // declaration's UTF-8 is ignored.
    EXPECT_EQ(result, Utf8ToGbk(CharsetToUtf8(body, "ISO-8859-1")));
    EXPECT_EQ(result.find(Gbk("中文")), std::string::npos);
}

TEST(XMLHttpGet, ReadableXmlIsTheParsedDocument) {
    HttpTestServer server;
    const std::string body = Gbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<rss><item>中文</item></rss>");
    server.Route("/x", Page(body, "Content-Type: text/xml\r\n"));
    const std::string result = Get(server.Url("/x"));
    EXPECT_NE(result.find(Gbk("<rss><item>中文</item></rss>")), std::string::npos) << result;
    // The result is a re-serialization: the declaration loses its encoding attribute, while the
    // content stays in GBK.
    EXPECT_TRUE(result.starts_with("<?xml version=\"1.0\"?>")) << result;
}

TEST(XMLHttpGet, ErrorPageIsAnAnswer) {
    HttpTestServer server;
    // Each status gets its own path, so each count covers one status only.
    for (int status : {404, 500}) {
        const QByteArray path = "/e" + QByteArray::number(status);
        server.Route(path, Page("<html><body>not here</body></html>", "Content-Type: text/html\r\n", status));
        EXPECT_EQ(Get(server.Url(path.constData())), "<html><body>not here</body></html>") << status;
        EXPECT_EQ(server.CountFor(path), 1) << "no second request for an error status";
    }
}

TEST(XMLHttpGet, ServerThatNeverAnswersTimesOut) {
    HttpTestServer server;
    Reply hang;
    hang.kind = Reply::Hang;
    // A Hang reply accepts the request and never answers.
    server.Route("/hang", hang);
    LogRecorder log;
    const QString url = server.Url("/hang");
    QElapsedTimer timer;
    timer.start();
    // A time-out gives an empty string and a log line of tag XMLHttpGet ending with the address.
    EXPECT_EQ(Get(url, 1000), "");
    const qint64 elapsed = timer.elapsed();
    EXPECT_TRUE(log.Has("XMLHttpGet|" + Gbk("响应超时：") + url.toStdString()));
    EXPECT_EQ(server.CountFor("/hang"), 1) << "a time-out is not a status 0";
    ::testing::Test::RecordProperty("elapsed_ms_for_1000_ms_timeout", static_cast<int>(elapsed));
    std::printf("time-out of 1000 ms returned after %lld ms\n", static_cast<long long>(elapsed));
    // Not before its time, and not much after it (generous for a loaded machine).
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 6000);
}

TEST(XMLHttpGet, NegativeTimeOutExpiresAtTheFirstCheck) {
    HttpTestServer server;
    // The 3000 ms delay keeps the reply far behind any check, so only the negative time-out can
    // end the call.
    Reply slow = Page("late");
    slow.delayMs = 3000;
    server.Route("/slow", slow);
    LogRecorder log;
    EXPECT_EQ(Get(server.Url("/slow"), -1), "");
    EXPECT_TRUE(log.HasTag("XMLHttpGet"));
}

TEST(XMLHttpGet, StatusZeroIsRepeatedWithThirtySeconds) {
    HttpTestServer server;
    Reply closed;
    closed.kind = Reply::Close;
    // The transport itself sends a request once more when the connection closes without an answer, so the
    // first two requests are closed. The third answer comes later than the caller's time-out: only the
    // fall-back's 30000 ms wait for it.
    Reply late = Page("<html><body>second</body></html>");
    late.delayMs = 1500;
    // A vector of replies is played in order, one per request to the path, hence the count of 3.
    server.Route("/zero", std::vector<Reply>{closed, closed, late});
    EXPECT_EQ(Get(server.Url("/zero"), 1000), "<html><body>second</body></html>");
    EXPECT_EQ(server.CountFor("/zero"), 3);
}

TEST(XMLHttpGet, RefusedConnectionFailsThroughTheFallBack) {
    QString url;
    {
        // The server is destroyed at the end of this block, so its address refuses connections
        // when it is fetched.
        HttpTestServer gone;
        url = gone.Url("/none");
    }
    LogRecorder log;
    EXPECT_EQ(Get(url), "");
    // The failure is logged by the fall-back under its own tag, with the address after a line
    // break.
    EXPECT_TRUE(log.HasLine("ServerXMLHTTPGet", "\r\n" + url.toStdString()));
}

TEST(XMLHttpGet, UnknownCharsetIsALoggedFailure) {
    HttpTestServer server;
    // The meta tag names a charset that does not exist, which ConvertCharset rejects by throwing.
    server.Route("/u", Page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-no-such\">"));
    LogRecorder log;
    const QString url = server.Url("/u");
    EXPECT_EQ(Get(url), "");
    // The thrown conversion becomes an empty result and a log line ending with two spaces, a dash
    // and the address.
    EXPECT_TRUE(log.HasLine("XMLHttpGet", "  - " + url.toStdString()));
}

TEST(XMLHttpGet, ResponseOverOneMegabyteIsDiscarded) {
    HttpTestServer server;
    // One byte over kMaxResponseBytes is discarded whole, while exactly kMaxResponseBytes comes
    // back at full length.
    server.Route("/big", Page(std::string(kMaxResponseBytes + 1, 'a')));
    server.Route("/fits", Page(std::string(kMaxResponseBytes, 'a')));
    EXPECT_EQ(Get(server.Url("/big")), "");
    EXPECT_EQ(Get(server.Url("/fits")).size(), kMaxResponseBytes);
}

TEST(XMLHttpGet, OnlyWebAddressesAreFetched) {
    TempDir dir;
    // The file really exists with known text, so an empty result means it was not read.
    const std::string file = dir.Write("secret.txt", "secret");
    for (const QString& address :
         {"file://" + QString::fromStdString(file), QString("qrc:/x"), QString("data:,secret")})
        EXPECT_EQ(Get(address), "") << address.toStdString();
}

TEST(ServerXMLHTTPGet, UnreadableXmlIsTheRawText) {
    HttpTestServer server;
    const std::string body = Gbk("<?xml version=\"1.0\" encoding=\"GB2312\"?><rss><channel>中文</rss>");
    server.Route("/x", Page(body, "Content-Type: text/xml\r\n"));
    // The expected value runs the GBK body through Utf8ToGbk, so the malformed XML's bytes are
    // handed on as if they were UTF-8.
    EXPECT_EQ(ServerXMLHTTPGet(server.Url("/x").toStdString(), 10000), Utf8ToGbk(body));
}

} // namespace
} // namespace wdx::test
