#pragma once
// HTML character references ("&#8212;", "&#x2014;", "&mdash;") in text taken from pages.
#include <string>
#include <string_view>

namespace wdx {

// The text with every character reference replaced by its character; all other bytes stay as they are.
// Numeric references end at the first byte that is no digit (a ";" there is taken with them); named ones
// need their ";" and are the names of HTML 4 (case matters: "&Eacute;" is not "&eacute;"). An unknown
// name, or "&" alone, stays as written. Numbers HTML does not allow (0, surrogates, beyond U+10FFFF)
// stand for U+FFFD; 128..159 are read as Windows-1252, as browsers do.
// The Utf8 form writes UTF-8 into UTF-8 text; the Gbk form writes GBK into GBK text, a space for a
// non-breaking space and "?" for any other character GBK lacks.
std::string DecodeCharRefsUtf8(std::string_view utf8);
// One code point as UTF-8.
std::string CodePointToUtf8(char32_t c);
std::string DecodeCharRefsGbk(std::string_view gbk);

} // namespace wdx
