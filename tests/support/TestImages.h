#pragma once
#include <string>

namespace wdx::test {

// A 2x1 GIF: an engine that decodes it reports naturalWidth 2.
inline const std::string
    kGif2x1("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff,\x00\x00\x00\x00\x02\x00"
            "\x01\x00\x00\x02\x02\x44\x0a\x00;",
            36);

} // namespace wdx::test
