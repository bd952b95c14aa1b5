/*
 * Byte-string helpers for GBK text read from pages, files and web answers: cutting text between
 * markers, trimming, replacing, escaping for queries and HTML, decoding percent escapes, taking a
 * file name's stem and shortening text. The functions share no state and each can be called on its
 * own. The ones that must not split a double-byte character walk the text with GbkCharLength;
 * marker and fixed-text searches go byte by byte, and FindBetween serves both ExtractBetween and
 * CutBetween.
 */
#include "common/TextUtils.h"

#include "common/AnsiCodec.h"

#include <algorithm>

namespace wdx {

namespace {

// Byte search for markers. Markers are found byte for byte (not character by character) because the
// texts searched include UTF-8 answers of web servers, where a GBK walk would swallow ASCII bytes.
// An empty marker is never found.
size_t FindMarker(std::string_view text, std::string_view marker, size_t from) {
    // Without this check an empty marker would match at the search start, and ExtractBetween would
    // take text from the very beginning.
    if (marker.empty()) return std::string_view::npos;
    return text.find(marker, from);
}

// Positions of the text between the markers: [begin, end) and the end of the end marker.
struct MarkerSpan {
    size_t begin = std::string_view::npos;
    size_t end = 0;
    size_t after = 0;
};

// The end marker is searched from after the start marker: in "a[x]b" with "[" and "]", begin is 2,
// end is 3 and after is 4.
MarkerSpan FindBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
    MarkerSpan span;
    if (text.empty()) return span;
    const size_t start = FindMarker(text, startMarker, 0);
    if (start == std::string_view::npos) return span;
    const size_t begin = start + startMarker.size();
    const size_t end = FindMarker(text, endMarker, begin);
    if (end == std::string_view::npos) return span;
    span.begin = begin;
    span.end = end;
    span.after = end + endMarker.size();
    return span;
}

// The framework's ReplaceAll on fixed texts without letters: a plain byte replacement.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        result.append(text.substr(pos, hit - pos));
        result.append(to);
        pos = hit + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool IsBlank(char c) {
    // Every byte up to 0x20 counts as blank, control bytes included; the bytes of double-byte GBK
    // characters are 0x40 or above and are never blank.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimmedView(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string TrimBlanks(std::string_view text) {
    return std::string(TrimmedView(text));
}

std::string ExtractBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
    const MarkerSpan span = FindBetween(text, startMarker, endMarker);
    if (span.begin == std::string_view::npos) return {};
    return std::string(text.substr(span.begin, span.end - span.begin));
}

std::string CutBetween(std::string& text, std::string_view startMarker, std::string_view endMarker) {
    const MarkerSpan span = FindBetween(text, startMarker, endMarker);
    if (span.begin == std::string_view::npos) return {};
    std::string result = text.substr(span.begin, span.end - span.begin);
    // Everything up to the end of the end marker is removed, including text before the start
    // marker: "a[x]b" returns "x" and leaves "b". Nothing is erased when a marker is missing.
    text.erase(0, span.after);
    return result;
}

std::string DefaultIfEmpty(std::string_view text, std::string_view fallback) {
    return std::string(text.empty() ? fallback : text);
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    // Lower-casing keeps every byte position, so a hit in the lower-case copy is a hit in the text.
    const std::string lowerText = AnsiLowerCase(text);
    const std::string lowerFrom = AnsiLowerCase(from);
    std::string result;
    result.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        if (lowerText.compare(pos, lowerFrom.size(), lowerFrom) == 0) {
            result.append(to);
            pos += lowerFrom.size();
        } else {
            // Advancing by whole characters means a match is only tried at a character start,
            // never at the trail byte of a double-byte character.
            const size_t len = GbkCharLength(text, pos);
            result.append(text.substr(pos, len));
            pos += len;
        }
    }
    return result;
}

std::string QueryValue(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t len = GbkCharLength(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        // Only single-byte characters from this set are escaped, so "a&b=1" becomes "a%26b%3D1";
        // other ASCII, spaces included, and double-byte characters pass unchanged.
        const bool escape = len == 1 && (c < 0x20 || c == 0x7F || c == '%' || c == '&' || c == '#' ||
                                         c == '?' || c == '+' || c == ';' || c == '=');
        if (escape) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            result += text[i];
            ++i;
            continue;
        }
        // Up to two bytes after "%" are read, with blanks trimmed: "%41" gives "A", "%4" at the
        // end gives byte 0x04, and a lone "%" at the end is dropped.
        const std::string_view digits = TrimmedView(text.substr(i + 1, 2));
        bool valid = !digits.empty();
        int value = 0;
        for (char c : digits) {
            if (!IsHexDigit(c)) {
                valid = false;
                break;
            }
            value = value * 16 + HexValue(c);
        }
        if (valid) result += static_cast<char>(value);
        // Three bytes are always skipped, so an invalid escape such as "%zz" vanishes along with
        // both bytes after it.
        i += 3;
    }
    return result;
}

std::string FileNameWithoutExt(std::string_view path) {
    // Walk by characters: a GBK trail byte may be 0x5C ('\') and must not end a folder name.
    size_t nameStart = 0;
    size_t i = 0;
    while (i < path.size()) {
        const size_t len = GbkCharLength(path, i);
        if (len == 1 && (path[i] == '\\' || path[i] == '/' || path[i] == ':')) nameStart = i + 1;
        i += len;
    }
    std::string_view name = path.substr(nameStart);
    // "C:\dir\a.b.txt" gives "a.b", a name without a dot stays whole, and ".txt" gives an empty
    // stem.
    const size_t dot = name.rfind('.'); // '.' is never a trail byte
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

std::string TruncateText(std::string_view text, int count, std::string_view suffix) {
    if (text.empty()) return {};
    const auto length = static_cast<long long>(text.size());
    // 1-based byte positions; `a` always stands on the first byte of a character.
    const auto byteAt = [&](long long pos) { return static_cast<unsigned char>(text[pos - 1]); };
    const auto isLeadAt = [&](long long pos) {
        return pos >= 1 && pos <= length && IsGbkLeadByte(byteAt(pos));
    };
    long long a = 1;
    // count is in bytes. For "ab" followed by a two-byte character, count 3 stops with a on that
    // character's lead byte, steps one further and keeps four bytes, so the character stays whole.
    while (a < length) {
        a += isLeadAt(a) ? 2 : 1;
        if (a >= count) {
            if (isLeadAt(a)) ++a;
            break;
        }
    }
    const size_t kept = static_cast<size_t>(std::min(a, length));
    std::string result(text.substr(0, kept));
    // The suffix is added only when bytes were dropped; a text of at most count bytes comes back
    // whole.
    if (a < length) result.append(suffix);
    return result;
}

std::string TextToHtml(std::string_view text) {
    // Angle brackets are escaped before "<p>" is put in, so the inserted tags are not escaped
    // themselves; "&" and a lone "\n" are left as they are.
    std::string html = ReplaceAll(text, "<", "&lt;");
    html = ReplaceAll(html, ">", "&gt;");
    html = ReplaceAll(html, "\r\n", "<p>");
    return ReplaceAll(html, " ", "&nbsp;");
}

std::string HtmlEscape(std::string_view text) {
    std::string html;
    html.reserve(text.size() + text.size() / 8);
    // Working byte by byte is enough here, because all five characters lie below 0x40, where no
    // GBK trail byte falls. Both quote characters are escaped, so the result fits a quoted
    // attribute of either kind.
    for (const char c : text) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += c;
        }
    }
    return html;
}

} // namespace wdx
