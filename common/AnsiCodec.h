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
std::string Utf16ToGbk(std::u16string_view utf16);

// True for the first byte of a GBK double-byte character (0x81..0xFE).
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Lower-cases ASCII letters only; both bytes of every double-byte character stay as they are
// (GBK trail bytes include 'A'..'Z').
std::string AnsiLowerCase(std::string_view s);

// Position of needle in haystack at or after byte `from`, or npos. A match that would start on the
// trail byte of a double-byte character is never reported.
size_t AnsiPos(std::string_view haystack, std::string_view needle, size_t from = 0);

} // namespace wdx
