#pragma once
// Text helpers on ANSI (GBK) byte strings.
#include <string>
#include <string_view>

namespace wdx {

// Text between the first `startMarker` and the next `endMarker` after it; empty when either is missing.
std::string ExtractBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);
// As ExtractBetween; when both markers are found, `text` loses everything through the end marker.
std::string CutBetween(std::string& text, std::string_view startMarker, std::string_view endMarker);
std::string DefaultIfEmpty(std::string_view text, std::string_view fallback);
// Blanks and control characters (bytes up to the space) removed from both ends.
std::string TrimBlanks(std::string_view text);
// Every occurrence of `from` replaced by `to`, ASCII letters compared without case.
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to);
// A GBK text as the value of an address's query: the bytes that would end or change the value (controls,
// "%", "&", "#", "?", "+", ";", "=") percent-encoded; double-byte characters kept whole.
std::string QueryValue(std::string_view text);
// "%" escapes decoded to bytes; "+" kept; an invalid escape is dropped with its two bytes.
std::string UrlDecode(std::string_view text);
// File name part of a path ("/", "\" or ":" delimit) without its extension.
std::string FileNameWithoutExt(std::string_view path);
// Cut at about `count` bytes without splitting a double-byte character; `suffix` added when cut.
std::string TruncateText(std::string_view text, int count, std::string_view suffix);
// "<" ">" escaped, CR LF to "<p>", blanks to "&nbsp;".
std::string TextToHtml(std::string_view text);
// The text as HTML text or attribute value: "&" "<" ">" '"' "'" escaped, every other byte kept (none of the
// five is ever a GBK trail byte, so a GBK text stays whole).
std::string HtmlEscape(std::string_view text);

} // namespace wdx
