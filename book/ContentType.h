#pragma once
#include <string>
#include <string_view>

namespace wdx {

// Content type of a served body from its address's extension. Pages and texts carry a charset: the one the
// page declares in its <meta>, else GBK (the engine applies no default encoding to custom schemes).
std::string ContentTypeFor(const std::string& address, const std::string& body);

// The charset a page declares in a <meta> within its first 4096 bytes, lower-cased, else "GBK".
std::string DeclaredCharset(std::string_view body);
// Whether that declaration names UTF-8 ("utf-8" or "utf8").
bool DeclaresUtf8(std::string_view body);

} // namespace wdx
