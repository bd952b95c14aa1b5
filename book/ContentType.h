#pragma once
#include <string>

namespace wdx {

// Content type of a served body from its address's extension. Pages and texts carry a charset: the one the
// page declares in its <meta>, else GBK (the engine applies no default encoding to custom schemes).
std::string ContentTypeFor(const std::string& address, const std::string& body);

} // namespace wdx
