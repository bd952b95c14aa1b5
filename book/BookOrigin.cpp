#include "book/BookOrigin.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace wdx {

namespace {

constexpr std::string_view kScheme = "wdx://";
// Once more than this many hosts are closed, the oldest is dropped, and ClosedBook no longer knows
// it.
constexpr size_t kClosedKept = 256;

// Only the characters of s are lowered, so prefix must be lower case; the scheme, the reader host
// and hosts from NewHost all are.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// 64 random bits as 16 hex digits after a letter: a host no page can guess and the engine keeps as is.
std::string NewHost() {
    unsigned char bytes[8];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so the loop keeps filling; on an error or zero
    // it stops, and std::random_device then refills all eight bytes.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof bytes) {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    std::string host = "b";
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        host += hex;
    }
    return host;
}

// The part of a book address after its host ("/…", "?…", "#…" or nothing), when its host is `host`.
std::optional<std::string_view> RestAfterHost(std::string_view address, std::string_view host) {
    if (host.empty() || !StartsWithNoCase(address, kScheme)) return std::nullopt;
    const std::string_view after = address.substr(kScheme.size());
    if (!StartsWithNoCase(after, host)) return std::nullopt;
    const std::string_view rest = after.substr(host.size());
    if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#') return std::nullopt;
    return rest;
}

} // namespace

void TBookOrigins::Open(const std::string& bookFile) {
    Close();
    current_ = NewHost();
    currentFile_ = bookFile;
}

void TBookOrigins::Close() {
    // With no book open there is nothing to keep, so a second Close adds no entry.
    if (current_.empty()) return;
    closed_.push_back({current_, currentFile_});
    if (closed_.size() > kClosedKept) closed_.erase(closed_.begin());
    current_.clear();
    currentFile_.clear();
}

std::optional<std::string> TBookOrigins::ClosedBook(const std::string& host) const {
    // Newest first, so a host in the list twice gives its latest file; the current host is never
    // in closed_.
    for (auto it = closed_.rbegin(); it != closed_.rend(); ++it)
        if (it->host == host) return it->file;
    return std::nullopt;
}

std::string TBookOrigins::ToEngine(const std::string& address) const {
    const auto rest = RestAfterHost(address, kReaderHost);
    if (!rest || current_.empty()) return address;
    return std::string(kScheme) + current_ + std::string(*rest);
}

std::string TBookOrigins::FromEngine(const std::string& address) const {
    const auto rest = RestAfterHost(address, current_);
    if (!rest) return address;
    return std::string(kScheme) + kReaderHost + std::string(*rest);
}

TBookOrigins& BookOrigins() {
    static TBookOrigins origins;
    return origins;
}

std::string BookHostOf(const std::string& address) {
    if (!StartsWithNoCase(address, kScheme)) return {};
    std::string host;
    for (size_t i = kScheme.size(); i < address.size(); ++i) {
        char c = address[i];
        if (c == '/' || c == '?' || c == '#' || c == ':') break;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        host += c;
    }
    return host;
}

} // namespace wdx
