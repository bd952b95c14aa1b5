#pragma once
// The ANSI code page of book texts is GBK. Byte strings stay GBK inside the program and are
// converted only at the edges (terminal, Qt widgets, the browser engine).
#include <string>
#include <string_view>

namespace wdx {

// Conversions through iconv. Bytes that cannot be converted become '?' so no text is ever dropped whole.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
std::u16string GbkToUtf16(std::string_view gbk);
// The characters of a UTF-8 text that GBK cannot hold (each once, in order of first appearance), so a
// conversion that would write "?" for them can say so instead; empty when the text converts whole.
// A byte that is not UTF-8 counts as such a character too.
std::string GbkLacks(std::string_view utf8);
std::string Utf16ToGbk(std::u16string_view utf16);

// Bytes in the character set `charset` (any name iconv knows) to UTF-8; a byte that cannot be read
// becomes '?'. Throws std::invalid_argument when iconv does not know the name (or it is empty).
std::string CharsetToUtf8(std::string_view bytes, const std::string& charset);

// True for the first byte of a GBK double-byte character (0x81..0xFE).
inline bool IsGbkLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
// True for a byte that may follow a lead byte (0x40..0x7E, 0x80..0xFE).
inline bool IsGbkTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}
// Length (1 or 2) of the character starting at byte i: 2 for a lead byte followed by a trail byte.
// A lead byte without a valid trail counts alone, so ASCII after a broken character is never swallowed.
inline size_t GbkCharLength(std::string_view s, size_t i) {
    return i + 1 < s.size() && IsGbkLeadByte(static_cast<unsigned char>(s[i])) &&
                   IsGbkTrailByte(static_cast<unsigned char>(s[i + 1]))
               ? 2
               : 1;
}

// Lower-cases ASCII letters only; both bytes of every double-byte character stay as they are
// (GBK trail bytes include 'A'..'Z').
std::string AnsiLowerCase(std::string_view s);
// The same, in place: no copy of a large text.
void AnsiLowerCaseInPlace(std::string& s);

// Position of needle in haystack at or after byte `from`, or npos. A match that would start on the
// trail byte of a double-byte character is never reported. An empty needle is never found, so a
// caller's "find, skip past, find again" loop always ends.
size_t AnsiPos(std::string_view haystack, std::string_view needle, size_t from = 0);

} // namespace wdx
