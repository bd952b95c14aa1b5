#pragma once
// Turning book paths into addresses and back.
#include <string>
#include <string_view>

namespace wdx {

void ReplaceChar(std::string& s, char from, char to);
// Every byte 'A'..'Z' lower-cased: right for UTF-8, where no byte of a longer character is ASCII (for
// GBK, where a trail byte may be, AnsiLowerCase is).
std::string AsciiLower(std::string_view s);
// Text after ".htm#" / ".html#" (or "#" in an "about:" address), searched without case; else empty.
std::string AnchorOf(std::string_view address);
// Where that text starts in address; npos when address has no such marker.
size_t AnchorStart(std::string_view address);
// Text after the last "/" or "\".
std::string UrlLastSegment(std::string_view address);
// Lenient UTF-8 decoder: one UTF-16 unit per 1-, 2- or 3-byte sequence; a truncated tail is dropped.
std::u16string Utf8ToWide(std::string_view bytes);

} // namespace wdx
