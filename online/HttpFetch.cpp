#include "online/HttpFetch.h"

#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/TextUtils.h"
#include "common/UrlCache.h"
#include "online/Markup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace wdx {

namespace {

constexpr int kFallbackTimeoutMs = 30000;

std::string TimeoutText(const std::string& address) {
    return Utf8ToGbk("响应超时：") + address;
}

struct TResponse {
    int status = 0; // 0: no HTTP answer at all
    QByteArray body;
    QByteArray contentType;
    std::string error; // the transport's message when status is 0
};

enum class TWaitEnd { Answered, TimedOut, Stopped, TooLarge };

bool TooLarge(const QNetworkReply& reply) {
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return reply.bytesAvailable() > static_cast<qint64>(kMaxResponseBytes) ||
           (announced.isValid() && announced.toLongLong() > static_cast<qint64>(kMaxResponseBytes));
}

// One GET with "If-Modified-Since: 0" and no cache, polled every 10 ms while the calling thread's events run.
TWaitEnd Fetch(const std::string& address, int timeoutMs, TResponse& response) {
    const QUrl url(QString::fromStdU16String(GbkToUtf16(address)));
    const QString scheme = url.scheme().toLower();
    // Only web addresses: the transport would also read local files.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::invalid_argument("not an http address");

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setRawHeader("If-Modified-Since", "0");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // The reply stops reading once more than the limit waits, so an endless body costs no more memory.
    reply->setReadBufferSize(static_cast<qint64>(kMaxResponseBytes) + 1);

    QElapsedTimer timer;
    timer.start();
    const auto limit = static_cast<std::int64_t>(timeoutMs);
    while (!reply->isFinished()) {
        if (TooLarge(*reply)) break;
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
        if (QThread::currentThread()->isInterruptionRequested()) {
            reply->abort();
            return TWaitEnd::Stopped;
        }
        if (static_cast<std::int64_t>(static_cast<std::uint32_t>(timer.elapsed())) > limit) {
            reply->abort();
            return TWaitEnd::TimedOut;
        }
    }
    if (TooLarge(*reply)) {
        reply->abort();
        return TWaitEnd::TooLarge;
    }
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    response.contentType = reply->rawHeader("Content-Type");
    if (response.status == 0) response.error = reply->errorString().toStdString();
    return TWaitEnd::Answered;
}

// The body as the request object's text: the charset of the Content-Type header, else a byte-order mark,
// else UTF-8; then in GBK.
std::string ResponseText(const TResponse& response) {
    const std::string_view body(response.body.constData(), static_cast<size_t>(response.body.size()));
    std::string charset =
        ExtractBetween(AnsiLowerCase(response.contentType.toStdString() + ";"), "charset=", ";");
    std::erase_if(charset, [](char c) { return c == '"' || c == '\'' || c == ' '; });
    if (!charset.empty()) {
        try {
            return ConvertCharset(body, charset);
        } catch (const std::invalid_argument&) {
            // An unknown label in the header: read the body as UTF-8 like an undeclared one.
        }
    }
    if (body.starts_with("\xFF\xFE")) return Utf8ToGbk(CharsetToUtf8(body.substr(2), "UTF-16LE"));
    if (body.starts_with("\xFE\xFF")) return Utf8ToGbk(CharsetToUtf8(body.substr(2), "UTF-16BE"));
    if (body.starts_with("\xEF\xBB\xBF")) return Utf8ToGbk(body.substr(3));
    return Utf8ToGbk(body);
}

// The page's declared character set: the text between `http-equiv="Content-Type"` and the next ">",
// case-sensitive first and then on the lower-cased page, and in it the text between "charset=" and '"'.
std::string DeclaredCharset(const std::string& text) {
    std::string meta = ExtractBetween(text, "http-equiv=\"Content-Type\"", ">");
    if (meta.empty()) meta = ExtractBetween(AnsiLowerCase(text), "http-equiv=\"content-type\"", ">");
    return ExtractBetween(AnsiLowerCase(meta), "charset=", "\"");
}

// Steps after the answer: XML as the parsed document, HTML by its declared character set.
// `fallback`: the rules of ServerXMLHTTPGet (no encoding test for unreadable XML).
std::string DecodeResponse(const TResponse& response, bool fallback) {
    const std::string_view body(response.body.constData(), static_cast<size_t>(response.body.size()));
    const std::string text = ResponseText(response);
    if (IsXmlText(text)) {
        std::string xml = SerializedXml(body);
        if (!xml.empty() || fallback) return xml.empty() ? text : xml;
        const std::string encoding = AnsiLowerCase(ExtractBetween(text, "encoding=\"", "\""));
        if (encoding == "gbk" || encoding == "gb2312") return ConvertCharset(body, encoding);
        return text;
    }
    const std::string charset = DeclaredCharset(text);
    return charset.empty() ? text : ConvertCharset(body, charset);
}

// Logs an ending of the wait that is not an answer; false when there is an answer to read.
bool ReportWaitEnd(TWaitEnd end, const char* tag, const std::string& address) {
    switch (end) {
    case TWaitEnd::Answered:
        return false;
    case TWaitEnd::TimedOut:
        DebugLog(tag, TimeoutText(address));
        break;
    case TWaitEnd::TooLarge:
        DebugLog(tag, "response larger than 1 MB discarded: " + address);
        break;
    case TWaitEnd::Stopped:
        DebugLog(tag, "stopped: " + address);
        break;
    }
    return true;
}

} // namespace

