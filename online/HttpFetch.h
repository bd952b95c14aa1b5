#pragma once
// Fetching one web page or document over HTTP, returned as GBK text whatever character set the server used.
// Used by the online worker on its own thread; every call blocks its caller (processing the caller's own
// events every 10 ms) and uses a network access manager of its own, so calls on different threads do not
// interfere. Failures are only logged (DebugLog) and give an empty text.
//
// A call also ends early, with an empty result, when the calling QThread is asked to stop
// (QThread::requestInterruption), so a worker can be stopped at shut-down within a few milliseconds.
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace wdx {

// Responses larger than this are discarded whole: a news document is a few kilobytes.
inline constexpr std::size_t kMaxResponseBytes = 1024 * 1024;

// The address actually requested for `address` (GBK): an address that carries another "http://" address
// from its 5th character on is replaced by that inner address; any other address is requested whole.
// The engine forgets `address` as a cached page (DeleteUrlCache) as a side effect; failures are ignored.
std::string NormalizeRequestUrl(const std::string& address);

// The primary fetch: time-out in milliseconds (a negative one expires at the first check). A response
// without any HTTP status (connection refused or closed) is fetched again with ServerXMLHTTPGet and a
// time-out of 30000 ms. An HTTP error page counts as an answer. Only http and https addresses are fetched.
std::string XMLHttpGet(const QString& address, int timeoutMs);
// The fall-back fetch (address in GBK).
std::string ServerXMLHTTPGet(const std::string& address, int timeoutMs);

// `body` decoded from the character set `charset` into GBK ("gb2312" is read as its superset GBK).
// Throws std::invalid_argument for a name iconv does not know.
std::string ConvertCharset(std::string_view body, const std::string& charset);

// True when `text`, after leading blanks and control characters, begins with "<rss" or with
// "<?xml version=\"" (both case-sensitive).
bool IsXmlText(std::string_view text);

} // namespace wdx
