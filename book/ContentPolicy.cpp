/*
 * Puts the policy's <meta> element into a page's bytes at the first point that keeps the page's
 * mode. WithContentPolicy first checks for a UTF-16 byte order mark. With one, it reads the ASCII
 * of each two-byte unit, skips white space and a document type declaration, and writes the element
 * in the same byte order. Otherwise it steps past a UTF-8 mark and a declaration in the same way.
 */
#include "book/ContentPolicy.h"

#include <cctype>

namespace wdx {

const char* const kBookPagePolicy =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; connect-src 'self'; worker-src 'self'; "
    "child-src 'self' data: blob:; frame-src 'self' data: blob:; form-action 'self'; base-uri 'self'; "
    "manifest-src 'none'; prefetch-src 'none'";

namespace {

// `prefix` must be lower case: only the bytes of `s` are lower-cased. False when `s` ends before
// the prefix does.
bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (at + i >= s.size()) return false;
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    }
    return true;
}

std::string Meta() {
    return std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kBookPagePolicy + "\">";
}

// Each ASCII byte becomes one unit with a zero high byte, ordered as the page is: "<" gives "\0<"
// big-endian and "<\0" little-endian.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out;
    out.reserve(ascii.size() * 2);
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

} // namespace

std::string WithContentPolicy(const std::string& page) {
    const bool le = page.size() >= 2 && page[0] == '\xFF' && page[1] == '\xFE';
    const bool be = page.size() >= 2 && page[0] == '\xFE' && page[1] == '\xFF';
    if (le || be) {
        // The markup is read as the engine will: two bytes a character. Only ASCII matters here.
        size_t at = 2;
        // Gives a unit's character only when its high byte is zero, so '\x01' for any other unit
        // (never white space nor '>'). Gives '\0' past the end, which ends the white-space loop.
        auto ascii = [&](size_t pos) -> char {
            if (pos + 1 >= page.size()) return '\0';
            const char hi = be ? page[pos] : page[pos + 1];
            return hi == '\0' ? (be ? page[pos + 1] : page[pos]) : '\x01';
        };
        while (std::isspace(static_cast<unsigned char>(ascii(at))))
            at += 2;
        std::string head;
        for (size_t p = at; p + 1 < page.size() && head.size() < 9; p += 2)
            head += static_cast<char>(std::tolower(static_cast<unsigned char>(ascii(p))));
        if (head == "<!doctype") {
            size_t p = at;
            while (p + 1 < page.size() && ascii(p) != '>')
                p += 2;
            // With no '>' before the end, the element goes straight after the mark, ahead of the
            // unfinished declaration.
            at = p + 1 < page.size() ? p + 2 : 2;
        }
        return page.substr(0, at) + Utf16(Meta(), be) + page.substr(at);
    }
    // Without a declaration, the element goes right after the UTF-8 mark (or at 0), before any
    // leading white space. For "\xEF\xBB\xBF <!DOCTYPE html><p>" it goes after the '>'.
    size_t at = page.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t start = at;
    while (at < page.size() && std::isspace(static_cast<unsigned char>(page[at])))
        ++at;
    if (StartsWithNoCase(page, at, "<!doctype")) {
        const size_t end = page.find('>', at);
        at = end == std::string::npos ? start : end + 1;
    } else {
        at = start;
    }
    return page.substr(0, at) + Meta() + page.substr(at);
}

} // namespace wdx