std::string NormalizeRequestUrl(const std::string& address) {
    std::string requested = address;
    if (address.size() > 3) {
        // 0-based: an "http://" found at index i of the text from the 4th character starts at index i + 3.
        const size_t inner = address.find("http://", 3);
        if (inner != std::string::npos && inner >= 4) requested = address.substr(inner);
    }
    DeleteUrlCache(QString::fromStdU16String(GbkToUtf16(address)));
    return requested;
}

std::string XMLHttpGet(const QString& address, int timeoutMs) {
    std::string result;
    const std::string caller = Utf16ToGbk(address.toStdU16String());
    try {
        const std::string requested = NormalizeRequestUrl(caller);
        TResponse response;
        if (ReportWaitEnd(Fetch(requested, timeoutMs, response), "XMLHttpGet", caller)) return result;
        if (response.status == 0) return ServerXMLHTTPGet(requested, kFallbackTimeoutMs);
        result = DecodeResponse(response, false);
    } catch (const std::exception& e) {
        DebugLog("XMLHttpGet", std::string(e.what()) + "  - " + caller);
    }
    return result;
}

std::string ServerXMLHTTPGet(const std::string& address, int timeoutMs) {
    std::string result;
    try {
        const std::string requested = NormalizeRequestUrl(address);
        TResponse response;
        if (ReportWaitEnd(Fetch(requested, timeoutMs, response), "ServerXMLHTTPGet", address)) return result;
        // This request object raises when no HTTP answer came at all.
        if (response.status == 0) throw std::runtime_error(response.error);
        result = DecodeResponse(response, true);
    } catch (const std::exception& e) {
        DebugLog("ServerXMLHTTPGet", std::string(e.what()) + "\r\n" + address);
    }
    return result;
}

std::string ConvertCharset(std::string_view body, const std::string& charset) {
    // Pages labelled GB2312 are written in GBK, as every browser reads them.
    const std::string name = AnsiLowerCase(charset) == "gb2312" ? "GBK" : charset;
    return Utf8ToGbk(CharsetToUtf8(body, name));
}

bool IsXmlText(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    const std::string_view rest = text.substr(start);
    return rest.starts_with("<rss") || rest.starts_with("<?xml version=\"");
}

} // namespace wdx
