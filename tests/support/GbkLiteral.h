#pragma once
// Test texts are written in UTF-8; the reader's own texts (titles, keys, addresses) are GBK.
#include "common/AnsiCodec.h"

#include <string>

namespace wdx::test {

inline std::string G(const char* utf8) {
    return Utf8ToGbk(utf8);
}

} // namespace wdx::test
